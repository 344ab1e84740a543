// A drag source for the window tests, as a file manager offers a file: a small
// window whose whole area can be dragged, carrying one file URI. The test
// moves the pointer with xdotool; this program only tells what happened.
//
//   drag_source <x> <y> <file URI>
//
// Prints on standard output, one line each: "ready <window id>" once the
// window is shown at (x, y), "begin" when a drag starts, "asked" when a drop
// target asks for the URI, "end" when the drag is over.

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace {

void say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

void give_uri(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer uri) {
  say("asked");
  gchar* uris[] = {static_cast<gchar*>(uri), nullptr};
  gtk_selection_data_set_uris(data, uris);
}

gboolean tell_window(GtkWidget* widget, GdkEvent*, gpointer) {
  std::printf("ready %lu\n", static_cast<unsigned long>(gdk_x11_window_get_xid(gtk_widget_get_window(widget))));
  std::fflush(stdout);
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: drag_source <x> <y> <file URI>\n";
    return 2;
  }
  gtk_init(nullptr, nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 80, 80);
  gtk_window_move(GTK_WINDOW(window), std::atoi(argv[1]), std::atoi(argv[2]));
  GtkWidget* area = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(window), area);
  GtkTargetEntry uri_list{const_cast<char*>("text/uri-list"), 0, 0};
  gtk_drag_source_set(area, GDK_BUTTON1_MASK, &uri_list, 1, static_cast<GdkDragAction>(GDK_ACTION_COPY | GDK_ACTION_MOVE));
  g_signal_connect(area, "drag-begin", G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gpointer) { say("begin"); }), nullptr);
  g_signal_connect(area, "drag-data-get", G_CALLBACK(give_uri), argv[3]);
  g_signal_connect(area, "drag-end", G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gpointer) { say("end"); }), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_signal_connect(window, "map-event", G_CALLBACK(tell_window), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
