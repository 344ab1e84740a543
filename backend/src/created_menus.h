#pragma once
// What the tool knows of the menus that it creates on LINE. Each one is
// entered in the journal (menu_journal.h) before the page hears of it, and is
// recovered into a file in the output folder when its page or its process
// goes away before any file holds it: at once for a page of this process
// whose web process ended, at the next start for a process that ended
// without its page's consent to close.

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "menu_journal.h"
#include "shell/shell.h"

namespace tool {

class CreatedMenus {
 public:
  // On the main thread as the window opens: opens the journal in the tool's
  // folder under the state folder and recovers what ended processes left.
  // The notice for the operator when there was something to recover.
  std::optional<shell::Notice> start(const shell::AppHandle& app);

  // The page that the calls come from now. On the main thread, where calls
  // arrive: a call's menus belong to the page that sent it.
  int page() const;

  // From any thread; each entry is on the disk when the call returns, or its
  // failure on standard error: the menu stays known to this process.
  void created(int page, const std::string& name, const std::string& rich_menu_id);
  void uploaded(const std::string& rich_menu_id);
  void deleted(const std::string& rich_menu_id);
  // A file that the tool wrote: each pending menu whose ID it holds is saved.
  void written(std::string_view contents, const std::string& path);

  // On the main thread: the page let the window close, and this process ends.
  void closing_with_consent();
  // On the main thread: the page's process ended. Its pending menus go into
  // a recovered file, and what the window shows says where they are.
  shell::PageLostPanel page_lost(const shell::AppHandle& app);

 private:
  // Settles the menu in memory, and enters `event` for it in the journal.
  void settle(std::string_view event, const std::string& rich_menu_id, const std::string& file = "");
  void report(const base::Status& done) const;

  mutable std::mutex mutex_;
  std::optional<MenuJournal> journal_;
  std::string journal_path_;
  std::vector<PendingMenu> pending_;  // this process's, in the order created
  int page_ = 1;
};

}  // namespace tool
