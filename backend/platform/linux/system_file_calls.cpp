#include "posix/system_file_calls.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace platform::system {

namespace {

// The name under which the process reaches its own open file: how a file
// without a name is linked in without the right to link any open file.
std::string own_descriptor_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace

int reserve_space(int fd, off_t size) { return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) == 0 ? 0 : errno; }

int open_unnamed_file(const std::filesystem::path& folder, mode_t mode) {
  // Without /proc the file could never be named.
  if (::access("/proc/self/fd", X_OK) != 0) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}

int name_unnamed_file(int fd, const std::filesystem::path& path) {
  const std::string file = own_descriptor_path(fd);
  return ::linkat(AT_FDCWD, file.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

int lock_exclusively(int fd) { return ::flock(fd, LOCK_EX) == 0 ? 0 : errno; }

int rename_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace platform::system
