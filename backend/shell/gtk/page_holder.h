#pragma once
// A window's page and what stands in for it: the webview, until its web
// process ends; then a panel that says so, from which the operator loads a
// fresh page or closes the window. A close of the window asks the page first
// (close_request.h).

#include <functional>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/shell.h"

namespace shell::gtk {

struct PageHooks {
  std::string page_url;  // loaded again for a fresh page
  std::function<void()> consented_to_close;
  std::function<PageLostPanel()> page_lost;
};

// Puts `view` into `window`, with the panel that replaces it when needed.
void hold_page(GtkWidget* window, WebKitWebView* view, PageHooks hooks);

}  // namespace shell::gtk
