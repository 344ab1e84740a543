/*
 * Checks that plug-ins keep the order in which they were added and that the reserved name is
 * refused.
 */
#include "shell/shell.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

TEST(AppBuilder, KeepsPluginsInOrderAndRefusesTheReservedName) {
  AppBuilder builder = shell_app_builder();
  ASSERT_TRUE(shell_add_plugin(builder, opener_plugin()));
  ASSERT_TRUE(shell_add_plugin(builder, dialog_plugin()));
  // Refused for its name alone, so the builder's list stays at two.
  const auto refused = shell_add_plugin(builder, Plugin{"core", "x"});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "plugin name `core` is reserved by the shell");
  ASSERT_EQ(builder.plugins.size(), 2u);
  EXPECT_EQ(builder.plugins[0].name, "opener");
  EXPECT_EQ(builder.plugins[1].name, "dialog");
}

}  // namespace
}  // namespace shell
