#pragma once
// Recovered menus into a file of the output folder, and what the operator is
// told of them.

#include <string>
#include <vector>

#include "base/result.h"
#include "menu_journal.h"
#include "shell/command_call.h"
#include "shell/shell.h"

namespace tool {

// The menus as ID records, as the failure file holds them, written into a new
// "richmenu-ids-RECOVERED-<timestamp>.json" of the output folder; its path.
base::Result<std::string> write_recovered_file(const shell::AppHandle& app, const std::vector<PendingMenu>& menus);

// Where recovered menus went: the file that holds them, or why none could,
// with the journal that still does.
struct RecoveryOutcome {
  std::vector<std::string> rich_menu_ids;
  base::Result<std::string> file = std::string();
  std::string journal_path;  // empty: the journal could not be opened either
};

// At start-up, over the main window.
shell::Notice recovery_notice(const RecoveryOutcome& outcome);
// In place of a page whose process ended; `outcome` counts none when it left nothing.
shell::PageLostPanel page_lost_panel(const RecoveryOutcome& outcome);

}  // namespace tool
