#pragma once
// Keeps a window's webview on the tool's page: its main frame never leaves
// the page's origin (whatever a link, a script, a redirect or a refresh asks),
// no new window opens, and files dragged onto it are refused.

#include <webkit2/webkit2.h>

namespace shell::gtk {

void confine_to_page(WebKitWebView* view);

}  // namespace shell::gtk
