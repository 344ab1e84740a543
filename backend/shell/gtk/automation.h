#pragma once
// For the window tests' launcher only, never the product: the application's
// window opened to a WebDriver client (WebKitWebDriver).

#include <memory>
#include <string>

#include "shell/shell.h"

namespace shell::gtk {

// Like shell_run_app, with the window's webview controlled by WebDriver
// sessions that ask for the browser `application_name`. Ending the session
// closes the window, which ends the process with exit code 0.
[[noreturn]] void run_app_under_automation(std::unique_ptr<App> app, const std::string& application_name);

}  // namespace shell::gtk
