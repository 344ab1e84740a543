/*
 * Cuts WebKit's context menu down to its editing items. Each menu about to show loses every
 * non-separator item whose stock action is not an editing one. Its separators are then tidied, so
 * none leads, trails or stands next to another. Returning FALSE lets WebKit show what is left.
 */
#include "page_context_menu.h"

namespace shell::gtk {

namespace {

bool is_editing_action(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
    case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
    case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
    case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
    case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR:
      return true;
    default:
      return false;
  }
}

// Separators stay only between two kept items.
void tidy_separators(WebKitContextMenu* menu) {
  WebKitContextMenuItem* previous = nullptr;
  // The next node is taken before the item may be removed, since removing the item takes it out of
  // the list this node belongs to.
  for (GList* node = webkit_context_menu_get_items(menu); node;) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(node->data);
    node = node->next;
    const bool separator = webkit_context_menu_item_is_separator(item);
    // Worked case: [sep, Copy, sep, sep, Paste, sep] drops the first separator (nothing kept
    // before it), the second of the pair (previous is a separator) and, after the loop, the
    // trailing one, leaving [Copy, sep, Paste].
    if (separator && (!previous || webkit_context_menu_item_is_separator(previous)))
      webkit_context_menu_remove(menu, item);
    else
      previous = item;
  }
  if (previous && webkit_context_menu_item_is_separator(previous)) webkit_context_menu_remove(menu, previous);
}

// A menu left empty is not shown.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
  keep_editing_items(menu);
  return FALSE;
}

}  // namespace

void keep_editing_items(WebKitContextMenu* menu) {
  for (GList* node = webkit_context_menu_get_items(menu); node;) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(node->data);
    node = node->next;
    if (!webkit_context_menu_item_is_separator(item) &&
        !is_editing_action(webkit_context_menu_item_get_stock_action(item)))
      webkit_context_menu_remove(menu, item);
  }
  tidy_separators(menu);
}

void keep_context_menu_to_editing(WebKitWebView* view) {
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
}

}  // namespace shell::gtk
