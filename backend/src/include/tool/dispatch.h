#pragma once
// The application's command handler: picks the command by its exact name,
// reads its arguments and answers the call.

#include <memory>

#include "shell/command_call.h"
#include "tool/line_commands.h"

namespace tool {

// True when the name is one of the eight commands: the call is then answered
// (file commands at once, on this thread) or moved into a worker task (LINE
// commands, whose arguments are read there). False leaves the call unanswered
// for the shell. `line_api` says where LINE requests go.
bool dispatch_command(shell::CommandCall& call, const std::shared_ptr<const LineApi>& line_api);

}  // namespace tool
