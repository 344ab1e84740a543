/*
 * Puts a webview into a window inside a stack with two named children: the page, and a panel for
 * when its web process ends. On termination the hooks supply the panel's text and button labels,
 * and the stack switches to the panel. Reopen loads the page URL again and switches back; close
 * destroys the window. The visible child is the only record of whether the page is gone, and the
 * close questions read it through the hooks.
 */
#include "page_holder.h"

#include <memory>

#include "close_request.h"

namespace shell::gtk {

namespace {

constexpr const char* page_child = "page";
constexpr const char* lost_child = "lost";

struct PageHolder {
  WebKitWebView* view;
  GtkStack* stack;
  GtkLabel* text;
  GtkButton* reopen;
  GtkButton* close;
  PageHooks hooks;

  // True only while the lost panel is the visible child; g_strcmp0 also copes with a stack that
  // has no visible child name.
  bool page_gone() const { return g_strcmp0(gtk_stack_get_visible_child_name(stack), lost_child) == 0; }
};

// The label and buttons are created empty and stored in the holder, so the termination handler can
// fill them later. Close is added before reopen, so with the end layout reopen sits last.
GtkWidget* lost_panel(PageHolder& holder) {
  GtkWidget* panel = gtk_box_new(GTK_ORIENTATION_VERTICAL, 16);
  gtk_widget_set_halign(panel, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(panel, GTK_ALIGN_CENTER);
  gtk_container_set_border_width(GTK_CONTAINER(panel), 32);
  GtkWidget* text = gtk_label_new(nullptr);
  gtk_label_set_line_wrap(GTK_LABEL(text), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(text), 60);
  gtk_label_set_xalign(GTK_LABEL(text), 0);
  // The IDs and paths in it can be copied.
  gtk_label_set_selectable(GTK_LABEL(text), TRUE);
  GtkWidget* buttons = gtk_button_box_new(GTK_ORIENTATION_HORIZONTAL);
  gtk_button_box_set_layout(GTK_BUTTON_BOX(buttons), GTK_BUTTONBOX_END);
  gtk_box_set_spacing(GTK_BOX(buttons), 8);
  GtkWidget* reopen = gtk_button_new();
  GtkWidget* close = gtk_button_new();
  gtk_container_add(GTK_CONTAINER(buttons), close);
  gtk_container_add(GTK_CONTAINER(buttons), reopen);
  gtk_container_add(GTK_CONTAINER(panel), text);
  gtk_container_add(GTK_CONTAINER(panel), buttons);
  holder.text = GTK_LABEL(text);
  holder.reopen = GTK_BUTTON(reopen);
  holder.close = GTK_BUTTON(close);
  return panel;
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  auto& holder = *static_cast<PageHolder*>(data);
  const PageLostPanel panel = holder.hooks.page_lost();
  gtk_label_set_text(holder.text, panel.text.c_str());
  gtk_button_set_label(holder.reopen, panel.reopen_label.c_str());
  gtk_button_set_label(holder.close, panel.close_label.c_str());
  // The panel was added to the stack without being shown, and GtkStack makes only a visible child
  // its visible child, so it is shown first.
  gtk_widget_show_all(gtk_stack_get_child_by_name(holder.stack, lost_child));
  gtk_stack_set_visible_child_name(holder.stack, lost_child);
  gtk_widget_grab_focus(GTK_WIDGET(holder.reopen));
}

void on_reopen(GtkButton*, gpointer data) {
  auto& holder = *static_cast<PageHolder*>(data);
  // The same view is reused: loading the page URL into it gives a fresh page, and the stack then
  // shows it again.
  webkit_web_view_load_uri(holder.view, holder.hooks.page_url.c_str());
  gtk_stack_set_visible_child_name(holder.stack, page_child);
  gtk_widget_grab_focus(GTK_WIDGET(holder.view));
}

}  // namespace

void hold_page(GtkWidget* window, WebKitWebView* view, PageHooks hooks) {
  // Shared with the close questions, whose answers may come after the window is gone.
  const auto shared = std::make_shared<PageHolder>(
      PageHolder{view, GTK_STACK(gtk_stack_new()), nullptr, nullptr, nullptr, std::move(hooks)});
  // The signals get this raw pointer, while the close hooks' lambdas hold `shared`, and with it
  // the holder, for as long as they are kept.
  PageHolder* holder = shared.get();
  gtk_stack_add_named(holder->stack, GTK_WIDGET(view), page_child);
  gtk_stack_add_named(holder->stack, lost_panel(*holder), lost_child);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(holder->stack));
  gtk_widget_show(GTK_WIDGET(holder->stack));
  gtk_widget_show(GTK_WIDGET(view));
  gtk_stack_set_visible_child_name(holder->stack, page_child);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), holder);
  g_signal_connect(holder->reopen, "clicked", G_CALLBACK(on_reopen), holder);
  g_signal_connect_swapped(holder->close, "clicked", G_CALLBACK(gtk_widget_destroy), window);
  ask_page_before_closing(window, view,
                          {.consented = [shared] { shared->hooks.consented_to_close(); },
                           .page_gone = [shared] { return shared->page_gone(); }});
}

}  // namespace shell::gtk
