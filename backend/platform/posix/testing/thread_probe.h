#pragma once
// For tests: what the calling thread was started with.

#include <pthread.h>

#include <cstddef>
#include <string>

namespace platform::testing {

struct ThreadTraits {
  std::string name;
  std::size_t stack_size = 0;
};

inline ThreadTraits current_thread_traits() {
  ThreadTraits traits;
  char buf[32] = {};
  pthread_getname_np(pthread_self(), buf, sizeof buf);
  traits.name = buf;
  pthread_attr_t attr;
  pthread_getattr_np(pthread_self(), &attr);
  pthread_attr_getstacksize(&attr, &traits.stack_size);
  pthread_attr_destroy(&attr);
  return traits;
}

}  // namespace platform::testing
