#pragma once
// The application's command handler: picks the command by its exact name,
// reads its arguments and answers the call.

#include <memory>

#include "shell/command_call.h"
#include "tool/line_commands.h"

namespace tool {

class CreatedMenus;

// What the commands work with: where LINE requests go, and the record of the
// menus created, in which creates, uploads, deletes and written files are
// entered.
struct CommandServices {
  std::shared_ptr<const LineApi> line_api;
  std::shared_ptr<CreatedMenus> created_menus;
};

// True when the name is one of the eight commands: the call is then answered
// (file commands at once, on this thread) or moved into a worker task (LINE
// commands, whose arguments are read there). False leaves the call unanswered
// for the shell. Called on the main thread, where the page's calls arrive.
bool dispatch_command(shell::CommandCall& call, const CommandServices& services);

}  // namespace tool
