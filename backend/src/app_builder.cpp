/*
 * Builds the tool's application description from the shell's defaults. It adds the opener and
 * dialog plug-ins and routes every command call to dispatch_command with shared services. The
 * page's lifecycle events go to the same CreatedMenus object that the commands use.
 */
#include "tool/app_builder.h"

#include "created_menus.h"
#include "tool/dispatch.h"

namespace tool {

base::Result<shell::AppBuilder> tool_app_builder(std::shared_ptr<const LineApi> line_api) {
  shell::AppBuilder builder = shell::shell_app_builder();
  for (shell::Plugin plugin : {shell::opener_plugin(), shell::dialog_plugin()})
    if (auto added = shell::shell_add_plugin(builder, std::move(plugin)); !added) return std::move(added).take_error();
  const CommandServices services{std::move(line_api), std::make_shared<CreatedMenus>()};
  shell::shell_set_command_handler(builder,
                                   [services](shell::CommandCall& call) { return dispatch_command(call, services); });
  // Both the lifecycle callbacks and the command handler hold this pointer, so menus created by
  // commands are the ones started, closed and shown on page loss.
  const auto menus = services.created_menus;
  shell::shell_set_page_lifecycle(builder, {
                                               .started = [menus](const shell::AppHandle& app) { return menus->start(app); },
                                               .closing_with_consent = [menus] { menus->closing_with_consent(); },
                                               .page_lost = [menus](const shell::AppHandle& app) { return menus->page_lost(app); },
                                           });
  return builder;
}

}  // namespace tool
