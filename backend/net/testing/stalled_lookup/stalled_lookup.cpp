/*
 * Replaces getaddrinfo for the executable that links this file. A lookup of the stalled host waits
 * on a shared flag, then fails with EAI_NONAME. The StalledLookups constructor sets that flag and
 * its destructor clears it.
 */
#include "net/testing/stalled_lookup.h"

#include <dlfcn.h>
#include <netdb.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace tls_test {

namespace {

std::mutex mutex;
std::condition_variable released;
bool stalling = false;

void wait_while_stalling() {
  std::unique_lock lock(mutex);
  // Returns once stalling is false or after 10 seconds; with no StalledLookups alive it returns at
  // once.
  released.wait_for(lock, std::chrono::seconds(10), [] { return !stalling; });
}

}  // namespace

StalledLookups::StalledLookups() {
  std::lock_guard lock(mutex);
  stalling = true;
}

StalledLookups::~StalledLookups() {
  {
    std::lock_guard lock(mutex);
    stalling = false;
  }
  released.notify_all();
}

}  // namespace tls_test

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** result) {
  if (node != nullptr && std::strcmp(node, tls_test::stalled_host) == 0) {
    tls_test::wait_while_stalling();
    return EAI_NONAME;
  }
  using Lookup = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
  // RTLD_NEXT finds the next definition after this one, and it is resolved only on the first call.
  static const auto next = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "getaddrinfo"));
  return next(node, service, hints, result);
}
