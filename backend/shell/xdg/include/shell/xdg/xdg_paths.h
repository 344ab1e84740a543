#pragma once
// Folders from the XDG base and user directories, looked up afresh on every
// call (the environment and the user-dirs file may change while the tool runs).

#include <filesystem>
#include <memory>

#include "base/result.h"
#include "shell/command_call.h"

namespace shell {

// XDG_DOCUMENTS_DIR from $XDG_CONFIG_HOME/user-dirs.dirs (default
// ~/.config/user-dirs.dirs), "$HOME" expanded; the home folder when the file
// or a usable entry is missing; fails with "unknown path" when no home folder
// is known (HOME unset or not absolute). No trailing slash.
base::Result<std::filesystem::path> xdg_documents_dir();

// $XDG_DATA_HOME, or ~/.local/share; fails with "unknown path".
base::Result<std::filesystem::path> xdg_local_data_dir();

// $XDG_STATE_HOME, or ~/.local/state; fails with "unknown path".
base::Result<std::filesystem::path> xdg_state_dir();

// The path service over the lookups above.
std::shared_ptr<PathService> xdg_path_service();

}  // namespace shell
