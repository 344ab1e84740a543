#include "app_startup.h"

#include "fatal.h"
#include "tool/dispatch.h"

namespace tool {

shell::AppBuilder make_app_builder() {
  shell::AppBuilder builder = shell::shell_app_builder();
  for (shell::Plugin plugin : {shell::opener_plugin(), shell::dialog_plugin()})
    if (const auto added = shell::shell_add_plugin(builder, std::move(plugin)); !added) fatal_failure(added.error());
  shell::shell_set_command_handler(builder, [line_api = line_api_default()](shell::CommandCall& call) {
    return dispatch_command(call, line_api);
  });
  return builder;
}

std::unique_ptr<shell::App> built_or_exit(base::Result<std::unique_ptr<shell::App>> built) {
  if (!built) fatal_failure("error while running the application: " + built.error());
  return std::move(built).value();
}

}  // namespace tool
