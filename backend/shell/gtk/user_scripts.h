#pragma once

#include <string_view>

#include <webkit2/webkit2.h>

namespace shell::gtk {

// Puts `source` into the top frame of every page at document start, before
// the page's own scripts, in the order added; into the isolated script world
// `world` when one is named. A frame gets none of the shell's scripts: they
// reach the command bridge, and the page has no frames.
void add_user_script(WebKitUserContentManager* manager, std::string_view source, const char* world = nullptr);

}  // namespace shell::gtk
