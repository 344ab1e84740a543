#pragma once
// An operating-system thread with a chosen name and stack size, whose body's
// escaping exception is its failure rather than the process's end. Each
// platform folder implements it.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "base/result.h"

namespace platform {

struct ThreadSettings {
  std::string name;  // the system may keep only its first bytes (Linux: 15)
  std::size_t stack_size = 0;
};

class OsThread {
 public:
  // Starts `body` on a new thread; the system's error text when none can be
  // created.
  static base::Result<OsThread> spawn(const ThreadSettings& settings, std::function<void()> body);

  OsThread(OsThread&&) noexcept;
  OsThread& operator=(OsThread&&) = delete;
  ~OsThread();  // waits for a thread that was not joined

  // Waits for the thread to end, without a time limit: true when the body
  // returned, false when an exception ended it (reported on standard error
  // with the thread's name); the system's error text when waiting fails.
  base::Result<bool> join();

  struct Native;  // the system's thread and what it runs; opaque

 private:
  explicit OsThread(std::unique_ptr<Native> native);

  std::unique_ptr<Native> native_;
};

}  // namespace platform
