/*
 * Adds one script to a user content manager, injected at document start into the top frame only.
 * It goes into the named isolated world when world is non-null, and into the page's own world
 * otherwise.
 */
#include "user_scripts.h"

#include <string>

namespace shell::gtk {

void add_user_script(WebKitUserContentManager* manager, std::string_view source, const char* world) {
  const std::string text(source);
  WebKitUserScript* script =
      world ? webkit_user_script_new_for_world(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, nullptr,
                                               nullptr)
            : webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

}  // namespace shell::gtk
