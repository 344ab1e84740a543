#pragma once
// Carries the page's command calls from the webview to the shell's call
// router and the answers back: the page and isolated-world scripts, the
// message handler, and the reading of each call out of its message.

#include <webkit2/webkit2.h>

#include "shell/call_router.h"

namespace shell::gtk {

// Adds the bridge's scripts (before any other script of the page) and its
// message handler to the views that use `manager`. Every well-formed call
// goes to `router`, which must outlive those views.
void attach_command_bridge(WebKitUserContentManager* manager, CallRouter& router);

}  // namespace shell::gtk
