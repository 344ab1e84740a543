#include "close_request.h"

#include <string>

#include "close_scripts.h"

namespace shell::gtk {

namespace {

const std::string& ask_script() {
  static const std::string body = std::string(shell_scripts::close_request_script) + "\nreturn await askPageToClose();";
  return body;
}

void close_window_of(WebKitWebView* view) {
  // A window destroyed meanwhile has let its view go: nothing is left to close.
  GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(view));
  if (gtk_widget_is_toplevel(window)) gtk_widget_destroy(window);
}

void on_page_answer(GObject* source, GAsyncResult* result, gpointer) {
  auto* view = WEBKIT_WEB_VIEW(source);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(view, result, &error);
  // A page that could not answer (gone, replaced, broken) keeps no window open.
  const bool may_close = !value || jsc_value_to_boolean(value);
  if (value) g_object_unref(value);
  g_clear_error(&error);
  if (may_close) close_window_of(view);
}

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  auto* view = WEBKIT_WEB_VIEW(data);
  // A page that does not respond could never answer: close as GTK does.
  if (!webkit_web_view_get_is_web_process_responsive(view)) return FALSE;
  // Every close is the page's to hear, also one while it is still answering an
  // earlier one: a second close may mean "stop waiting" there.
  webkit_web_view_call_async_javascript_function(view, ask_script().c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                                 on_page_answer, nullptr);
  return TRUE;
}

}  // namespace

void ask_page_before_closing(GtkWidget* window, WebKitWebView* view) {
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete_event), view);
}

}  // namespace shell::gtk
