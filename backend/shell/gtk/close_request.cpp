#include "close_request.h"

#include <memory>
#include <set>
#include <string>

#include "close_scripts.h"

namespace shell::gtk {

namespace {

const std::string& ask_script() {
  static const std::string body = std::string(shell_scripts::close_request_script) + "\nreturn await askPageToClose();";
  return body;
}

struct CloseRequests {
  WebKitWebView* view;
  CloseHooks hooks;
  std::multiset<gint64> unanswered;  // when each close still unanswered was handed to the page
};

struct Question {
  std::shared_ptr<CloseRequests> requests;
  gint64 asked_at;
};

void close_window_of(WebKitWebView* view) {
  // A window destroyed meanwhile has let its view go: nothing is left to close.
  GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(view));
  if (gtk_widget_is_toplevel(window)) gtk_widget_destroy(window);
}

enum class PageAnswer { stay, close, close_with_consent };

// true: consent; null: close without it; false: stay. A page that could not
// answer (gone, replaced, broken) keeps no window open.
PageAnswer read_answer(JSCValue* value) {
  if (!value || jsc_value_is_null(value) || jsc_value_is_undefined(value)) return PageAnswer::close;
  return jsc_value_to_boolean(value) ? PageAnswer::close_with_consent : PageAnswer::stay;
}

void on_page_answer(GObject* source, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<Question> question(static_cast<Question*>(data));
  CloseRequests& requests = *question->requests;
  requests.unanswered.erase(requests.unanswered.find(question->asked_at));
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
  const PageAnswer answer = read_answer(value);
  if (value) g_object_unref(value);
  g_clear_error(&error);
  // The answer of a page that has gone meanwhile is not the operator's: the
  // window now says what became of the page, and a close there closes it.
  if (answer == PageAnswer::stay || requests.hooks.page_gone()) return;
  if (answer == PageAnswer::close_with_consent) requests.hooks.consented();
  close_window_of(requests.view);
}

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  auto& requests = *static_cast<std::shared_ptr<CloseRequests>*>(data);
  // With no page, or one that does not respond, nothing could answer: close as GTK does.
  if (requests->hooks.page_gone() || !webkit_web_view_get_is_web_process_responsive(requests->view)) return FALSE;
  const gint64 now = g_get_monotonic_time();
  // A page that has left a close unanswered this long is taken as one that
  // cannot answer; what it held is in the application's own records.
  if (!requests->unanswered.empty() && now - *requests->unanswered.begin() >= unanswered_close_limit_us) return FALSE;
  // Every close is the page's to hear, also one while it is still answering an
  // earlier one: a second close may mean "stop waiting" there.
  requests->unanswered.insert(now);
  webkit_web_view_call_async_javascript_function(requests->view, ask_script().c_str(), -1, nullptr, nullptr, nullptr,
                                                 nullptr, on_page_answer, new Question{requests, now});
  return TRUE;
}

}  // namespace

void ask_page_before_closing(GtkWidget* window, WebKitWebView* view, CloseHooks hooks) {
  auto* requests = new std::shared_ptr<CloseRequests>(std::make_shared<CloseRequests>(CloseRequests{view, std::move(hooks), {}}));
  g_signal_connect_data(window, "delete-event", G_CALLBACK(on_delete_event), requests,
                        [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<CloseRequests>*>(data); },
                        GConnectFlags(0));
}

}  // namespace shell::gtk

