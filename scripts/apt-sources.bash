# Sourced by fresh-root.bash: this machine's apt sources and the mirror in them
# from which debootstrap makes a Debian 12 root.

# This machine's apt source files, in the order apt reads them.
apt_sources() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*; do
    [[ -f $f && ($f == *.list || $f == *.sources) ]] && echo "$f"
  done
  return 0
}

# The URIs, in order, from which the apt source files given take bookworm's
# main packages (under its name or the alias stable): from one-line
# "deb [options] URI suite component..." entries and from deb822 stanzas
# (Types, URIs, Suites, Components; one with "Enabled: no" is left out).
bookworm_uris() {
  (($#)) || return 0
  awk '
    function has(list, word,   n, i, words) {
      n = split(list, words, /[ \t]+/)
      for (i = 1; i <= n; i++) if (words[i] == word) return 1
      return 0
    }
    function stanza_end(   n, i, uris) {
      if (has(value["types"], "deb") && (has(value["suites"], "bookworm") || has(value["suites"], "stable")) &&
          has(value["components"], "main") && tolower(value["enabled"]) != "no") {
        n = split(value["uris"], uris, /[ \t]+/)
        for (i = 1; i <= n; i++) if (uris[i] != "") print uris[i]
      }
      split("", value); field = ""
    }
    FNR == 1 { stanza_end(); deb822 = FILENAME ~ /\.sources$/ }
    /^[ \t]*#/ { next }
    !deb822 {
      if (!sub(/^[ \t]*deb[ \t]+/, "")) next
      sub(/^\[[^]]*\][ \t]*/, "")
      # a cdrom: URI holds the disc label in brackets, blanks and all
      match($0, /^[^ \t[]*(\[[^]]*\][^ \t]*)?/)
      uri = substr($0, 1, RLENGTH); $0 = substr($0, RLENGTH + 1)
      if ($1 == "bookworm" || $1 == "stable") for (i = 2; i <= NF; i++) if ($i == "main") { print uri; break }
      next
    }
    /^[ \t]*$/ { stanza_end(); next }
    /^[ \t]/ { value[field] = value[field] " " $0; next }
    {
      field = tolower($0); sub(/:.*/, "", field)
      value[field] = $0; sub(/^[^:]*:[ \t]*/, "", value[field]); sub(/[ \t]+$/, "", value[field])
    }
    END { stanza_end() }' "$@"
}

# Prints the first of those URIs that debootstrap can fetch from: http, https,
# ftp and ssh ones, and file: ones with no host (apt's mirror+, tor+ and cdrom:
# are apt's own). Without one it prints why and fails.
bookworm_mirror() {
  local uris uri list
  mapfile -t uris < <(bookworm_uris "$@")
  for uri in "${uris[@]}"; do
    [[ $uri =~ ^((https?|ftp|ssh)://|file:(/[^/]|///)) ]] && { echo "$uri"; return 0; }
  done
  if ((${#uris[@]})); then
    list=$(printf ', %s' "${uris[@]}")
    echo "this machine's apt sources name bookworm main only at ${list:2}, from which debootstrap cannot fetch" \
      "(it takes http://, https://, ftp://, ssh:// and file:/ URIs)"
  else
    echo "this machine's apt sources name no mirror of bookworm main for debootstrap"
  fi
  return 1
}
