/*
 * Runs a body on a pthread with a chosen name and stack size. spawn copies the name and body into
 * a heap-held Start that the new thread reads through run_thread, which names the thread, runs the
 * body and turns an escaping exception into a message on standard error and the failed flag. join
 * waits and reports that flag; the destructor joins any thread not yet joined, and a moved-from
 * object counts as joined, so only the new owner waits.
 */
#include "os_thread.h"

#include <cstdio>
#include <cstring>
#include <exception>

namespace tool {

struct OsThread::Start {
  std::string name;
  std::function<void()> body;
  bool failed = false;
};

std::string system_error_text(int error_number) {
  char buf[256];
  // The GNU strerror_r answers a pointer that may or may not be `buf`.
  const char* message = strerror_r(error_number, buf, sizeof buf);
  // e.g. EINVAL gives its system message followed by " (os error 22)".
  return std::string(message) + " (os error " + std::to_string(error_number) + ")";
}

namespace {

void* run_thread(void* argument) {
  auto& start = *static_cast<OsThread::Start*>(argument);
  // Linux takes at most 15 bytes plus the terminator and rejects longer names, hence the cut.
  pthread_setname_np(pthread_self(), start.name.substr(0, 15).c_str());
  try {
    start.body();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "thread '%s' failed: %s\n", start.name.c_str(), e.what());
    // Written by the thread and read by join only after pthread_join, which orders the two.
    start.failed = true;
  } catch (...) {
    std::fprintf(stderr, "thread '%s' failed\n", start.name.c_str());
    start.failed = true;
  }
  return nullptr;
}

}  // namespace

base::Result<OsThread> OsThread::spawn(const ThreadSettings& settings, std::function<void()> body) {
  // On the heap so its address stays fixed for the thread while the OsThread that owns it is
  // moved.
  auto start = std::make_unique<Start>(Start{settings.name, std::move(body)});
  pthread_attr_t attr;
  if (const int rc = pthread_attr_init(&attr)) return base::error(system_error_text(rc));
  // A stack size below the system's minimum, such as the default 0, fails here; the error is kept
  // in rc so the attributes are destroyed on every path after init.
  int rc = pthread_attr_setstacksize(&attr, settings.stack_size);
  pthread_t handle{};
  if (rc == 0) rc = pthread_create(&handle, &attr, run_thread, start.get());
  pthread_attr_destroy(&attr);
  if (rc) return base::error(system_error_text(rc));
  return OsThread(handle, std::move(start));
}

OsThread::OsThread(pthread_t handle, std::unique_ptr<Start> start) : handle_(handle), start_(std::move(start)) {}

OsThread::OsThread(OsThread&& other) noexcept
    : handle_(other.handle_), start_(std::move(other.start_)), joined_(other.joined_) {
  // The moved-from object must not join or read the Start it no longer owns.
  other.joined_ = true;
}

OsThread::~OsThread() {
  if (!joined_) pthread_join(handle_, nullptr);
}

base::Result<bool> OsThread::join() {
  // A second join answers the EINVAL text instead of waiting again.
  if (joined_) return base::error(system_error_text(EINVAL));
  if (const int rc = pthread_join(handle_, nullptr)) return base::error(system_error_text(rc));
  joined_ = true;
  return !start_->failed;
}

}  // namespace tool
