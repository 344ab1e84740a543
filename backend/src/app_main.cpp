// The entry and the run: kept apart from app_startup.cpp, since only the
// executable links the shell's window layer they call.
#include "app_startup.h"
#include "tool/context_startup.h"

namespace tool {

[[noreturn]] void run_app() {
  shell::AppBuilder builder = make_app_builder();
  shell::AppContext context = make_app_context();
  shell::shell_run_app(built_or_exit(shell::shell_build_app(std::move(builder), std::move(context))));
}

void app_main() { run_app(); }

}  // namespace tool
