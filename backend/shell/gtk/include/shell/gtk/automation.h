#pragma once
// For the window tests' launcher only, never the product: the application's
// window opened to a WebDriver client (WebKitWebDriver).

#include <memory>
#include <string>

#include "shell/shell.h"

namespace shell::gtk {

// Like shell_build_app, with the window's webview controlled by WebDriver
// sessions that ask for the browser `application_name`; shell_run_app runs
// it. Ending the session closes the window, which ends the process with exit
// code 0.
base::Result<std::unique_ptr<App>> build_app_under_automation(AppBuilder builder, AppContext context,
                                                              std::string application_name);

}  // namespace shell::gtk
