#pragma once

#include <unistd.h>

namespace shell::gtk {

// GTK and the webview may be used from the process's main thread only.
inline bool on_main_thread() { return gettid() == getpid(); }

}  // namespace shell::gtk
