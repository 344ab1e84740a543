/*
 * Shows a notice as a warning dialog over the parent, with the title as both heading and window
 * title and the text below, presented without waiting for an answer.
 */
#include "notice_window.h"

namespace shell::gtk {

void show_notice(GtkWindow* parent, const Notice& notice) {
  // The title and text go in as %s arguments, so a percent sign in them is shown as written, not
  // read as a format.
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_WARNING,
                                             GTK_BUTTONS_OK, "%s", notice.title.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", notice.text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), notice.title.c_str());
  // The file and the IDs named in it can be copied.
  GList* labels = gtk_container_get_children(GTK_CONTAINER(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog))));
  for (GList* label = labels; label; label = label->next)
    if (GTK_IS_LABEL(label->data)) gtk_label_set_selectable(GTK_LABEL(label->data), TRUE);
  g_list_free(labels);
  g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace shell::gtk
