#include "shell/shell.h"

namespace shell {

namespace {
// The shell's own module commands are addressed as "plugin:core|…"; a plug-in
// of that name would be indistinguishable from them.
constexpr std::string_view reserved_plugin_name = "core";
}  // namespace

// Neither plug-in brings a page script: the page relies on neither, and the
// dialog plug-in's would turn window.confirm into an asynchronous call.
Plugin opener_plugin() { return Plugin{"opener", ""}; }
Plugin dialog_plugin() { return Plugin{"dialog", ""}; }

AppBuilder shell_app_builder() { return AppBuilder{}; }

base::Status shell_add_plugin(AppBuilder& builder, Plugin plugin) {
  if (plugin.name == reserved_plugin_name)
    return base::error("plugin name `" + plugin.name + "` is reserved by the shell");
  builder.plugins.push_back(std::move(plugin));
  return base::ok_status();
}

void shell_set_command_handler(AppBuilder& builder, CommandHandler handler) {
  builder.command_handler = std::move(handler);
}

void shell_set_page_lifecycle(AppBuilder& builder, PageLifecycle lifecycle) {
  builder.page_lifecycle = std::move(lifecycle);
}

}  // namespace shell
