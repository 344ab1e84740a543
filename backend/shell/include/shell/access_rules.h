#pragma once
// Which page calls the shell carries out. The permission data of the shell's
// modules and plug-ins is carried whole; with no grants, every call that is
// not a local application command is refused.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace shell {

struct PermissionSet {
  std::string identifier;
  std::string description;
  std::vector<std::string> permissions;
};

struct Permission {
  std::string identifier;
  std::optional<std::string> description;
  std::vector<std::string> allowed_commands;
  std::vector<std::string> denied_commands;
  std::optional<std::vector<nlohmann::json>> scope_allow;
  std::optional<std::vector<nlohmann::json>> scope_deny;
};

struct PermissionManifest {
  PermissionSet default_set;
  std::map<std::string, Permission> permissions;
  std::map<std::string, PermissionSet> permission_sets;
};

struct ResolvedGrants {
  std::map<std::string, std::vector<std::string>> allowed_commands;
  std::map<std::string, std::vector<std::string>> denied_commands;
  std::map<std::string, std::vector<nlohmann::json>> command_scopes;
  std::map<std::string, std::vector<nlohmann::json>> global_scopes;
  bool has_app_rules = false;
};

struct AccessRules {
  std::map<std::string, PermissionManifest> manifests;
  ResolvedGrants grants;
};

AccessRules shell_access_rules_new(std::map<std::string, PermissionManifest> manifests,
                                   ResolvedGrants grants);

enum class CallDecision { to_command_handler, refused };

// Decides one page call before any handler runs. `local` is true only when the
// call comes from the application's own page origin.
CallDecision decide_page_call(const AccessRules& rules, bool local, std::string_view name);

// "Command <name> not allowed by ACL"
std::string refused_call_text(std::string_view name);

}  // namespace shell
