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

class App;

AppBuilder shell_app_builder();
// Refuses a plug-in whose name the shell reserves for itself ("core").
base::Status shell_add_plugin(AppBuilder& builder, Plugin plugin);
void shell_set_command_handler(AppBuilder& builder, CommandHandler handler);
// Builds the application for the platform that the executable is made for:
// the platform's backend, linked in, defines it.
base::Result<std::unique_ptr<App>> shell_build_app(AppBuilder builder, AppContext context);
// Sets the application up and runs its event loop on the calling (main)
// thread; the process ends with exit code 0 when the window is closed, and
// with 101 when the set-up fails.
[[noreturn]] void shell_run_app(std::unique_ptr<App> app);

// A built application, ready to run: what each platform's backend
// implements. The shell's operations above call it; nothing else does.
class App {
 public:
  virtual ~App() = default;
  App(const App&) = delete;
  App& operator=(const App&) = delete;

 protected:
  App() = default;

 private:
  friend void shell_run_app(std::unique_ptr<App> app);

  // As the event loop starts: the windows as the settings describe them,
  // each with its webview, shown and loading its page.
  virtual base::Status set_up_impl() = 0;
  // Runs the event loop on the calling thread.
  virtual void run_event_loop_impl() = 0;
};

}  // namespace shell
