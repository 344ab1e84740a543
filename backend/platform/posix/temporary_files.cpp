#include "temporary_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace platform {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t name_limit = 255;  // bytes in one name (NAME_MAX)
constexpr std::size_t random_digits = 16;
constexpr std::string_view suffix = ".tmp";

// "." + the target's name + ".", the name cut (at a character's start) so
// that the whole temporary name stays within the limit.
std::string prefix_for(const fs::path& target) {
  std::string name = target.filename().native();
  const std::size_t room = name_limit - 2 - random_digits - suffix.size();
  if (name.size() > room) {
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return "." + name + ".";
}

bool is_temporary_name(std::string_view name, std::string_view prefix) {
  if (name.size() != prefix.size() + random_digits + suffix.size()) return false;
  if (!name.starts_with(prefix) || !name.ends_with(suffix)) return false;
  const std::string_view digits = name.substr(prefix.size(), random_digits);
  return digits.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// Not following a link, not waiting on a pipe; a file only its owner may
// write opens for writing alone.
int open_candidate(int folder_fd, const char* name) {
  constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  const int fd = ::openat(folder_fd, name, O_RDONLY | flags);
  if (fd >= 0 || errno != EACCES) return fd;
  return ::openat(folder_fd, name, O_WRONLY | flags);
}

// Removes `name` when it is a regular file that no live write holds and the
// name still gives the file that was checked.
void remove_if_abandoned(int folder_fd, const char* name) {
  const int fd = open_candidate(folder_fd, name);
  if (fd < 0) return;
  struct stat opened, named;
  if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      ::fstatat(folder_fd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev &&
      named.st_ino == opened.st_ino) {
    ::unlinkat(folder_fd, name, 0);
  }
  ::close(fd);
}

}  // namespace

fs::path folder_of(const fs::path& target) {
  const fs::path parent = target.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

fs::path temporary_beside(const fs::path& target) {
  static constexpr char hex[] = "0123456789abcdef";
  thread_local std::mt19937_64 random(std::random_device{}());
  std::string digits(random_digits, '0');
  for (std::uint64_t bits = random(); char& digit : digits) {
    digit = hex[bits & 0xF];
    bits >>= 4;
  }
  return folder_of(target) / (prefix_for(target) + digits + std::string(suffix));
}

void remove_abandoned_temporaries(const fs::path& target) {
  DIR* folder = ::opendir(folder_of(target).c_str());
  if (folder == nullptr) return;
  const std::string prefix = prefix_for(target);
  while (const dirent* entry = ::readdir(folder)) {
    if (is_temporary_name(entry->d_name, prefix)) remove_if_abandoned(::dirfd(folder), entry->d_name);
  }
  ::closedir(folder);
}

}  // namespace platform
