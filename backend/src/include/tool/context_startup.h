#pragma once
// Obtaining the application context at start-up: built on a thread of its
// own with an 8 MiB stack while the main thread waits.

#include <functional>

#include "context/page_file_table.h"
#include "platform/os_thread.h"
#include "shell/app_context.h"

namespace tool {

// The body of the context creation thread.
shell::AppContext context_thread_main(context::PageFileTable page_files);

// The two steps a test may replace; the product uses the defaults.
struct ContextStartupSteps {
  std::function<shell::AppContext(context::PageFileTable)> build = context_thread_main;
  std::function<base::Result<platform::OsThread>(const platform::ThreadSettings&, std::function<void()>)> spawn =
      platform::OsThread::spawn;
};

// Fills the page-file table from the packed data and builds the context on
// the thread "app context creation". A thread that cannot be created, or a
// context that fails on its thread, ends the process with exit code 101.
shell::AppContext make_app_context(const ContextStartupSteps& steps = {});

}  // namespace tool
