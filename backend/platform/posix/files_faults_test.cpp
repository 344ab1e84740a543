// The file writes' answers to failing system calls, made to fail through the
// stand-in for the system's file calls; no root or mounts needed.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "testing/file_call_faults.h"
#include "testing/file_write_test.h"

namespace {

namespace fs = std::filesystem;
using platform::testing::FileCall;
using platform::testing::FileCallFault;

class WriteFileFaults : public platform::testing::FileWriteTest {
 protected:
  static std::optional<ino_t> file_number(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return info.st_ino;
  }

  // Makes "ids.json" hold `previous`, or removes it for nullptr; gives its
  // file number.
  static std::optional<ino_t> start_with(const char* previous) {
    fs::remove("ids.json");
    if (previous) std::ofstream("ids.json") << previous;
    return file_number("ids.json");
  }

  // What became of "ids.json", which had the file number `before`.
  static std::string fate(std::optional<ino_t> before) {
    const std::optional<ino_t> after = file_number("ids.json");
    return !after ? "no file" : after == before ? "in place" : "replaced";
  }
};

// A rename that no file may take part in (EBUSY: a file mounted on the name;
// EXDEV: the name is on another file system) turns the write of an existing
// file into a rewrite in place, which reserves the space for a file that
// grows: where none can be reserved, growth is refused before the first byte
// changes, while shrinking needs none. Other failures of the rename are
// answered as they are. No temporary stays behind.
TEST_F(WriteFileFaults, RenameAndReservationFailuresAreAnswered) {
  const std::string grown = "new contents, longer than before";
  const struct {
    const char* what;
    const char* previous;  // nullptr: no file there yet
    int rename_error;
    int reserve_error;
    std::string contents;
    std::string outcome;
  } cases[] = {
      {"busy name, growing", "previous", EBUSY, 0, grown, "ok 32 bytes | in place"},
      {"other file system, growing", "previous", EXDEV, 0, grown, "ok 32 bytes | in place"},
      {"busy name, shrinking", "previous", EBUSY, 0, "new", "ok new | in place"},
      {"busy name, growing without reservable space", "previous", EBUSY, EOPNOTSUPP, grown,
       "Operation not supported (os error 95) previous | in place"},
      {"other file system, growing without reservable space", "previous", EXDEV, EOPNOTSUPP, grown,
       "Operation not supported (os error 95) previous | in place"},
      {"other file system, shrinking without reservable space", "previous", EXDEV, EOPNOTSUPP, "new",
       "ok new | in place"},
      {"no reservable space, replaced whole", "previous", 0, EOPNOTSUPP, grown, "ok 32 bytes | replaced"},
      {"busy name, no file yet", nullptr, EBUSY, 0, "new", "Device or resource busy (os error 16)  | no file"},
      {"other file system, no file yet", nullptr, EXDEV, 0, "new", "Invalid cross-device link (os error 18)  | no file"},
      {"failing rename", "previous", EIO, 0, "new", "Input/output error (os error 5) previous | in place"},
  };
  for (const auto& c : cases) {
    const std::optional<ino_t> before = start_with(c.previous);
    std::string outcome;
    {
      const FileCallFault rename(FileCall::rename_file, {c.rename_error});
      const FileCallFault reserve(FileCall::reserve_space, {c.reserve_error});
      outcome = write_then_read("ids.json", c.contents);
    }
    EXPECT_EQ(outcome + " | " + fate(before), c.outcome) << c.what;
    EXPECT_EQ(names_in(folder_), c.previous ? "ids.json" : "") << c.what;
  }
}

// The wait for the new file's lock is taken up again when a signal breaks it;
// a lock that fails otherwise fails the write, before the file has changed,
// and its temporary goes.
TEST_F(WriteFileFaults, LockIsRetriedWhenInterruptedAndItsFailureAnswered) {
  const struct {
    const char* what;
    const char* previous;  // nullptr: no file there yet
    std::vector<int> lock_answers;
    std::string outcome;
  } cases[] = {
      {"interrupted once", "previous", {EINTR, 0}, "ok new | replaced"},
      {"interrupted twice, then refused", "previous", {EINTR, EINTR, ENOLCK},
       "No locks available (os error 37) previous | in place"},
      {"refused, no file yet", nullptr, {ENOLCK}, "No locks available (os error 37)  | no file"},
      {"failing", "previous", {EIO}, "Input/output error (os error 5) previous | in place"},
  };
  for (const auto& c : cases) {
    const std::optional<ino_t> before = start_with(c.previous);
    std::string outcome;
    {
      const FileCallFault lock(FileCall::lock_exclusively, c.lock_answers);
      outcome = write_then_read("ids.json", "new");
    }
    EXPECT_EQ(outcome + " | " + fate(before), c.outcome) << c.what;
    EXPECT_EQ(names_in(folder_), c.previous ? "ids.json" : "") << c.what;
  }
}

}  // namespace
