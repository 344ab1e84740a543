#pragma once
// The dialog plug-in's native save dialog over GTK.

#include <functional>

#include "shell/command_call.h"

namespace shell::gtk {

class GtkSaveDialogService final : public DialogService {
 public:
  // `modal(true)` is called as the dialog opens and `modal(false)` as it
  // closes, on the main thread.
  explicit GtkSaveDialogService(std::function<void(bool open)> modal);

  // Shows the dialog with no owner window. GTK runs on the main thread only:
  // there the dialog runs in a nested loop until it closes; a call from any
  // other thread waits while the main thread shows it.
  SaveDialogAnswer save_file(const SaveDialogOptions& options) override;

 private:
  SaveDialogAnswer run_on_main_thread(const SaveDialogOptions& options);
  std::function<void(bool)> modal_;
};

}  // namespace shell::gtk
