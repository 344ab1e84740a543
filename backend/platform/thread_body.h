#pragma once
// What every platform's thread runs around its body.

#include <functional>
#include <string>

namespace platform {

// Runs `body`; an exception that escapes it is reported on standard error
// with the thread's name. False when one did.
bool run_thread_body(const std::string& name, const std::function<void()>& body);

}  // namespace platform
