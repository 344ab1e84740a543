/*
 * Runs real OsThreads. A body runs on another thread with the requested name and stack. An
 * exception escaping the body is reported on stderr and makes join answer false. A stack size that
 * cannot be had makes spawn fail before the body runs.
 */
#include "platform/os_thread.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "testing/thread_probe.h"

namespace platform {
namespace {

TEST(OsThread, RunsTheBodyWithItsNameAndStack) {
  std::string name;
  std::size_t stack = 0;
  bool other_thread = false;
  const std::thread::id caller = std::this_thread::get_id();
  auto thread = OsThread::spawn({"a thread name longer than fifteen", 3 * 1024 * 1024}, [&] {
    const auto traits = testing::current_thread_traits();
    name = traits.name;
    stack = traits.stack_size;
    other_thread = std::this_thread::get_id() != caller;
  });
  ASSERT_TRUE(thread) << thread.error();
  const auto ended = thread->join();
  ASSERT_TRUE(ended) << ended.error();
  EXPECT_TRUE(*ended);
  EXPECT_EQ(name, "a thread name l");
  // The size seen from inside the thread may be larger than asked for, so 3 MiB is checked as a
  // range that stops short of 4 MiB.
  EXPECT_GE(stack, 3u * 1024 * 1024);
  EXPECT_LT(stack, 4u * 1024 * 1024);
  EXPECT_TRUE(other_thread);
}

TEST(OsThread, AnEscapingExceptionIsTheThreadsFailure) {
  ::testing::internal::CaptureStderr();
  auto thread = OsThread::spawn({"worker", 1024 * 1024}, [] { throw std::runtime_error("boom"); });
  ASSERT_TRUE(thread);
  const auto ended = thread->join();
  const std::string report = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(ended);
  EXPECT_FALSE(*ended);
  EXPECT_EQ(report, "thread 'worker' failed: boom\n");
}

TEST(OsThread, AStackBeyondTheAddressSpaceGivesTheSystemsError) {
  bool ran = false;
  // 1 << 50 bytes is 1 PiB, so spawn must fail and return the system's error text in the "(os
  // error N)" form.
  auto thread = OsThread::spawn({"huge", std::size_t{1} << 50}, [&] { ran = true; });
  ASSERT_FALSE(thread);
  EXPECT_THAT(thread.error(), ::testing::MatchesRegex(".+ \\(os error [0-9]+\\)"));
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace platform
