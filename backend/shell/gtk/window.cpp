/*
 * Turns WindowSettings into GTK window state. new_window creates an unshown toplevel and applies
 * its size, geometry limits and flags; show_window then makes it visible. set_default_icon
 * installs an RGBA pixbuf as the icon of windows that have none. Sizes arrive as logical pixels in
 * doubles and are rounded to whole pixels.
 */
#include "window.h"

namespace shell::gtk {

namespace {

// Rounds half up for non-negative sizes, e.g. 799.5 gives 800 and 600.4 gives 600.
gint pixels(double logical) { return static_cast<gint>(logical + 0.5); }

}  // namespace

GtkWidget* new_window(const WindowSettings& settings) {
  GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  auto* window = GTK_WINDOW(widget);
  gtk_window_set_title(window, settings.title.c_str());
  gtk_window_set_default_size(window, pixels(settings.width), pixels(settings.height));
  GdkGeometry limits{};
  int hints = 0;
  if (settings.min_inner_size) {
    limits.min_width = pixels(settings.min_inner_size->first);
    limits.min_height = pixels(settings.min_inner_size->second);
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (settings.max_inner_size) {
    limits.max_width = pixels(settings.max_inner_size->first);
    limits.max_height = pixels(settings.max_inner_size->second);
    hints |= GDK_HINT_MAX_SIZE;
  }
  // Geometry hints are set only when a limit exists; the hints mask tells GTK which fields of
  // limits to read.
  if (hints) gtk_window_set_geometry_hints(window, nullptr, &limits, static_cast<GdkWindowHints>(hints));
  gtk_window_set_resizable(window, settings.resizable);
  gtk_window_set_decorated(window, settings.decorations);
  gtk_window_set_deletable(window, settings.closable);
  gtk_window_set_accept_focus(window, settings.focusable);
  gtk_window_set_focus_on_map(window, settings.focus);
  gtk_window_set_keep_above(window, settings.always_on_top);
  gtk_window_set_keep_below(window, settings.always_on_bottom);
  gtk_window_set_skip_taskbar_hint(window, settings.skip_taskbar);
  if (settings.maximized) gtk_window_maximize(window);
  if (settings.fullscreen) gtk_window_fullscreen(window);
  return widget;
}

void show_window(GtkWidget* window, const WindowSettings& settings) {
  if (!settings.visible) return;
  if (settings.focus) gtk_window_present(GTK_WINDOW(window));
  else gtk_widget_show(window);
}

void set_default_icon(const WindowIcon& icon) {
  // Rejects an empty icon, or one whose buffer is not exactly width*height*4 bytes (e.g. 16x16
  // needs 1024), so that the buffer matches the pixbuf's row stride of width*4.
  if (icon.width == 0 || icon.height == 0 ||
      icon.rgba.size() != static_cast<std::size_t>(icon.width) * icon.height * 4)
    return;
  GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                                static_cast<int>(icon.height), static_cast<int>(icon.width) * 4);
  gtk_window_set_default_icon(pixbuf);
  g_object_unref(pixbuf);
  g_bytes_unref(bytes);
}

}  // namespace shell::gtk
