#include "platform/files.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <system_error>

#include "base/text.h"
#include "file_descriptor.h"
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
  const int failure = replace_through_temporary(target.path, target.info, contents);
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
