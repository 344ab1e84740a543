/*
 * Tests SharedJournal and LifeMark across real processes: forked writers append to one journal at
 * once, one process holds the lock while another appends, and killed children show when a life
 * mark is free. child_that_holds runs a body in a fork, waits on a pipe until that body has run,
 * and keeps the child paused until kill_and_reap sends SIGKILL and reaps it.
 */
#include "platform/shared_journal.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/testing/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using platform::LifeMark;
using platform::SharedJournal;

// A child process that runs `body` and then waits to be killed; gives its
// pid once `body` has run.
pid_t child_that_holds(const std::function<void()>& body) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t child = ::fork();
  // The child writes its byte only after body returns, so the parent's blocking read ends only
  // once the body's file or lock is in place.
  if (child == 0) {
    body();
    (void)::write(ready[1], "x", 1);
    // pause sleeps until a signal arrives, and the loop keeps the child, with whatever it holds,
    // alive until SIGKILL.
    for (;;) ::pause();
  }
  char got;
  (void)::read(ready[0], &got, 1);
  ::close(ready[0]);
  ::close(ready[1]);
  return child;
}

void kill_and_reap(pid_t child) {
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class SharedJournalFile : public base::testing::ScratchFolder {
 protected:
  fs::path path() const { return folder_ / "journal"; }
  std::string read_all() const {
    auto journal = SharedJournal::open(path());
    // Each call opens a new descriptor and reads under the lock; a failure comes back as "read
    // failed: " followed by the reason, so a failed comparison shows the cause.
    auto text = journal->with_lock([](const SharedJournal::Locked& held) { return held.read(); });
    return text ? *text : "read failed: " + text.error();
  }
};

TEST_F(SharedJournalFile, IsMadeOwnerOnlyAndKeepsEveryLineOfEveryWriter) {
  constexpr int writers = 6, lines_each = 40;
  std::vector<pid_t> children;
  for (int w = 0; w < writers; ++w) {
    const pid_t child = ::fork();
    if (child == 0) {
      auto journal = SharedJournal::open(path());
      for (int i = 0; journal && i < lines_each; ++i)
        if (!journal->append("writer " + std::to_string(w) + " line " + std::to_string(i) + std::string(300, '.'))) ::_exit(1);
      ::_exit(journal ? 0 : 2);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const auto lines = lines_of(read_all());
  std::set<std::string> distinct(lines.begin(), lines.end());
  // 6 writers × 40 lines = 240 lines. Every line being distinct shows that none was lost or
  // doubled, and every line starting with "writer " and ending in dots shows that no two appends
  // were interleaved.
  EXPECT_EQ(lines.size(), static_cast<std::size_t>(writers * lines_each));
  EXPECT_EQ(distinct.size(), lines.size());
  for (const auto& line : lines) EXPECT_TRUE(line.starts_with("writer ") && line.ends_with("...")) << line;
  EXPECT_EQ(fs::status(path()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(SharedJournalFile, ALineThatAnEndedWriterLeftUnfinishedStaysApart) {
  std::ofstream(path(), std::ios::binary) << "{\"whole\":1}\n{\"cut";
  auto journal = SharedJournal::open(path());
  ASSERT_TRUE(journal) << journal.error();
  ASSERT_TRUE(journal->append("{\"next\":2}"));
  // A line end is added after the cut record before the new line, so "{\"cut" and "{\"next\":2}"
  // stay on separate lines.
  EXPECT_EQ(read_all(), "{\"whole\":1}\n{\"cut\n{\"next\":2}\n");
}

TEST_F(SharedJournalFile, AnAppendWaitsWhileAnotherProcessHoldsTheLock) {
  int locked[2];
  ASSERT_EQ(::pipe(locked), 0);
  const pid_t holder = ::fork();
  if (holder == 0) {
    auto journal = SharedJournal::open(path());
    // The holder keeps the lock across both appends and the pause. The parent's plain append
    // starts after the pipe byte, so it must land after "holder second".
    auto done = journal->with_lock([&](const SharedJournal::Locked& held) {
      (void)held.append("holder first");
      (void)::write(locked[1], "x", 1);
      // Long enough for the other append to have landed, had it not waited.
      ::usleep(300'000);
      return held.append("holder second");
    });
    ::_exit(done ? 0 : 1);
  }
  char got;
  ASSERT_EQ(::read(locked[0], &got, 1), 1);
  auto journal = SharedJournal::open(path());
  ASSERT_TRUE(journal->append("other"));
  int status = 0;
  ::waitpid(holder, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(read_all(), "holder first\nholder second\nother\n");
}

TEST_F(SharedJournalFile, AFolderThatIsNotThereIsTheSystemsError) {
  auto journal = SharedJournal::open(folder_ / "missing" / "journal");
  ASSERT_FALSE(journal);
  EXPECT_EQ(journal.error(), "No such file or directory (os error 2)");
}

class LifeMarks : public base::testing::ScratchFolder {};

TEST_F(LifeMarks, AreHeldWhileTheirProcessRunsAndFreeOnceItIsKilled) {
  const fs::path mark = folder_ / "process.mark";
  const pid_t holder = child_that_holds([&] {
    // static keeps the LifeMark, and with it the descriptor and its lock, alive after the lambda
    // returns, while the child pauses.
    static auto held = LifeMark::hold(mark);
    if (!held) ::_exit(1);
  });
  EXPECT_TRUE(LifeMark::is_held(mark));
  EXPECT_FALSE(LifeMark::remove_if_free(mark));
  EXPECT_TRUE(fs::exists(mark));
  kill_and_reap(holder);
  EXPECT_FALSE(LifeMark::is_held(mark));
  EXPECT_TRUE(LifeMark::remove_if_free(mark));
  EXPECT_FALSE(fs::exists(mark));
  EXPECT_FALSE(LifeMark::is_held(mark)) << "a mark that is gone is no running process";
}

TEST_F(LifeMarks, AreNotHeldByAChildThatTheHolderStarts) {
  const fs::path mark = folder_ / "process.mark";
  const pid_t holder = child_that_holds([&] {
    static auto held = LifeMark::hold(mark);
    // A child started as the webview starts its processes: a new program that outlives the holder.
    if (::fork() == 0) {
      // Not on the test's output, which the test runner waits to see closed.
      for (int fd = 0; fd < 3; ++fd) ::dup2(::open("/dev/null", O_RDWR), fd);
      ::execl("/bin/sleep", "sleep", "5", nullptr);
      ::_exit(127);
    }
  });
  kill_and_reap(holder);
  // Until its exec the child still shares the holder's descriptors.
  bool held = true;
  // This allows up to 100 tries 20 ms apart, about 2 seconds, for the grandchild to exec and drop
  // the descriptor it inherited.
  for (int tries = 0; held && tries < 100; ++tries, ::usleep(20'000)) held = LifeMark::is_held(mark);
  EXPECT_FALSE(held);
}

TEST_F(LifeMarks, GivenUpWhenDropped) {
  const fs::path mark = folder_ / "process.mark";
  {
    auto held = LifeMark::hold(mark);
    ASSERT_TRUE(held) << held.error();
    // another descriptor in this process is another holder as far as flock goes
    EXPECT_TRUE(LifeMark::is_held(mark));
  }
  // Leaving the scope destroyed the LifeMark, which closed its descriptor and so released the
  // lock.
  EXPECT_FALSE(LifeMark::is_held(mark));
}

}  // namespace
