/*
 * Runs a thread's body and turns any exception that escapes it into a line on standard error and a
 * false answer.
 */
#include "thread_body.h"

#include <cstdio>
#include <exception>

namespace platform {

bool run_thread_body(const std::string& name, const std::function<void()>& body) {
  try {
    body();
    return true;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "thread '%s' failed: %s\n", name.c_str(), e.what());
  } catch (...) {
    std::fprintf(stderr, "thread '%s' failed\n", name.c_str());
  }
  return false;
}

}  // namespace platform
