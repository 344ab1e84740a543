#include <gtest/gtest.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

#include "base/os_error.h"
#include "base/testing/scratch_folder.h"
#include "platform/files.h"
#include "testing/child_process.h"

namespace {

namespace fs = std::filesystem;
using platform::testing::in_child_process;

TEST(PathToText, InvalidUtf8BecomesReplacementCharacters) {
  EXPECT_EQ(platform::path_to_text("/home/u/文書/a.json"), "/home/u/文書/a.json");
  EXPECT_EQ(platform::path_to_text("/a\xff" "b\xe6\x97"), "/a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

class WriteFile : public base::testing::ScratchFolder {
 protected:
  // "ok", the refusal of a name at which no regular file stands, or the
  // system's error.
  static std::string write(const fs::path& path, std::string_view contents) {
    const auto failed = platform::write_file(path, contents);
    if (!failed) return "ok";
    if (failed->kind == platform::FileFailure::Kind::not_regular_file) return "not a regular file";
    return base::os_error_text(failed->error_number);
  }

  // Every name in the folder, hidden ones included: a temporary file left
  // behind shows here.
  static std::string names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string listed;
    for (const auto& name : names) listed += (listed.empty() ? "" : " ") + name;
    return listed;
  }

  // The answer of the write, then what the file holds after it (a long
  // content only by its size).
  static std::string write_then_read(const fs::path& path, std::string_view contents) {
    const std::string answer = write(path, contents);
    const std::string held = read_file(path);
    return answer + " " + (held.size() <= 20 ? held : std::to_string(held.size()) + " bytes");
  }

  static mode_t permission_bits(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
  }
};

// Only in a child process: a small disk of its own at `folder`, in a private
// mount namespace. Gives why not, or nothing when mounted.
std::string mount_small_disk(const fs::path& folder) {
  fs::create_directories(folder);
  if (::unshare(CLONE_NEWNS) != 0) return std::string("cannot mount: unshare: ") + std::strerror(errno);
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return std::string("cannot mount: private mounts: ") + std::strerror(errno);
  }
  if (::mount("small", folder.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0) {
    return std::string("cannot mount: tmpfs: ") + std::strerror(errno);
  }
  return "";
}

TEST_F(WriteFile, FullDiskKeepsThePreviousFileAndLeavesNothingBehind) {
  const fs::path disk = folder_ / "small";
  const std::string outcome = in_child_process([&] {
    if (auto why = mount_small_disk(disk); !why.empty()) return why;
    const std::string larger_than_the_disk(100 * 1024, 'x');
    std::string seen = write(disk / "ids.json", "previous");
    seen += " | " + write_then_read(disk / "ids.json", larger_than_the_disk);
    seen += " | " + write(disk / "new.json", larger_than_the_disk);
    return seen + " | " + names_in(disk);
  });
  if (outcome.starts_with("cannot mount")) GTEST_SKIP() << outcome;
  EXPECT_EQ(outcome,
            "ok | No space left on device (os error 28) previous | No space left on device (os error 28) | ids.json");
}

TEST_F(WriteFile, FileSizeLimitIsAnsweredAndKeepsThePreviousFile) {
  const fs::path file = folder_ / "ids.json";
  const std::string outcome = in_child_process([&] {
    const rlimit limit{16 * 1024, 16 * 1024};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("cannot set the limit");
    std::string seen = write(file, "previous");
    seen += " | " + write_then_read(file, std::string(32 * 1024, 'x'));
    return seen + " | " + names_in(folder_);
  });
  EXPECT_EQ(outcome, "ok | File too large (os error 27) previous | ids.json");
}

TEST_F(WriteFile, NonRegularFileIsRefusedWithoutOpeningIt) {
  ASSERT_EQ(::mkfifo("pipe", 0666), 0);
  fs::create_symlink("pipe", "link-to-pipe");
  fs::create_directory("folder");
  const struct {
    const char* path;
    std::string answer;
  } cases[] = {
      {"pipe", "not a regular file"},
      {"link-to-pipe", "not a regular file"},
      {"/dev/null", "not a regular file"},
      {"folder", "Is a directory (os error 21)"},
  };
  for (const auto& c : cases) {
    // In a child: opening a pipe for writing would wait for a reader.
    EXPECT_EQ(in_child_process([&] { return write(c.path, "x"); }, std::chrono::seconds(5)), c.answer) << c.path;
  }
  EXPECT_TRUE(fs::is_fifo("pipe"));
  EXPECT_TRUE(fs::is_symlink("link-to-pipe"));
}

// What a caller saw with a file rewritten in place stays so with the file
// replaced: the link, the owner, the permission bits, the umask.
TEST_F(WriteFile, ReplacingKeepsLinksOwnerAndPermissions) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file another owner needs root";
  std::ofstream("real.json") << "previous";
  fs::permissions("real.json", fs::perms(0640));
  ASSERT_EQ(::chown("real.json", 1234, 5678), 0);
  fs::create_directory("sub");
  fs::create_symlink("../real.json", "sub/up.json");
  fs::create_symlink("sub/made.json", "dangling.json");

  const mode_t previous_umask = ::umask(022);
  EXPECT_EQ(write("sub/up.json", "through the link"), "ok");
  EXPECT_EQ(write("dangling.json", "made"), "ok");
  EXPECT_EQ(write("fresh.json", "fresh"), "ok");
  ::umask(previous_umask);

  EXPECT_EQ(read_file("real.json"), "through the link");
  EXPECT_EQ(read_file("sub/made.json"), "made");
  EXPECT_TRUE(fs::is_symlink("sub/up.json"));
  EXPECT_TRUE(fs::is_symlink("dangling.json"));
  struct stat real {};
  ASSERT_EQ(::stat("real.json", &real), 0);
  EXPECT_EQ(real.st_uid, 1234u);
  EXPECT_EQ(real.st_gid, 5678u);
  EXPECT_EQ(permission_bits("real.json"), 0640u);
  EXPECT_EQ(permission_bits("fresh.json"), 0644u);
  EXPECT_EQ(names_in(folder_), "dangling.json fresh.json real.json sub");
  EXPECT_EQ(names_in("sub"), "made.json up.json");
}

// As another user, on a small disk whose folder lets only root make files:
// a file that anybody may write is rewritten in place, and a full disk or
// the file-size limit still leaves it as it was; a file that may not be
// written stays, though its folder would let a new file take its place.
TEST_F(WriteFile, FolderWithoutRightToMakeFilesRewritesInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting and becoming another user need root";
  fs::permissions(folder_, fs::perms(0755));
  const fs::path disk = folder_ / "small";
  const std::string outcome = in_child_process([&] {
    if (auto why = mount_small_disk(disk); !why.empty()) return why;
    const fs::path open = disk / "open.json", kept = disk / "free" / "kept.json";
    std::ofstream(open) << "previous";
    fs::permissions(open, fs::perms(0666));
    fs::create_directory(disk / "free");
    fs::permissions(disk / "free", fs::perms(0777));
    std::ofstream(kept) << "kept";
    fs::permissions(kept, fs::perms(0444));
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
      return std::string("cannot become another user");
    }
    std::string seen = write_then_read(open, std::string(100 * 1024, 'x'));
    const rlimit limit{4096, 4096};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("cannot set the limit");
    seen += " | " + write_then_read(open, std::string(8192, 'x'));
    seen += " | " + write_then_read(open, "new");
    seen += " | " + write(disk / "absent.json", "x");
    seen += " | " + write_then_read(kept, "x");
    return seen + " | " + names_in(disk) + " | " + names_in(disk / "free");
  });
  if (outcome.starts_with("cannot mount")) GTEST_SKIP() << outcome;
  EXPECT_EQ(outcome,
            "No space left on device (os error 28) previous | File too large (os error 27) previous | ok new | "
            "Permission denied (os error 13) | Permission denied (os error 13) kept | free open.json | kept.json");
}

}  // namespace
