#pragma once
// A notice for the operator in a message window of its own over the main
// window; it stays until the operator closes it, and leaves the main window
// usable meanwhile.

#include <gtk/gtk.h>

#include "shell/shell.h"

namespace shell::gtk {

void show_notice(GtkWindow* parent, const Notice& notice);

}  // namespace shell::gtk
