#pragma once
// The journal of the menus that the tool's processes create on LINE: one
// file of JSON lines under the user's state folder, shared by every running
// process of the tool, each entry on the disk before the call that made it
// returns. A created menu stays pending until an entry settles it: saved in a
// file that the tool wrote, deleted, recovered into a file, or handed over
// with its page's consent when the window closed.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/shared_journal.h"

namespace tool {

// One created menu that no entry has settled yet.
struct PendingMenu {
  std::string process;  // the process of the tool that created it
  int page = 0;         // which of that process's pages it was created for
  std::string name;
  std::string rich_menu_id;
  std::string created_at;  // UTC, ISO 8601 with milliseconds
  bool uploaded = false;   // its image was uploaded
};

// The pending menus that the journal's text leaves, in the order they were
// created. Lines that cannot be read are passed over.
std::vector<PendingMenu> pending_menus_in(std::string_view journal_text);

// One process's hand on the journal.
class MenuJournal {
 public:
  // Opens the journal in `folder`, made owner-only when missing, and marks
  // this process as running for as long as it runs.
  static base::Result<MenuJournal> open(const std::filesystem::path& folder);

  const std::filesystem::path& path() const { return path_; }
  const std::string& process() const { return process_; }

  // Each entry is on the disk once the call returns, or the call fails.
  base::Status created(const PendingMenu& menu) const;
  // "uploaded", "saved", "deleted", "recovered": of one menu of `process`;
  // `file` names the file that holds it now, where there is one.
  base::Status noted(std::string_view event, const std::string& process, const std::string& rich_menu_id,
                     const std::string& file = "") const;
  // The page consented to the window's close: its menus created so far are settled.
  base::Status closed(int page) const;

  // With the journal locked: the pending menus of the processes that no
  // longer run are given to `recover`, which answers the file that holds them
  // now; they are then entered as recovered into it. The marks of ended
  // processes are swept. Gives the recovered menus (none: no call of
  // `recover`) and the file, or `recover`'s error with the menus.
  struct Recovery {
    std::vector<PendingMenu> menus;
    base::Result<std::string> file = std::string();
  };
  base::Result<Recovery> recover_ended_processes(
      const std::function<base::Result<std::string>(const std::vector<PendingMenu>&)>& recover) const;

 private:
  MenuJournal(std::filesystem::path folder, std::string process, platform::SharedJournal journal,
              platform::LifeMark mark);
  std::filesystem::path mark_of(const std::string& process) const;
  base::Status append(const std::string& line) const;

  std::filesystem::path folder_, path_;
  std::string process_;
  platform::SharedJournal journal_;
  platform::LifeMark mark_;
};

}  // namespace tool
