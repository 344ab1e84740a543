#include <iostream>

#include "base/end_process.h"
#include "shell/shell.h"

namespace shell {

[[noreturn]] void shell_run_app(std::unique_ptr<App> app) {
  if (auto set_up = app->set_up_impl(); !set_up) {
    std::cerr << "failed to set up the application: " << set_up.error() << std::endl;
    base::end_process(101);
  }
  app->run_event_loop_impl();
  // The loop ends only with the last window, which ends the process itself.
  base::end_process(0);
}

}  // namespace shell
