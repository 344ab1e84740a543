#include "page_confinement.h"

#include "page_scheme.h"

namespace shell::gtk {

namespace {

bool is_page_origin(const char* uri) {
  if (!uri) return false;
  WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(uri);
  gchar* text = webkit_security_origin_to_string(origin);
  const bool same = text && page_origin == text;
  g_free(text);
  webkit_security_origin_unref(origin);
  return same;
}

gboolean refuse(WebKitPolicyDecision* decision) {
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// A navigation let through here sends its request before any check of its
// answer could refuse it, so every address of another origin is refused now,
// in the main frame and in any frame alike (form submissions and redirects
// included): the page has no frame of another origin, and nothing leaves for
// one.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      return refuse(decision);
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      return is_page_origin(uri) ? FALSE : refuse(decision);
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      break;  // only a request of the page's origin was sent
  }
  return FALSE;
}

bool carries_uris(GdkDragContext* context) {
  const GdkAtom uri_list = gdk_atom_intern_static_string("text/uri-list");
  for (GList* target = gdk_drag_context_list_targets(context); target; target = target->next)
    if (GDK_POINTER_TO_ATOM(target->data) == uri_list) return true;
  return false;
}

// Files (and links) dragged onto the view are the shell's, which does nothing
// with them: WebKit would open them in place of the page or type their
// address into a field. These handlers run before WebKit's own.
gboolean refuse_drag_motion(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer) {
  if (!carries_uris(context)) return FALSE;
  gdk_drag_status(context, static_cast<GdkDragAction>(0), time);
  return TRUE;
}

gboolean refuse_drop(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer) {
  if (!carries_uris(context)) return FALSE;
  gtk_drag_finish(context, FALSE, FALSE, time);
  return TRUE;
}

}  // namespace

void confine_to_page(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "drag-motion", G_CALLBACK(refuse_drag_motion), nullptr);
  g_signal_connect(view, "drag-drop", G_CALLBACK(refuse_drop), nullptr);
}

}  // namespace shell::gtk
