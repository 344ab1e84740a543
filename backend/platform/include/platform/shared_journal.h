#pragma once
// A file of lines that several processes append to and read, and the mark by
// which a process shows that it still runs. Each platform folder implements
// them.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"

namespace platform {

// One process's handle on a journal file. While one process holds it locked,
// no other appends to it or reads it.
class SharedJournal {
 public:
  // Opens the file at `path`, made owner-only when missing; its folder must
  // exist. Failures carry the system's text.
  static base::Result<SharedJournal> open(const std::filesystem::path& path);

  SharedJournal(SharedJournal&&) noexcept;
  SharedJournal& operator=(SharedJournal&&) noexcept;
  ~SharedJournal();

  class Locked {
   public:
    // The whole file as it stands.
    base::Result<std::string> read() const;
    // Adds `line` (which holds no line end) as a whole line, and returns once
    // it is on the disk. A line that an ended writer left unfinished stays
    // a line of its own.
    base::Status append(std::string_view line) const;

   private:
    friend class SharedJournal;
    explicit Locked(int fd) : fd_(fd) {}
    int fd_;
  };

  // Waits until no other process holds the file, then runs `body` with it
  // held and gives `body`'s answer, a base::Result; the lock is given up
  // when `body` returns.
  template <typename Body>
  auto with_lock(Body&& body) const -> decltype(body(std::declval<const Locked&>())) {
    if (auto locked = lock(); !locked) return std::move(locked).take_error();
    const Unlock unlock{fd_};
    return body(Locked(fd_));
  }

  base::Status append(std::string_view line) const {
    return with_lock([&](const Locked& held) { return held.append(line); });
  }

 private:
  explicit SharedJournal(int fd) : fd_(fd) {}
  base::Status lock() const;
  struct Unlock {
    int fd;
    ~Unlock();
  };

  int fd_ = -1;
};

// A mark that a process holds for as long as it runs: another process can
// tell whether its holder still runs, however the holder ended.
class LifeMark {
 public:
  // Makes the mark at `path` and holds it until the process ends. Failures
  // carry the system's text.
  static base::Result<LifeMark> hold(const std::filesystem::path& path);

  LifeMark(LifeMark&&) noexcept;
  LifeMark& operator=(LifeMark&&) noexcept;
  ~LifeMark();  // gives it up

  // Whether a running process holds the mark at `path`.
  static bool is_held(const std::filesystem::path& path);
  // Removes the mark at `path` when no running process holds it; true when
  // none is left there.
  static bool remove_if_free(const std::filesystem::path& path);

 private:
  explicit LifeMark(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace platform
