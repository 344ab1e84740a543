#pragma once
// The application over GTK and WebKitGTK.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/call_router.h"
#include "shell/shell.h"

namespace shell::gtk {

class GtkApp final : public App {
 public:
  // `automation_name` opens the views to WebDriver under that browser name.
  GtkApp(AppBuilder builder, AppContext context, std::optional<std::string> automation_name);

 private:
  // The web context, then each window with its webview, shown and loading
  // its page.
  base::Status set_up_impl() override;
  void run_event_loop_impl() override;

  // What the application's commands are given: the dialog service when the
  // dialog plug-in was added.
  AppHandle app_handle();
  base::Result<WebKitWebContext*> make_web_context();
  WebKitUserContentManager* make_content_manager();
  void open_window(const WindowSettings& settings, WebKitWebContext* web_context,
                   WebKitUserContentManager* content, bool automation);
  static void on_window_destroyed(GtkWidget*, gpointer self);
  // The first window's webview, once set up.
  WebKitWebView* main_view() const { return views_.empty() ? nullptr : views_.front(); }

  AppContext context_;
  std::vector<Plugin> plugins_;
  PageLifecycle lifecycle_;
  AppHandle handle_;                  // what commands and the page's lifecycle are given
  std::optional<CallRouter> router_;  // set in the constructor's body
  std::optional<std::string> automation_name_;
  std::vector<WebKitWebView*> views_;
  int open_windows_ = 0;
};

}  // namespace shell::gtk
