/*
 * Closes a held descriptor when it is destroyed, lets close report its error, and writes a whole
 * buffer despite short and interrupted writes.
 */
#include "file_descriptor.h"

#include <unistd.h>

#include <cerrno>

namespace platform {

FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

int FileDescriptor::close() {
  // fd_ is set to -1 first, so the destructor never closes again; EINTR is answered as 0.
  const int result = ::close(std::exchange(fd_, -1));
  return result == 0 || errno == EINTR ? 0 : errno;
}

int write_all(int fd, std::string_view contents) {
  while (!contents.empty()) {
    const ssize_t written = ::write(fd, contents.data(), contents.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A short write leaves the rest of the buffer for the next round.
    contents.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

}  // namespace platform
