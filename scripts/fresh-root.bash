# Sourced by check-fresh-start and check-fresh-test: a clean Debian 12 root in
# which one of the README's commands runs as a newcomer would run it.
#   fresh_root_make      a minbase root made with debootstrap from the mirror
#                        of this machine's apt sources, with this machine's
#                        package-registry settings and nothing else, the
#                        checkout's last commit copied in (what git tracks, as
#                        committed, as a clone has it) and /proc, /sys and /dev
#                        mounted; the root is a mount point of its own, as / is
#                        on a real machine, so that tests may make their mounts
#                        private there
#   fresh_root_display   a virtual display that the root's programs can reach
#   fresh_root_run CMD…  runs CMD in the checkout there in the background, with a
#                        newcomer's environment, output to $log; its PID in $run_pid
#   host_packages PKG…   installs on this machine what the check needs
# On exit whatever runs in the root is ended and everything is unmounted and
# removed, also on failure. It mounts and chroots, so it runs as root (through
# sudo when started by another user). The caller names itself in $check.
# The base root is kept between runs in ${XDG_CACHE_HOME:-~/.cache}/mirelva-fresh-start
# (through sudo, ~ is root's home).

cache="${XDG_CACHE_HOME:-$HOME/.cache}/mirelva-fresh-start"
base="$cache/bookworm-minbase.tar"

scripts="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# The caller sits beside this file; after its change of folder its $0 may no
# longer lead to it. sudo drops the caller's environment: what the check takes
# from it (npm's settings, the cache folder) goes through by name, and npm's
# user configuration file as the caller's npm names it.
if [[ $(id -u) -ne 0 ]]; then
  mapfile -t keep < <(env | grep -iE '^(npm_config_[^=]*|XDG_CACHE_HOME)=' || true)
  command -v npm >/dev/null && keep+=("npm_config_userconfig=$(npm config get userconfig)")
  exec sudo env "${keep[@]}" "$scripts/${0##*/}" "$@"
fi
# shellcheck source=scripts/apt-sources.bash
source "$scripts/apt-sources.bash"

fail() { echo "$check FAILED: $*" >&2; exit 1; }
since() { awk -v from="$1" -v now="$EPOCHREALTIME" 'BEGIN { printf "%.1f s", now - from }'; }

