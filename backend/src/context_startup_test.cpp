#include "context_startup.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "thread_probe_testing.h"

namespace tool {
namespace {

TEST(MakeAppContext, BuildsTheProductContextOnItsOwnThread) {
  const auto ctx = make_app_context();
  ASSERT_EQ(ctx.config.windows.size(), 1u);
  EXPECT_EQ(ctx.config.windows[0].label, "main");
  ASSERT_TRUE(ctx.page_files);
  EXPECT_TRUE(ctx.page_files->get_file("/index.html"));
}

TEST(MakeAppContext, BuildsWithTheThreadsNameAndAnEightMebibyteStack) {
  std::string name;
  std::size_t stack = 0, packed_rows = 0;
  const pthread_t main_thread = pthread_self();
  bool on_main_thread = true;
  ContextStartupSteps steps;
  steps.build = [&](context::PageFileTable table) {
    const auto traits = test_support::current_thread_traits();
    name = traits.name;
    stack = traits.stack_size;
    on_main_thread = pthread_equal(pthread_self(), main_thread);
    packed_rows = table.list_files().size();
    shell::AppContext ctx;
    ctx.config.product_name = "built by the test";
    return ctx;
  };
  const auto ctx = make_app_context(steps);
  EXPECT_EQ(ctx.config.product_name, "built by the test");
  EXPECT_EQ(name, "app context cre");  // the first 15 bytes of "app context creation"
  EXPECT_GE(stack, 8u * 1024 * 1024);
  EXPECT_LT(stack, 9u * 1024 * 1024);
  EXPECT_FALSE(on_main_thread);
  EXPECT_EQ(packed_rows, context::packed::page_files.entries.size());
}

class MakeAppContextDeathTest : public testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(MakeAppContextDeathTest, AContextFailingOnItsThreadEndsWithOneLineAndCode101) {
  ContextStartupSteps steps;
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
  steps.spawn = [](const ThreadSettings& settings, std::function<void()>) -> base::Result<OsThread> {
    if (settings.stack_size != 8u * 1024 * 1024) return base::error("unexpected stack size");
    return base::error(system_error_text(EAGAIN));
  };
  EXPECT_EXIT(make_app_context(steps), testing::ExitedWithCode(101),
              testing::Eq("fatal: unable to create thread with 8MiB stack: "
                          "Resource temporarily unavailable (os error 11)\n"));
  EXPECT_FALSE(built);
}

}  // namespace
}  // namespace tool
