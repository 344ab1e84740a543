#pragma once
// A window manager's close of a window asks the page in its webview first
// (scripts/close_request.js): the window closes when the page lets it, with
// or without its consent, or when the page cannot answer: its process ended
// or does not respond, or it has left a close unanswered for
// `unanswered_close_limit` when the next one comes.

#include <functional>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace shell::gtk {

inline constexpr gint64 unanswered_close_limit_us = 10 * G_USEC_PER_SEC;

struct CloseHooks {
  // The page answered a close and consented to it; the window closes next.
  std::function<void()> consented;
  // The window shows no page now, so there is none to ask.
  std::function<bool()> page_gone;
};

void ask_page_before_closing(GtkWidget* window, WebKitWebView* view, CloseHooks hooks);

}  // namespace shell::gtk
