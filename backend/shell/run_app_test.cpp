/*
 * Runs shell_run_app in death tests with an App whose steps write to standard error. Each test
 * checks the exit code and the exact output order, for a failed set-up and for a successful one.
 */
#include <gtest/gtest.h>

#include <iostream>

#include "shell/shell.h"

namespace shell {
namespace {

// A platform's application that reports each step on standard error.
class ReportingApp final : public App {
 public:
  explicit ReportingApp(base::Status set_up) : set_up_(std::move(set_up)) {}

 private:
  base::Status set_up_impl() override {
    std::cerr << "set up\n";
    return set_up_;
  }
  // Returns at once, so the test sees shell_run_app itself end the process with 0 after the loop.
  void run_event_loop_impl() override { std::cerr << "loop\n"; }

  base::Status set_up_;
};

TEST(ShellRunAppDeathTest, AFailedSetUpEndsWith101BeforeTheLoop) {
  // The threadsafe style re-runs the test binary in the child instead of forking the running
  // process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(shell_run_app(std::make_unique<ReportingApp>(base::error("the settings name no window to create"))),
              ::testing::ExitedWithCode(101),
              ::testing::Eq("set up\nfailed to set up the application: the settings name no window to create\n"));
}

TEST(ShellRunAppDeathTest, TheLoopRunsAfterTheSetUpAndItsEndExitsWith0) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(shell_run_app(std::make_unique<ReportingApp>(base::ok_status())), ::testing::ExitedWithCode(0),
              ::testing::Eq("set up\nloop\n"));
}

}  // namespace
}  // namespace shell
