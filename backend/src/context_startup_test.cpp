/*
 * Checks make_app_context four ways: with its real steps, with a spawn that records its settings
 * and a build that notes its thread and table, with a build that throws, and with a spawn that
 * fails. The last two are death tests that must exit with code 101 and exact standard-error text.
 */
#include "tool/context_startup.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>
#include <thread>

#include "base/os_error.h"

namespace tool {
namespace {

// With the default steps, the generated context must have one window labelled main and must serve
// /index.html.
TEST(MakeAppContext, BuildsTheProductContextOnItsOwnThread) {
  const auto ctx = make_app_context();
  ASSERT_EQ(ctx.config.windows.size(), 1u);
  EXPECT_EQ(ctx.config.windows[0].label, "main");
  ASSERT_TRUE(ctx.page_files);
  EXPECT_TRUE(ctx.page_files->get_file("/index.html"));
}

TEST(MakeAppContext, BuildsOnAThreadWithItsNameAndAnEightMebibyteStack) {
  platform::ThreadSettings asked;
  std::size_t packed_rows = 0;
  const std::thread::id main_thread = std::this_thread::get_id();
  bool on_main_thread = true;
  ContextStartupSteps steps;
  // Wraps the real spawn, so the body still runs on a real thread, and records the settings it was
  // asked for.
  steps.spawn = [&](const platform::ThreadSettings& settings, std::function<void()> body) {
    asked = settings;
    return platform::OsThread::spawn(settings, std::move(body));
  };
  steps.build = [&](context::PageFileTable table) {
    on_main_thread = std::this_thread::get_id() == main_thread;
    // Counting the table's files shows that build got the table made from the packed page files.
    packed_rows = table.list_files().size();
    shell::AppContext ctx;
    ctx.config.product_name = "built by the test";
    return ctx;
  };
  const auto ctx = make_app_context(steps);
  EXPECT_EQ(ctx.config.product_name, "built by the test");
  EXPECT_EQ(asked.name, "app context creation");
  EXPECT_EQ(asked.stack_size, 8u * 1024 * 1024);
  EXPECT_FALSE(on_main_thread);
  EXPECT_EQ(packed_rows, context::packed::page_files.entries.size());
}

class MakeAppContextDeathTest : public testing::Test {
 protected:
  // Each death test re-runs the binary, so the child does not inherit threads left in unknown
  // states.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(MakeAppContextDeathTest, AContextFailingOnItsThreadEndsWithOneLineAndCode101) {
  ContextStartupSteps steps;
  // The thread layer prints the exception's message under the thread's name; make_app_context then
  // adds its own line.
  steps.build = [](context::PageFileTable) -> shell::AppContext { throw std::runtime_error("broken constants"); };
  EXPECT_EXIT(make_app_context(steps), testing::ExitedWithCode(101),
              testing::Eq("thread 'app context creation' failed: broken constants\n"
                          "error: creating the generated application context failed\n"));
}

TEST_F(MakeAppContextDeathTest, AThreadThatCannotBeCreatedEndsWithTheSystemsErrorAndCode101) {
  ContextStartupSteps steps;
  bool built = false;
  steps.build = [&](context::PageFileTable) {
    built = true;
    return shell::AppContext{};
  };
  // Fails before any body could run. A wrong stack size gives a different message, so the expected
  // text also checks the size.
  steps.spawn = [](const platform::ThreadSettings& settings, std::function<void()>) -> base::Result<platform::OsThread> {
    if (settings.stack_size != 8u * 1024 * 1024) return base::error("unexpected stack size");
    return base::error(base::os_error_text(EAGAIN));
  };
  EXPECT_EXIT(make_app_context(steps), testing::ExitedWithCode(101),
              testing::Eq("fatal: unable to create thread with 8MiB stack: "
                          "Resource temporarily unavailable (os error 11)\n"));
  EXPECT_FALSE(built);
}

}  // namespace
}  // namespace tool
