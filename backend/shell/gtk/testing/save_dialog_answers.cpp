/*
 * Answers save dialogs in the window tests from a 100 ms timeout that is never removed. tick finds
 * the mapped file chooser and waits until the delay has passed since it was first seen. It then
 * fills in the chosen folder and name once, and sends accept or cancel on every tick until the
 * chooser closes.
 */
#include "shell/gtk/testing/save_dialog_answers.h"

#include <gtk/gtk.h>

namespace shell::gtk::testing {

namespace {

struct Answerer {
  std::chrono::milliseconds delay;
  std::optional<std::filesystem::path> choice;
  GtkWidget* dialog = nullptr;  // the one being answered, until it is gone
  gint64 shown_at = 0;
  bool filled = false;
};

GtkWidget* shown_file_chooser() {
  GtkWidget* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* it = windows; it; it = it->next)
    if (GTK_IS_FILE_CHOOSER_DIALOG(it->data) && gtk_widget_get_mapped(GTK_WIDGET(it->data)))
      found = GTK_WIDGET(it->data);
  g_list_free(windows);
  return found;
}

gboolean tick(gpointer data) {
  auto& answerer = *static_cast<Answerer*>(data);
  if (!answerer.dialog) {
    answerer.dialog = shown_file_chooser();
    if (!answerer.dialog) return G_SOURCE_CONTINUE;
    // The weak pointer sets dialog to null when the chooser is destroyed, so the next tick looks
    // for a new chooser and starts the delay again.
    g_object_add_weak_pointer(G_OBJECT(answerer.dialog), reinterpret_cast<gpointer*>(&answerer.dialog));
    answerer.shown_at = g_get_monotonic_time();
    answerer.filled = false;
  }
  // The delay is in milliseconds and monotonic time is in microseconds, e.g. a delay of 500 ms
  // waits 500000 µs.
  if (g_get_monotonic_time() - answerer.shown_at < answerer.delay.count() * 1000) return G_SOURCE_CONTINUE;
  auto* chooser = GTK_FILE_CHOOSER(answerer.dialog);
  if (answerer.choice && !answerer.filled) {
    gtk_file_chooser_set_current_folder(chooser, answerer.choice->parent_path().c_str());
    gtk_file_chooser_set_current_name(chooser, answerer.choice->filename().c_str());
    answerer.filled = true;
  }
  // A chooser answered in its first moments may ignore it: repeat until it closes.
  gtk_dialog_response(GTK_DIALOG(answerer.dialog), answerer.choice ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_CANCEL);
  return G_SOURCE_CONTINUE;
}

}  // namespace

void answer_save_dialogs(std::chrono::milliseconds delay, std::optional<std::filesystem::path> choice) {
  g_timeout_add(100, tick, new Answerer{delay, std::move(choice)});
}

}  // namespace shell::gtk::testing
