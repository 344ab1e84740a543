/*
 * Checks keep_editing_items on three offered menus: a blank spot, a text field, and a selection in
 * a link and an image. Each list of actions is built into a real menu, filtered, and read back as
 * actions, with NO_ACTION marking a separator both going in and coming out.
 */
#include "page_context_menu.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <vector>

namespace shell::gtk {
namespace {

// A separator in the lists below.
constexpr auto separator = WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION;

// Separators are made with the separator constructor and read back through is_separator, so
// NO_ACTION in the result always means a kept separator, whatever stock action a separator item
// reports.
std::vector<WebKitContextMenuAction> kept_from(const std::vector<WebKitContextMenuAction>& actions) {
  WebKitContextMenu* menu = webkit_context_menu_new();
  for (auto action : actions)
    webkit_context_menu_append(menu, action == separator ? webkit_context_menu_item_new_separator()
                                                         : webkit_context_menu_item_new_from_stock_action(action));
  keep_editing_items(menu);
  std::vector<WebKitContextMenuAction> kept;
  for (GList* node = webkit_context_menu_get_items(menu); node; node = node->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(node->data);
    kept.push_back(webkit_context_menu_item_is_separator(item) ? separator
                                                                : webkit_context_menu_item_get_stock_action(item));
  }
  g_object_unref(menu);
  return kept;
}

TEST(PageContextMenuTest, KeepsOnlyTheEditingItemsWithSeparatorsBetweenThem) {
  // Building menu items needs GTK initialised, which fails without a display, so the test stops
  // here when none is available.
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs a display";
  struct Case {
    const char* what;
    std::vector<WebKitContextMenuAction> offered;
    std::vector<WebKitContextMenuAction> kept;
  };
  // In the third case, once the link, image and frame items go, the separators around Copy have
  // nothing kept on one side: the first two lead, the last trails, so only Copy remains.
  const std::vector<Case> cases = {
      {"a blank spot: navigation only",
       {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD, WEBKIT_CONTEXT_MENU_ACTION_STOP,
        WEBKIT_CONTEXT_MENU_ACTION_RELOAD, separator, WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT},
       {}},
      {"a text field",
       {WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY, WEBKIT_CONTEXT_MENU_ACTION_PASTE,
        WEBKIT_CONTEXT_MENU_ACTION_DELETE, separator, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL,
        WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI, separator, WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT},
       {WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY, WEBKIT_CONTEXT_MENU_ACTION_PASTE,
        WEBKIT_CONTEXT_MENU_ACTION_DELETE, separator, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL,
        WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI}},
      {"selected text in a link and an image",
       {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK, WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
        WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK, separator, WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW,
        WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK, separator, WEBKIT_CONTEXT_MENU_ACTION_COPY, separator,
        WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW},
       {WEBKIT_CONTEXT_MENU_ACTION_COPY}},
  };
  // Each case is checked with EXPECT and its name is shown on failure, so one failing case does
  // not hide the others.
  for (const auto& c : cases) EXPECT_EQ(kept_from(c.offered), c.kept) << c.what;
}

}  // namespace
}  // namespace shell::gtk
