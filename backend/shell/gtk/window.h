#pragma once

#include <gtk/gtk.h>

#include "shell/app_context.h"

namespace shell::gtk {

// A top-level window as the settings describe it, not yet shown.
GtkWidget* new_window(const WindowSettings& settings);
// Shows it, and gives it the focus when the settings ask for that.
void show_window(GtkWidget* window, const WindowSettings& settings);

// The icon of every window that has none of its own.
void set_default_icon(const WindowIcon& icon);

}  // namespace shell::gtk
