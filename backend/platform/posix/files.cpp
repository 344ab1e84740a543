#include "platform/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <system_error>

#include "base/text.h"
#include "system_file_calls.h"
#include "temporary_files.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

std::optional<FileFailure> system_error(int error_number) {
  return FileFailure{FileFailure::Kind::system_error, error_number};
}

std::optional<FileFailure> not_regular_file() { return FileFailure{FileFailure::Kind::not_regular_file}; }

bool is_folder(const fs::path& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// One mkdir: 0 on success (or when a folder stands there), else the error.
int make_folder(const fs::path& folder) {
  if (::mkdir(folder.c_str(), 0777) == 0) return 0;
  const int error_number = errno;
  return is_folder(folder) ? 0 : error_number;
}

}  // namespace

std::optional<FileFailure> create_folders(const fs::path& folder) {
  if (folder.empty()) return std::nullopt;
  const int first = make_folder(folder);
  if (first == 0) return std::nullopt;
  if (first != ENOENT) return system_error(first);
  const fs::path parent = folder.parent_path();
  if (parent.empty() || parent == folder) return system_error(first);
  if (auto failed = create_folders(parent)) return failed;
  if (const int second = make_folder(folder); second != 0) return system_error(second);
  return std::nullopt;
}

std::string path_to_text(const fs::path& path) { return base::utf8_lossy(path.native()); }

namespace {

// Past a file-size limit (ulimit -f) the system kills the writing process
// with SIGXFSZ. Ignored, the write fails with EFBIG and is answered like any
// other failed write. Done here, before the first write, so that every
// program built on these operations gets the error rather than its death.
void answer_file_size_limit_as_error() {
  static const bool ignored = std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
  (void)ignored;
}

// Where a write to a path lands: symbolic links followed to the name they
// finally give, as opening the path would; `info` is empty when nothing
// stands there yet. Or the error number of a failed lookup.
struct Target {
  fs::path path;
  std::optional<struct stat> info;
  int error_number = 0;
};

Target failed_lookup(int error_number) {
  Target failed;
  failed.error_number = error_number;
  return failed;
}

Target resolve_links(fs::path path) {
  constexpr int max_links = 40;  // the system's own limit before ELOOP
  for (int links = 0; links <= max_links; ++links) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) {
      if (errno == ENOENT) return Target{std::move(path), std::nullopt};
      return failed_lookup(errno);
    }
    if (!S_ISLNK(info.st_mode)) return Target{std::move(path), info};
    std::error_code failed;
    fs::path next = fs::read_symlink(path, failed);
    if (failed) return failed_lookup(failed.value());
    path = next.is_absolute() ? std::move(next) : path.parent_path() / next;
  }
  return failed_lookup(ELOOP);
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // A failed close can be the first report of a failed write (NFS, quota).
  int close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0 || errno == EINTR ? 0 : errno;
  }

 private:
  int fd_;
};

int write_all(int fd, std::string_view contents) {
  while (!contents.empty()) {
    const ssize_t written = ::write(fd, contents.data(), contents.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    contents.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// Locks the new file open at `fd` against the removal of abandoned
// temporaries, gives it an existing target's owner and permission bits, then
// all of `contents`, flushed: 0, or the error number.
int fill(int fd, const Target& target, std::string_view contents) {
  // Where the file system has no locks, its temporaries are never taken for abandoned either.
  ::flock(fd, LOCK_EX);
  if (target.info) {
    const struct stat& old = *target.info;
    struct stat made;
    if (::fstat(fd, &made) != 0) return errno;
    if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
      return errno;
    }
    if (::fchmod(fd, old.st_mode & 0777) != 0) return errno;
  }
  if (const int failure = write_all(fd, contents); failure != 0) return failure;
  return ::fsync(fd) == 0 ? 0 : errno;
}

// Tries fresh temporary names beside the target with `take` (0, EEXIST when
// the name is taken, or another error number) until one is taken; the
// answer is the last one of `take`.
template <typename Take>
int take_fresh_name(const Target& target, fs::path& temporary, const Take& take) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = temporary_beside(target.path);
    if (const int failure = take(temporary); failure != EEXIST) return failure;
  }
  return EEXIST;
}