# Installs on this machine what the check needs: debootstrap and the packages named.
host_packages() {
  local p missing=()
  for p in debootstrap "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
  done
  if ((${#missing[@]})); then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
}

scratch=$(mktemp -d /var/tmp/fresh-root.XXXXXX)
root="$scratch/root"
log="$scratch/output.log"
xvfb_pid="" run_pid="" base_part=""

# Processes whose root folder is the chroot: what the command started.
chroot_pids() {
  local p
  for p in /proc/[0-9]*; do
    [[ $(readlink "$p/root" 2>/dev/null) == "$root" ]] && echo "${p#/proc/}"
  done
  return 0
}

mounted_under_root() { awk -v r="$root" '$5 == r || index($5, r "/") == 1' /proc/self/mountinfo | grep -q .; }

cleanup() {
  local status=$? pids signal i
  set +e
  [[ -n $run_pid ]] && kill "$run_pid" 2>/dev/null
  # TERM first; what is still there after 5 s gets KILL.
  for i in $(seq 20); do
    pids=$(chroot_pids)
    [[ -z $pids ]] && break
    signal=TERM
    ((i > 10)) && signal=KILL
    # shellcheck disable=SC2086
    kill -s "$signal" $pids 2>/dev/null
    sleep 0.5
  done
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
  [[ -n $base_part ]] && rm -f "$base_part"
  # The root's own mount holds every other mount made there.
  mountpoint -q "$root" && { umount -R "$root" || umount -R -l "$root"; }
  # Deleting through a mount left behind would delete the machine's own files.
  if mounted_under_root; then
    echo "$check: still mounted under $root; left in place" >&2
    status=1
  else
    rm -rf --one-file-system "$scratch"
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# Copies a file of this machine to the same path in the root (or to $2 there).
copy_in() {
  mkdir -p "$(dirname "$root${2:-$1}")"
  cp -L "$1" "$root${2:-$1}"
}

# apt's sources and the keyrings they name; npm's configuration files; the CA
# certificates npm trusts: the file its cafile names and the local CAs from
# which Debian's ca-certificates makes that file anew when it is installed.
copy_registry_settings() {
  local f sources keyring
  rm -f "$root/etc/apt/sources.list" "$root"/etc/apt/sources.list.d/*
  mapfile -t sources < <(apt_sources)
  ((${#sources[@]})) || fail "this machine has no apt sources"
  for f in "${sources[@]}"; do copy_in "$f"; done
  while read -r keyring; do
    [[ -f $keyring ]] && copy_in "$keyring"
  done < <(grep -hoiE 'signed-by(:|=) *[^] ,]+' "${sources[@]}" | sed -E 's/^[^:=]*[:=] *//')

  command -v npm >/dev/null || return 0
  f=$(npm config get userconfig)
  [[ -f $f ]] && copy_in "$f" /root/.npmrc
  # Debian's npm, the one the root gets, reads its global configuration from /etc/npmrc.
  f=$(npm config get globalconfig)
  [[ -f $f ]] && copy_in "$f" /etc/npmrc
  f=$(npm config get cafile)
  [[ -f $f ]] && copy_in "$f"
  for f in /usr/local/share/ca-certificates/*; do
    [[ -f $f ]] && copy_in "$f"
  done
  return 0
}

fresh_root_make() {
  local started=$EPOCHREALTIME mirror sources
  if [[ -f $base ]]; then
    mkdir "$root"
    tar -C "$root" -xpf "$base" || fail "the base root kept in $base does not unpack; remove it, and the next run makes it anew"
    echo "$check: base root from $base"
  else
    mapfile -t sources < <(apt_sources)
    mirror=$(bookworm_mirror "${sources[@]}") || fail "$mirror"
    debootstrap --variant=minbase bookworm "$root" "$mirror" >"$scratch/debootstrap.log" 2>&1 ||
      { tail -n 20 "$scratch/debootstrap.log" >&2; fail "debootstrap could not make the base root"; }
    rm -f "$root"/var/cache/apt/archives/*.deb
    mkdir -p "$cache"
    # Written under a name of this run's own and moved into place whole, so
    # that this run and one beside it find a whole base root or none.
    base_part="$base.$$.part"
    if tar -C "$root" -cpf "$base_part" .; then
      mv "$base_part" "$base"
      echo "$check: base root made in $(since "$started")"
    else
      rm -f "$base_part"
      echo "$check: base root made in $(since "$started"), but it could not be kept in $base (tar's reason above)" >&2
    fi
  fi

  # Private: what is mounted in the root stays out of this machine's other mounts.
  mount --bind "$root" "$root"
  mount --make-private "$root"

  copy_registry_settings
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  # The last commit, as a clone would have it: no untracked or uncommitted file.
  git rev-parse --verify -q HEAD >/dev/null || fail "git finds no commit in $PWD to copy"
  mkdir -p "$root/root/mirelva"
  git archive HEAD | tar -C "$root/root/mirelva" -xf -

  for m in proc sys dev; do
    mount --rbind "/$m" "$root/$m"
    mount --make-rslave "$root/$m"
  done
}

# Sets $display.
fresh_root_display() {
  mkdir -p /tmp/.X11-unix "$root/tmp/.X11-unix"
  mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
  # -noreset: clients that connect and leave would otherwise reset it and drop the rest.
  exec 3>"$scratch/display"
  Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp -noreset >"$scratch/xvfb.log" 2>&1 &
  xvfb_pid=$!
  exec 3>&-
  for _ in $(seq 50); do [[ -s $scratch/display ]] && break; sleep 0.2; done
  [[ -s $scratch/display ]] || fail "Xvfb did not start"
  display=":$(<"$scratch/display")"
}

# A newcomer's shell: root's home, no user-dirs.dirs, nothing of this machine's
# environment but npm's settings; its configuration files lie where npm looks
# by default there, so the variables that name them elsewhere stay out.
# Leading VAR=value words are added to it.
fresh_root_run() {
  local vars=()
  while [[ ${1:-} == *=* ]]; do vars+=("$1"); shift; done
  mapfile -t -O "${#vars[@]}" vars < <(env | grep -i '^npm_config_' | grep -viE '^npm_config_(user|global)config=' || true)
  env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "${vars[@]}" \
    chroot "$root" /bin/bash -c 'cd /root/mirelva && exec "$@"' bash "$@" >"$log" 2>&1 &
  run_pid=$!  # chroot and bash exec: this becomes the command's PID
}
