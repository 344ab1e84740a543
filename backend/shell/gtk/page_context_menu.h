#pragma once
// The webview's right-click menu keeps only its editing items (cut, copy,
// paste, select all, input methods, spelling): WebKit's others navigate
// (back, forward, stop, reload), open or download what is under the pointer,
// or inspect the page, and the page is one document that stays as it is.

#include <webkit2/webkit2.h>

namespace shell::gtk {

void keep_context_menu_to_editing(WebKitWebView* view);
// What the view's menus keep, for one menu.
void keep_editing_items(WebKitContextMenu* menu);

}  // namespace shell::gtk
