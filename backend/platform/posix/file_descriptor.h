#pragma once
// An open file's descriptor, closed with it, and writing all of a content to it.

#include <string_view>
#include <utility>

namespace platform {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~FileDescriptor();
  int get() const { return fd_; }
  // 0, or the error number: a failed close can be the first report of a
  // failed write (NFS, quota).
  int close();

 private:
  int fd_;
};

// Writes all of `contents` at the file offset of `fd`: 0, or the error number.
int write_all(int fd, std::string_view contents);

}  // namespace platform
