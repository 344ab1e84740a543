/*
 * Checks that the tool's builder adds the opener plug-in, then the dialog plug-in, a command
 * handler and all three page lifecycle hooks. Also checks that a failed build exits with code 101
 * and prints the shell's error after the fatal prefix.
 */
#include "app_startup.h"

#include <gtest/gtest.h>

namespace tool {
namespace {

TEST(MakeAppBuilder, AddsTheOpenerThenTheDialogPluginAndTheHandler) {
  const auto builder = make_app_builder();
  ASSERT_EQ(builder.plugins.size(), 2u);
  EXPECT_EQ(builder.plugins[0].name, "opener");
  EXPECT_EQ(builder.plugins[1].name, "dialog");
  EXPECT_TRUE(builder.command_handler);
  EXPECT_TRUE(builder.page_lifecycle.started && builder.page_lifecycle.closing_with_consent &&
              builder.page_lifecycle.page_lost);
}

TEST(BuiltOrExitDeathTest, AFailedBuildEndsWithTheShellsErrorAndCode101) {
  // The threadsafe style re-runs the test binary in the child instead of only forking.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(built_or_exit(base::error("cannot open display")), testing::ExitedWithCode(101),
              testing::Eq("fatal: error while running the application: cannot open display\n"));
}

}  // namespace
}  // namespace tool
