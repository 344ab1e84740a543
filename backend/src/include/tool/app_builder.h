#pragma once
// The application as the shell builds it: plug-ins, the command handler and
// what the tool does as its page lives and goes.

#include <memory>

#include "base/result.h"
#include "shell/shell.h"
#include "tool/line_commands.h"

namespace tool {

// The shell's builder with the opener plug-in, then the dialog plug-in,
// dispatch_command as the handler of the page's command calls with LINE
// requests sent as `line_api` says, and the record of created menus: started
// with the window, settled when the page consents to a close, recovered when
// the page's process ends.
base::Result<shell::AppBuilder> tool_app_builder(std::shared_ptr<const LineApi> line_api);

}  // namespace tool
