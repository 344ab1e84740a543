#pragma once
// A window manager's close of a window asks the page in its webview first
// (scripts/close_request.js): the window closes when the page lets it, or
// when the page cannot answer.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace shell::gtk {

void ask_page_before_closing(GtkWidget* window, WebKitWebView* view);

}  // namespace shell::gtk
