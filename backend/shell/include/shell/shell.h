#pragma once
// The desktop shell's public operations, used by the tool's start-up.

#include <functional>
#include <memory>
#include <optional>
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

// A message for the operator in a window of its own, over the main window.
struct Notice {
  std::string title;
  std::string text;
};

// What the main window shows in place of a page whose process has ended.
struct PageLostPanel {
  std::string text;
  std::string reopen_label;  // the button that loads a fresh page
  std::string close_label;   // the button that closes the window
};

// What the application hears of its page's life, each on the main thread.
// Any of them may be left empty.
struct PageLifecycle {
  // Once the window shows and loads its page, before any command call: a
  // notice to show, or nothing.
  std::function<std::optional<Notice>(const AppHandle&)> started;
  // The page answered a close of its window and let it close, and the
  // application ends. Never called for a close that the page did not answer.
  std::function<void()> closing_with_consent;
  // The page's process ended and took the page with it: what the window
  // shows instead, until the operator asks for a fresh page or closes it.
  std::function<PageLostPanel(const AppHandle&)> page_lost;
};

struct AppBuilder {
  std::vector<Plugin> plugins;
  CommandHandler command_handler;
  PageLifecycle page_lifecycle;
};

class App;

AppBuilder shell_app_builder();
// Refuses a plug-in whose name the shell reserves for itself ("core").
base::Status shell_add_plugin(AppBuilder& builder, Plugin plugin);
void shell_set_command_handler(AppBuilder& builder, CommandHandler handler);
void shell_set_page_lifecycle(AppBuilder& builder, PageLifecycle lifecycle);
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
