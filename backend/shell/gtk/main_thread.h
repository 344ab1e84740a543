#pragma once

#include <functional>

#include <glib.h>
#include <unistd.h>

namespace shell::gtk {

// GTK and the webview may be used from the process's main thread only.
inline bool on_main_thread() { return gettid() == getpid(); }

// Runs `task` on the main thread once the main loop has nothing more urgent
// to do; never before this returns.
inline void run_when_idle(std::function<void()> task) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(task)), [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace shell::gtk
