#pragma once
// An operating-system thread with a chosen name and stack size, whose body's
// escaping exception is its fatal failure rather than the process's end.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include <pthread.h>

#include "base/result.h"

namespace tool {

struct ThreadSettings {
  std::string name;  // Linux keeps the first 15 bytes
  std::size_t stack_size = 0;
};

// The system's text for an error number: its message and " (os error <n>)".
std::string system_error_text(int error_number);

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

  struct Start;  // what the new thread runs; opaque

 private:
  OsThread(pthread_t handle, std::unique_ptr<Start> start);

  pthread_t handle_;
  std::unique_ptr<Start> start_;  // read by the thread until it ends
  bool joined_ = false;
};

}  // namespace tool
