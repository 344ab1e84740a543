#include "shell/access_rules.h"

namespace shell {

AccessRules shell_access_rules_new(std::map<std::string, PermissionManifest> manifests, ResolvedGrants grants) {
  return AccessRules{std::move(manifests), std::move(grants)};
}

CallDecision decide_page_call(const AccessRules& rules, bool local, std::string_view name) {
  const bool module_command = name.starts_with("plugin:");
  // The application's own page calls its own commands without a check unless
  // the application brings permission data for them.
  if (local && !module_command && !rules.grants.has_app_rules) return CallDecision::to_command_handler;
  const std::string key(name);
  if (rules.grants.denied_commands.contains(key)) return CallDecision::refused;
  // The shell runs no module or plug-in command for a page, so only a granted
  // application command can get through here.
  if (!module_command && rules.grants.allowed_commands.contains(key)) return CallDecision::to_command_handler;
  return CallDecision::refused;
}

std::string refused_call_text(std::string_view name) {
  return "Command " + std::string(name) + " not allowed by ACL";
}

}  // namespace shell
