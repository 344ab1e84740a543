/*
 * Shows a GTK save dialog and turns the user's choice into a SaveDialogAnswer. On the main thread,
 * save_file runs the dialog directly. From any other thread it posts run_on_main_thread to the
 * default main context and blocks on a promise until that returns. run_on_main_thread builds the
 * chooser from the options, wraps the nested gtk_dialog_run in the modal callback, and reads the
 * answer before it destroys the dialog.
 */
#include "save_dialog.h"

#include <future>

#include <gtk/gtk.h>

#include "main_thread.h"

namespace shell::gtk {

namespace {

// GTK's own translations of the button labels.
const char* gtk_text(const char* text) { return g_dgettext("gtk30", text); }

// A local file name gives a path; a location without one falls back to its URI; with neither, the
// call counts as cancelled.
SaveDialogAnswer answer_of(GtkFileChooser* chooser) {
  if (gchar* file_name = gtk_file_chooser_get_filename(chooser)) {
    std::filesystem::path path(file_name);
    g_free(file_name);
    return path;
  }
  gchar* uri = gtk_file_chooser_get_uri(chooser);
  if (!uri) return DialogCancelled{};
  DialogFileUrl url{uri};
  g_free(uri);
  return url;
}

}  // namespace

GtkSaveDialogService::GtkSaveDialogService(std::function<void(bool open)> modal) : modal_(std::move(modal)) {}

SaveDialogAnswer GtkSaveDialogService::save_file(const SaveDialogOptions& options) {
  if (on_main_thread()) return run_on_main_thread(options);
  struct Request {
    GtkSaveDialogService* service;
    const SaveDialogOptions* options;
    std::promise<SaveDialogAnswer> answer;
  } request{this, &options, {}};
  auto answer = request.answer.get_future();
  g_main_context_invoke(
      nullptr,
      [](gpointer data) -> gboolean {
        auto* request = static_cast<Request*>(data);
        request->answer.set_value(request->service->run_on_main_thread(*request->options));
        return G_SOURCE_REMOVE;
      },
      &request);
  return answer.get();
}

SaveDialogAnswer GtkSaveDialogService::run_on_main_thread(const SaveDialogOptions& options) {
  GtkWidget* dialog = gtk_file_chooser_dialog_new(options.title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_SAVE,
                                                  gtk_text("_Cancel"), GTK_RESPONSE_CANCEL, gtk_text("_Save"),
                                                  GTK_RESPONSE_ACCEPT, nullptr);
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  // GTK's own choice would be the process's working folder.
  if (!options.starting_folder.empty()) gtk_file_chooser_set_current_folder(chooser, options.starting_folder.c_str());
  gtk_file_chooser_set_current_name(chooser, options.default_file_name.c_str());
  for (const auto& filter_options : options.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, filter_options.name.c_str());
    for (const auto& extension : filter_options.extensions)
      gtk_file_filter_add_pattern(filter, ("*." + extension).c_str());
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
  }

  if (modal_) modal_(true);
  const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
  SaveDialogAnswer answer = response == GTK_RESPONSE_ACCEPT ? answer_of(chooser) : DialogCancelled{};
  gtk_widget_destroy(dialog);
  if (modal_) modal_(false);
  return answer;
}

}  // namespace shell::gtk
