#pragma once
// The one guard around a command body, wherever the shell runs one: an
// exception of any type must neither cross the webview's C frames nor end a
// worker thread (and with it the process); it ends as the call's rejection.

#include <exception>
#include <string>

#include "shell/command_call.h"

namespace shell {

template <class Body>
void run_guarded(CommandCall& call, Body&& body) {
  try {
    body();
  } catch (const std::exception& error) {
    if (!call.answered()) shell_reject(call, "command " + call.name() + " failed: " + error.what());
  } catch (...) {
    if (!call.answered()) shell_reject(call, "command " + call.name() + " failed");
  }
}

}  // namespace shell
