#pragma once
// Keeps a window's webview on the tool's page: neither its main frame nor any
// frame in it loads anything but the page's origin (whatever a link, a
// script, a form, a redirect or a refresh asks), so no request leaves for
// another origin; no new window opens, and files dragged onto it are refused.

#include <webkit2/webkit2.h>

namespace shell::gtk {

void confine_to_page(WebKitWebView* view);

}  // namespace shell::gtk
