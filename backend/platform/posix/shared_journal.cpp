#include "platform/shared_journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/os_error.h"
#include "file_descriptor.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

base::Error system_error(int error_number) { return base::error(base::os_error_text(error_number)); }

// flock that goes on waiting when a signal interrupts the wait.
int flock_retrying(int fd, int operation) {
  int result;
  do result = ::flock(fd, operation);
  while (result != 0 && errno == EINTR);
  return result;
}

// The folder's entry for a file just made is on the disk too.
void sync_folder_of(const fs::path& path) {
  const FileDescriptor folder(::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() >= 0) ::fsync(folder.get());
}

int open_owner_only(const fs::path& path, int flags) {
  // O_CLOEXEC: a child that the process starts must not hold the file, nor its lock.
  const int fd = ::open(path.c_str(), flags | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd >= 0) sync_folder_of(path);
  return fd;
}

}  // namespace

base::Result<SharedJournal> SharedJournal::open(const fs::path& path) {
  const int fd = open_owner_only(path, O_RDWR | O_APPEND);
  if (fd < 0) return system_error(errno);
  return SharedJournal(fd);
}

SharedJournal::SharedJournal(SharedJournal&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
SharedJournal& SharedJournal::operator=(SharedJournal&& other) noexcept {
  std::swap(fd_, other.fd_);
  return *this;
}
SharedJournal::~SharedJournal() {
  if (fd_ >= 0) ::close(fd_);
}

base::Status SharedJournal::lock() const {
  if (flock_retrying(fd_, LOCK_EX) != 0) return system_error(errno);
  return base::ok_status();
}

SharedJournal::Unlock::~Unlock() { ::flock(fd, LOCK_UN); }

base::Result<std::string> SharedJournal::Locked::read() const {
  std::string text;
  char buffer[16384];
  for (off_t at = 0;;) {
    const ssize_t got = ::pread(fd_, buffer, sizeof buffer, at);
    if (got < 0) {
      if (errno == EINTR) continue;
      return system_error(errno);
    }
    if (got == 0) return text;
    text.append(buffer, static_cast<std::size_t>(got));
    at += got;
  }
}

base::Status SharedJournal::Locked::append(std::string_view line) const {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return system_error(errno);
  std::string whole;
  // A writer that ended mid-line left no line end: this line must not join its.
  if (info.st_size > 0) {
    char last = '\n';
    if (::pread(fd_, &last, 1, info.st_size - 1) != 1) return system_error(errno ? errno : EIO);
    if (last != '\n') whole += '\n';
  }
  whole += line;
  whole += '\n';
  if (const int failed = write_all(fd_, whole)) return system_error(failed);
  if (::fdatasync(fd_) != 0) return system_error(errno);
  return base::ok_status();
}

base::Result<LifeMark> LifeMark::hold(const fs::path& path) {
  const int fd = open_owner_only(path, O_RDWR);
  if (fd < 0) return system_error(errno);
  if (flock_retrying(fd, LOCK_EX | LOCK_NB) != 0) {
    const int failed = errno;
    ::close(fd);
    return system_error(failed);
  }
  return LifeMark(fd);
}

LifeMark::LifeMark(LifeMark&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
LifeMark& LifeMark::operator=(LifeMark&& other) noexcept {
  std::swap(fd_, other.fd_);
  return *this;
}
LifeMark::~LifeMark() {
  if (fd_ >= 0) ::close(fd_);
}

bool LifeMark::is_held(const fs::path& path) {
  // In doubt, held: a live process's work is never taken for an ended one's.
  const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (fd.get() < 0) return errno != ENOENT;
  // The kernel drops a lock with the last descriptor of its holder, however that process ended.
  return flock_retrying(fd.get(), LOCK_SH | LOCK_NB) != 0;
}

bool LifeMark::remove_if_free(const fs::path& path) {
  const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (fd.get() < 0) return errno == ENOENT;
  if (flock_retrying(fd.get(), LOCK_EX | LOCK_NB) != 0) return false;
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

}  // namespace platform
