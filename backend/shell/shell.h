#pragma once
// The desktop shell's public operations, used by the tool's start-up.

#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "shell/app_context.h"
#include "shell/command_call.h"

namespace shell {

struct Plugin {
  std::string name;
  std::string page_script;  // injected into every page after the global scripts; may be empty
};
Plugin opener_plugin();
Plugin dialog_plugin();

struct AppBuilder {
  std::vector<Plugin> plugins;
  CommandHandler command_handler;
};

// A built application, ready to run. Each platform layer derives its own;
// the type is complete so that callers can hold and drop one.
class App {
 public:
  virtual ~App() = default;

 protected:
  App() = default;
};

AppBuilder shell_app_builder();
// Refuses a plug-in whose name the shell reserves for itself ("core").
base::Status shell_add_plugin(AppBuilder& builder, Plugin plugin);
void shell_set_command_handler(AppBuilder& builder, CommandHandler handler);
base::Result<std::unique_ptr<App>> shell_build_app(AppBuilder builder, AppContext context);
// Runs the event loop on the calling (main) thread and ends the process with
// exit code 0 when the window is closed; a failed set-up exits with 101.
[[noreturn]] void shell_run_app(std::unique_ptr<App> app);

}  // namespace shell
