/*
 * Tests how page calls are decided. With no grants and no application rules, only local calls
 * without the plugin: prefix reach the handler. Once grants are given, the denied and allowed
 * lists decide. Plug-in commands stay refused even when granted, and the refusal text names the
 * call as sent.
 */
#include <gtest/gtest.h>

#include "shell/access_rules.h"

namespace {

using shell::CallDecision;

TEST(DecidePageCall, OnlyLocalApplicationCommandsReachTheHandler) {
  // Empty grants leave has_app_rules false, so the shortcut for the local page applies.
  const auto rules = shell::shell_access_rules_new({}, {});
  struct Case {
    bool local;
    const char* name;
    CallDecision expected;
  } cases[] = {
      {true, "list_rich_menus", CallDecision::to_command_handler},
      {true, "write_output_file", CallDecision::to_command_handler},
      {true, "no_such_command", CallDecision::to_command_handler},
      {true, "plugin:dialog|message", CallDecision::refused},
      {true, "plugin:window|set_title", CallDecision::refused},
      {false, "list_rich_menus", CallDecision::refused},
      {false, "plugin:opener|open_url", CallDecision::refused},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shell::decide_page_call(rules, c.local, c.name), c.expected) << c.local << " " << c.name;
  }
}

TEST(DecidePageCall, GrantsDecideEverythingElse) {
  shell::ResolvedGrants grants;
  grants.allowed_commands["list_rich_menus"] = {"remote"};
  grants.allowed_commands["plugin:dialog|message"] = {"dialog"};
  grants.denied_commands["write_output_file"] = {"deny"};
  grants.has_app_rules = true;
  const auto rules = shell::shell_access_rules_new({}, grants);
  EXPECT_EQ(shell::decide_page_call(rules, false, "list_rich_menus"), CallDecision::to_command_handler);
  // has_app_rules being true turns that shortcut off, so a denied name is refused even for the
  // local page.
  EXPECT_EQ(shell::decide_page_call(rules, true, "write_output_file"), CallDecision::refused);
  // Neither allowed nor denied, so it is refused by default.
  EXPECT_EQ(shell::decide_page_call(rules, true, "write_text_file"), CallDecision::refused);
  // The shell runs no module or plug-in command for a page, granted or not.
  EXPECT_EQ(shell::decide_page_call(rules, true, "plugin:dialog|message"), CallDecision::refused);
}

TEST(RefusedCallText, NamesTheCallAsSent) {
  EXPECT_EQ(shell::refused_call_text("plugin:dialog|message"), "Command plugin:dialog|message not allowed by ACL");
}

}  // namespace
