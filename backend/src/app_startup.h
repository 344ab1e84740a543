#pragma once
// Start-up: from the process entry to the running window.

#include <memory>

#include "base/result.h"
#include "shell/shell.h"

namespace tool {

// The tool's builder (tool/app_builder.h) with LINE requests to the real
// hosts. A refused plug-in ends the process with exit code 101.
shell::AppBuilder make_app_builder();

// The built application; a failed build ends the process with exit code 101
// and "error while running the application: " + the shell's error.
std::unique_ptr<shell::App> built_or_exit(base::Result<std::unique_ptr<shell::App>> built);

// Builder, context, build, then the shell's event loop on this (main) thread,
// which ends the process when the window is closed.
[[noreturn]] void run_app();

void app_main();

}  // namespace tool
