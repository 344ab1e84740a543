#include "temporary_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <random>
#include <string>
#include <utility>

#include "file_descriptor.h"
#include "system_file_calls.h"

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

bool same_file(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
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
      ::fstatat(folder_fd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && same_file(opened, named)) {
    ::unlinkat(folder_fd, name, 0);
  }
  ::close(fd);
}

// The folder in which `target` stands: "." for a bare name.
fs::path folder_of(const fs::path& target) {
  const fs::path parent = target.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

// A fresh temporary name beside `target`.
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

// Removes the files that writes of `target` left under temporary names when
// they died; names of any other form, files that a live write holds and what
// is no regular file stay. Whatever fails is left as it is.
void remove_abandoned_temporaries(const fs::path& target) {
  DIR* folder = ::opendir(folder_of(target).c_str());
  if (folder == nullptr) return;
  const std::string prefix = prefix_for(target);
  while (const dirent* entry = ::readdir(folder)) {
    if (is_temporary_name(entry->d_name, prefix)) remove_if_abandoned(::dirfd(folder), entry->d_name);
  }
  ::closedir(folder);
}

// The new file beside a target and, while it has one, its temporary name.
// The file is locked from the step that makes that name on, and the name goes
// before the lock does.
class Temporary {
 public:
  explicit Temporary(const fs::path& target) : target_(target) {}
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;
  ~Temporary() {
    if (!name_.empty()) ::unlink(name_.c_str());
  }

  // Makes the file, locked: without a name where the system makes such
  // files, else under a fresh temporary name. 0, or the error number.
  int create() {
    const int fd = system::open_unnamed_file(folder_of(target_), 0666);
    if (fd >= 0) {
      file_ = FileDescriptor(fd);
      return lock();
    }
    if (errno != EOPNOTSUPP && errno != EISDIR) return errno;
    return take_fresh_name([&](const fs::path& name) { return create_locked(name); });
  }

  // Gives the file the owner and permission bits of `previous`, then all of
  // `contents`, flushed: 0, or the error number. fsync, not close, answers
  // for its bytes.
  int fill(const std::optional<struct stat>& previous, std::string_view contents) const {
    const int fd = file_.get();
    if (previous) {
      struct stat made;
      if (::fstat(fd, &made) != 0) return errno;
      if ((made.st_uid != previous->st_uid || made.st_gid != previous->st_gid) &&
          ::fchown(fd, previous->st_uid, previous->st_gid) != 0) {
        return errno;
      }
      if (::fchmod(fd, previous->st_mode & 0777) != 0) return errno;
    }
    if (const int failure = write_all(fd, contents); failure != 0) return failure;
    return ::fsync(fd) == 0 ? 0 : errno;
  }

  // Names a file that has no name yet, then renames it over the target: 0,
  // or the error number.
  int put_in_place() {
    if (name_.empty()) {
      const int failure =
          take_fresh_name([&](const fs::path& name) { return system::name_unnamed_file(file_.get(), name); });
      if (failure != 0) return failure;
    }
    if (const int failure = system::rename_file(name_, target_); failure != 0) return failure;
    name_.clear();
    // Makes the rename itself last; the file is in place whatever this answers.
    if (const FileDescriptor folder(::open(folder_of(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        folder.get() >= 0) {
      ::fsync(folder.get());
    }
    return 0;
  }

 private:
  // 0, or the error number: a file that could not be locked could pass for
  // abandoned once it has a name. A wait that a signal broke is taken up again.
  int lock() const {
    for (;;) {
      const int failure = system::lock_exclusively(file_.get());
      if (failure != EINTR) return failure;
    }
  }

  // A new file at `name`, locked: 0, EEXIST when the name is taken, or the
  // error number, with no file left at `name`.
  int create_locked(const fs::path& name) {
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    file_ = FileDescriptor(fd);
    if (const int failure = lock(); failure != 0) {
      ::unlink(name.c_str());
      file_ = FileDescriptor();
      return failure;
    }
    // Between the open and the lock, the clean-up of another write of the
    // target may have found the file unlocked and removed it; once locked,
    // a file that still has the name keeps it. One that lost it is answered
    // as a taken name, so that another one is tried.
    struct stat opened, named;
    if (::fstat(fd, &opened) == 0 && ::lstat(name.c_str(), &named) == 0 && same_file(opened, named)) {
      return 0;
    }
    file_ = FileDescriptor();
    return EEXIST;
  }

  // Tries fresh temporary names with `take` (0, EEXIST when the name is
  // taken, or another error number) until one is taken, which becomes the
  // file's name; the answer is the last one of `take`.
  template <typename Take>
  int take_fresh_name(const Take& take) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      fs::path name = temporary_beside(target_);
      const int failure = take(name);
      if (failure == 0) name_ = std::move(name);
      if (failure != EEXIST) return failure;
    }
    return EEXIST;
  }

  const fs::path target_;
  FileDescriptor file_;
  fs::path name_;
};

}  // namespace

int replace_through_temporary(const fs::path& target, const std::optional<struct stat>& previous,
                              std::string_view contents) {
  remove_abandoned_temporaries(target);
  Temporary temporary(target);
  if (const int failure = temporary.create(); failure != 0) return failure;
  if (const int failure = temporary.fill(previous, contents); failure != 0) return failure;
  return temporary.put_in_place();
}

}  // namespace platform
