/*
 * Builds the shell's application context from the packed page-file table on a named thread with an
 * 8 MiB stack, then joins it. The spawn and build steps come from ContextStartupSteps, and the
 * tests replace them. Failing to create or join the thread ends through fatal_failure. A build
 * that fails on its thread ends with one error line.
 */
#include "tool/context_startup.h"

#include <optional>

#include "context/app_context_builder.h"
#include "fatal.h"

namespace tool {

shell::AppContext context_thread_main(context::PageFileTable page_files) {
  return context::build_app_context(std::move(page_files));
}

shell::AppContext make_app_context(const ContextStartupSteps& steps) {
  const platform::ThreadSettings settings{"app context creation", 8 * 1024 * 1024};
  context::PageFileTable page_files(context::packed::page_files, context::packed::global_script_hashes,
                                    context::packed::page_script_hashes);

  std::optional<shell::AppContext> result;
  // page_files is captured by copy so the body can move it into build. result and steps are
  // captured by reference, which holds only because the thread is joined before this function
  // returns.
  auto thread = steps.spawn(settings, [&result, &steps, page_files]() mutable {
    result.emplace(steps.build(std::move(page_files)));
  });
  if (!thread) fatal_failure("unable to create thread with 8MiB stack: " + thread.error());
  const auto ended = thread->join();
  if (!ended) fatal_failure("waiting for the thread '" + settings.name + "' failed: " + ended.error());
  // A false join result means the body did not finish, as when build throws.
  if (!*ended || !result) exit_with_line("error: creating the generated application context failed");
  return std::move(*result);
}

}  // namespace tool