// Writes `contents` into a new file beside the target, flushes it and
// renames it over the target: the target holds either its old or all of its
// new bytes. The new file takes an existing target's owner and permission
// bits. Where the system allows, it has no name until all of it is written,
// so that a write that dies leaves nothing; else it has a hidden name from
// the start, which the next write of the target removes should this one die.
// On failure no new file remains; the answer is the error number.
int replace_whole(const Target& target, std::string_view contents) {
  remove_abandoned_temporaries(target.path);
  const fs::path folder = folder_of(target.path);
  fs::path temporary;
  // The rights a new file gets from open: 0666 less the umask.
  int fd = system::open_unnamed_file(folder, 0666);
  const bool unnamed = fd >= 0;
  if (!unnamed) {
    if (errno != EOPNOTSUPP && errno != EISDIR) return errno;
    const int failure = take_fresh_name(target, temporary, [&](const fs::path& name) {
      fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      return fd >= 0 ? 0 : errno;
    });
    if (failure != 0) return failure;
  }
  // Open, and so locked, until its temporary name is gone again; fsync, not
  // close, answers for its bytes.
  FileDescriptor file(fd);
  int failure = fill(fd, target, contents);
  if (failure == 0 && unnamed) {
    failure = take_fresh_name(target, temporary,
                              [&](const fs::path& name) { return system::name_unnamed_file(fd, name); });
    if (failure != 0) temporary.clear();
  }
  if (failure == 0 && ::rename(temporary.c_str(), target.path.c_str()) != 0) failure = errno;
  if (failure != 0) {
    if (!temporary.empty()) ::unlink(temporary.c_str());
    return failure;
  }
  // Makes the rename itself last; the file is in place whatever this answers.
  if (const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); folder_fd >= 0) {
    ::fsync(folder_fd);
    ::close(folder_fd);
  }
  return 0;
}

// Rewrites an existing file in its own place, for a folder in which no new
// file can take its place or a name that no rename may replace. The space
// and the file-size limit are made sure of before the first byte changes, so
// that a full disk or the limit leaves the file as it was; a file that would
// grow where no space can be reserved is not touched.
std::optional<FileFailure> rewrite_in_place(const fs::path& path, std::string_view contents) {
  // Not blocking: a pipe put there meanwhile is refused below.
  FileDescriptor file(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
  const int fd = file.get();
  if (fd < 0) return system_error(errno);
  struct stat info;
  if (::fstat(fd, &info) != 0) return system_error(errno);
  if (!S_ISREG(info.st_mode)) return not_regular_file();
  const auto size = static_cast<off_t>(contents.size());
  if (size > info.st_size) {
    struct rlimit limit;
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        contents.size() > limit.rlim_cur) {
      return system_error(EFBIG);
    }
    // A file system that cannot reserve the space could run full halfway.
    if (const int failure = system::reserve_space(fd, size); failure != 0) return system_error(failure);
  }
  if (const int failure = write_all(fd, contents); failure != 0) return system_error(failure);
  if (::ftruncate(fd, size) != 0) return system_error(errno);
  if (::fsync(fd) != 0) return system_error(errno);
  if (const int closed = file.close(); closed != 0) return system_error(closed);
  return std::nullopt;
}

}  // namespace

std::optional<FileFailure> write_file(const fs::path& path, std::string_view contents) {
  answer_file_size_limit_as_error();
  const Target target = resolve_links(path);
  if (target.error_number != 0) return system_error(target.error_number);
  if (target.info) {
    if (S_ISDIR(target.info->st_mode)) return system_error(EISDIR);
    if (!S_ISREG(target.info->st_mode)) return not_regular_file();
    // A file that may not be written stays as it is, though the folder would
    // let a new file take its place.
    if (::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0) return system_error(errno);
  }
  const int failure = replace_whole(target, contents);
  if (failure == 0) return std::nullopt;
  // No right to make a file in the folder or to give it the old owner, or a
  // name that no rename may replace: a file mounted there, or one that
  // belongs to another file system.
  if (target.info && (failure == EACCES || failure == EPERM || failure == EBUSY || failure == EXDEV)) {
    return rewrite_in_place(target.path, contents);
  }
  return system_error(failure);
}

}  // namespace platform
