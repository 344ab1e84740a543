/*
 * Starts an OS thread with a given name and stack size and reports whether its body ended without
 * failure. spawn gives the thread a pointer to a heap-held Native record that OsThread owns, so
 * the record keeps one address while the OsThread is moved. The thread writes failed into that
 * record, and join reads it after pthread_join.
 */
#include "platform/os_thread.h"

#include <pthread.h>

#include <cerrno>

#include "base/os_error.h"
#include "thread_body.h"

namespace platform {

struct OsThread::Native {
  std::string name;
  std::function<void()> body;
  pthread_t handle{};
  bool failed = false;
  bool joined = false;
};

namespace {

void* run_thread(void* argument) {
  auto& native = *static_cast<OsThread::Native*>(argument);
  // Linux keeps at most 15 characters of a thread name, so longer names are cut: "a thread name
  // longer than fifteen" becomes "a thread name l".
  pthread_setname_np(pthread_self(), native.name.substr(0, 15).c_str());
  native.failed = !run_thread_body(native.name, native.body);
  return nullptr;
}

}  // namespace

base::Result<OsThread> OsThread::spawn(const ThreadSettings& settings, std::function<void()> body) {
  auto native = std::make_unique<Native>(Native{settings.name, std::move(body)});
  pthread_attr_t attr;
  if (const int rc = pthread_attr_init(&attr)) return base::error(base::os_error_text(rc));
  int rc = pthread_attr_setstacksize(&attr, settings.stack_size);
  if (rc == 0) rc = pthread_create(&native->handle, &attr, run_thread, native.get());
  pthread_attr_destroy(&attr);
  if (rc) return base::error(base::os_error_text(rc));
  return OsThread(std::move(native));
}

OsThread::OsThread(std::unique_ptr<Native> native) : native_(std::move(native)) {}

OsThread::OsThread(OsThread&&) noexcept = default;

// A thread that was never joined is joined here, so dropping an OsThread waits for its body to
// end.
OsThread::~OsThread() {
  if (native_ && !native_->joined) pthread_join(native_->handle, nullptr);
}

base::Result<bool> OsThread::join() {
  if (!native_ || native_->joined) return base::error(base::os_error_text(EINVAL));
  if (const int rc = pthread_join(native_->handle, nullptr)) return base::error(base::os_error_text(rc));
  native_->joined = true;
  return !native_->failed;
}

}  // namespace platform
