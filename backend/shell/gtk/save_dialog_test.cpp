/*
 * Tests the GTK save dialog service on a real display. Each test arms when_shown before calling
 * save_file, so a timeout can poll the toplevel windows, inspect the mapped file chooser and
 * answer it while save_file's nested loop runs. The fixture records every modal callback in
 * modal_changes, so tests can check the true and false calls around the dialog. The threaded test
 * runs gtk_main on the test thread so that the caller thread's save_file is served there, then
 * quits the loop through an idle callback once the answer is back.
 */
#include "save_dialog.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

namespace shell::gtk {
namespace {

const SaveDialogOptions options{.title = "名前を付けて保存",
                                .default_file_name = "richmenu-ids.json",
                                .filters = {{"JSON", {"json"}}},
                                .starting_folder = {}};

class SaveDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs a display"; }

  // Calls `inspect` once the dialog is shown, then gives it `response`.
  // A chooser answered in its first moments may never close, so the response
  // is repeated until it does, as a user would click again.
  static void when_shown(std::function<void(GtkWidget*)> inspect, GtkResponseType response) {
    struct Watch {
      std::function<void(GtkWidget*)> inspect;
      GtkResponseType response;
      GtkWidget* dialog = nullptr;
      bool seen = false;
    };
    // Polled every 100 ms. Once the chooser is found, a weak pointer clears watch->dialog when GTK
    // destroys it; that is how this callback notices the close, frees the Watch and stops.
    g_timeout_add(100, [](gpointer data) -> gboolean {
      auto* watch = static_cast<Watch*>(data);
      if (!watch->seen) {
        GList* windows = gtk_window_list_toplevels();
        for (GList* it = windows; it; it = it->next)
          if (GTK_IS_FILE_CHOOSER_DIALOG(it->data) && gtk_widget_get_mapped(GTK_WIDGET(it->data)))
            watch->dialog = GTK_WIDGET(it->data);
        g_list_free(windows);
        if (!watch->dialog) return G_SOURCE_CONTINUE;
        watch->seen = true;
        g_object_add_weak_pointer(G_OBJECT(watch->dialog), reinterpret_cast<gpointer*>(&watch->dialog));
        watch->inspect(watch->dialog);
      }
      if (watch->dialog) {
        gtk_dialog_response(GTK_DIALOG(watch->dialog), watch->response);
        return G_SOURCE_CONTINUE;
      }
      delete watch;
      return G_SOURCE_REMOVE;
    }, new Watch{std::move(inspect), response});
  }

  // The folder the chooser shows, once it has looked it up (after it is
  // shown); empty when it has none after a few seconds.
  static std::filesystem::path settled_folder(GtkFileChooser* chooser) {
    const gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
    gchar* folder = gtk_file_chooser_get_current_folder(chooser);
    // Spins the default context until the chooser reports a folder, sleeping 10 ms between passes
    // because the folder is looked up after the dialog is shown; after 5 seconds it gives up and
    // yields an empty path.
    for (; !folder && g_get_monotonic_time() < deadline; folder = gtk_file_chooser_get_current_folder(chooser)) {
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
      g_usleep(10000);
    }
    std::filesystem::path path(folder ? folder : "");
    g_free(folder);
    return path;
  }

  std::vector<bool> modal_changes;
  GtkSaveDialogService service{[this](bool open) { modal_changes.push_back(open); }};
};

TEST_F(SaveDialogTest, ShowsTheOptionsInTheStartingFolderAndAnswersTheChosenPath) {
  // A folder name per process keeps parallel runs from sharing one directory.
  const auto folder = std::filesystem::temp_directory_path() / ("save_dialog_test_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  SaveDialogOptions in_folder = options;
  in_folder.starting_folder = folder;
  when_shown([&](GtkWidget* dialog) {
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "名前を付けて保存");
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), nullptr);
    gchar* name = gtk_file_chooser_get_current_name(chooser);
    EXPECT_STREQ(name, "richmenu-ids.json");
    g_free(name);
    GSList* filters = gtk_file_chooser_list_filters(chooser);
    ASSERT_EQ(g_slist_length(filters), 1u);
    EXPECT_STREQ(gtk_file_filter_get_name(GTK_FILE_FILTER(filters->data)), "JSON");
    g_slist_free(filters);
    EXPECT_EQ(settled_folder(chooser), folder);
    // During inspection only the opening call has been recorded, because the dialog is still open.
    EXPECT_EQ(modal_changes, std::vector<bool>{true});
  }, GTK_RESPONSE_ACCEPT);
  const SaveDialogAnswer answer = service.save_file(in_folder);
  ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(answer));
  // Nothing was typed, so the accepted answer is the starting folder joined with the default file
  // name.
  EXPECT_EQ(std::get<std::filesystem::path>(answer), folder / "richmenu-ids.json");
  EXPECT_EQ(modal_changes, (std::vector<bool>{true, false}));
  std::filesystem::remove_all(folder);
}

TEST_F(SaveDialogTest, CancelledAnswersNothing) {
  when_shown([](GtkWidget*) {}, GTK_RESPONSE_CANCEL);
  EXPECT_TRUE(std::holds_alternative<DialogCancelled>(service.save_file(options)));
  EXPECT_EQ(modal_changes, (std::vector<bool>{true, false}));
}

TEST_F(SaveDialogTest, AnotherThreadWaitsWhileTheMainThreadShowsIt) {
  // Seeded with a path so that a real cancel can be told apart from the variant never being
  // written.
  SaveDialogAnswer answer = std::filesystem::path("unset");
  std::thread caller([&] {
    answer = service.save_file(options);
    g_idle_add([](gpointer) -> gboolean { gtk_main_quit(); return G_SOURCE_REMOVE; }, nullptr);
  });
  when_shown([](GtkWidget*) {}, GTK_RESPONSE_DELETE_EVENT);
  gtk_main();
  caller.join();
  EXPECT_TRUE(std::holds_alternative<DialogCancelled>(answer));
}

}  // namespace
}  // namespace shell::gtk
