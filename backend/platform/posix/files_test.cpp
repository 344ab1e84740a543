#include <gtest/gtest.h>
#include <grp.h>
#include <sched.h>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "testing/child_process.h"
#include "testing/file_write_test.h"

namespace {

namespace fs = std::filesystem;
using platform::testing::in_child_process;

TEST(PathToText, InvalidUtf8BecomesReplacementCharacters) {
  EXPECT_EQ(platform::path_to_text("/home/u/文書/a.json"), "/home/u/文書/a.json");
  EXPECT_EQ(platform::path_to_text("/a\xff" "b\xe6\x97"), "/a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

class WriteFile : public platform::testing::FileWriteTest {
 protected:
  static mode_t permission_bits(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
  }
};

// Only in a child process: mounts made from here on are its own. Gives why
// not, or nothing.
std::string enter_private_mounts() {
  if (::unshare(CLONE_NEWNS) != 0) return std::string("cannot mount: unshare: ") + std::strerror(errno);
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return std::string("cannot mount: private mounts: ") + std::strerror(errno);
  }
  return "";
}

// Only in a child process: a small disk of its own at `folder`, in a private
// mount namespace. Gives why not, or nothing when mounted.
std::string mount_small_disk(const fs::path& folder) {
  fs::create_directories(folder);
  if (auto why = enter_private_mounts(); !why.empty()) return why;
  if (::mount("small", folder.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0) {
    return std::string("cannot mount: tmpfs: ") + std::strerror(errno);
  }
  return "";
}

// Only in a child process: a new 2 MiB ext4 file system without extents, so
// that none of its files can have space reserved, in the file `image`,
// mounted through a loop device at `folder` in a private mount namespace. No
// blocks are kept back for root. Gives why not, or nothing when mounted.
std::string mount_disk_without_reservations(const fs::path& image, const fs::path& folder) {
  fs::create_directories(folder);
  if (auto why = enter_private_mounts(); !why.empty()) return why;
  const std::string make = "mkfs.ext4 -q -F -m 0 -O ^extent,^64bit,^has_journal '" + image.string() + "' 2M";
  if (std::system((make + " >/dev/null 2>&1").c_str()) != 0) return "cannot mount: " + make + " failed";
  const std::string mount = "mount -o loop '" + image.string() + "' '" + folder.string() + "'";
  if (std::system((mount + " >/dev/null 2>&1").c_str()) != 0) return "cannot mount: " + mount + " failed";
  return "";
}

// Writes to `path` until the disk is full.
void fill_disk(const fs::path& path) {
  std::ofstream filler(path, std::ios::binary);
  const std::string block(64 * 1024, 'f');
  while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) filler.flush();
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

// As another user, in a folder that lets only root make files, on a full
// disk whose files cannot have space reserved: growing the file in place is
// refused before its first byte changes; shrinking it needs no new space.
TEST_F(WriteFile, InPlaceGrowthWithoutReservableSpaceIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting and becoming another user need root";
  fs::permissions(folder_, fs::perms(0755));
  const fs::path disk = folder_ / "disk";
  const std::string outcome = in_child_process([&] {
    if (auto why = mount_disk_without_reservations(folder_ / "disk.img", disk); !why.empty()) return why;
    const fs::path open = disk / "open.json";
    std::ofstream(open) << "previous";
    fs::permissions(open, fs::perms(0666));
    fill_disk(disk / "filler");
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
      return std::string("cannot become another user");
    }
    std::string seen = write_then_read(open, std::string(100 * 1024, 'x'));
    seen += " | " + write_then_read(open, "new");
    return seen + " | " + names_in(disk);
  });
  if (outcome.starts_with("cannot mount")) GTEST_SKIP() << outcome;
  EXPECT_EQ(outcome, "Operation not supported (os error 95) previous | ok new | filler lost+found open.json");
}

// A file mounted on the name (a bind mount of a single file) cannot be
// renamed over; it is rewritten in place, and the name stays mounted.
TEST_F(WriteFile, NameWithAFileMountedOnItIsRewrittenInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting needs root";
  const fs::path disk = folder_ / "small";
  const std::string outcome = in_child_process([&] {
    if (auto why = mount_small_disk(disk); !why.empty()) return why;
    const fs::path real = disk / "real.json", shown = disk / "shown" / "ids.json";
    std::ofstream(real) << "previous";
    fs::create_directory(disk / "shown");
    std::ofstream(shown).flush();
    if (::mount(real.c_str(), shown.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      return std::string("cannot mount: bind: ") + std::strerror(errno);
    }
    std::string seen = write_then_read(shown, "new contents, longer than before");
    seen += " | " + read_file(real);
    seen += " | " + write_then_read(shown, "short");
    return seen + " | " + names_in(disk / "shown") + " | " + names_in(disk);
  });
  if (outcome.starts_with("cannot mount")) GTEST_SKIP() << outcome;
  EXPECT_EQ(outcome, "ok 32 bytes | new contents, longer than before | ok short | ids.json | real.json shown");
}

// Only in a child process: from here on opening a file without a name is
// answered as by a file system that makes none.
std::string refuse_unnamed_files() {
  constexpr unsigned tmpfile_bit = O_TMPFILE & ~O_DIRECTORY;
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, tmpfile_bit, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
    return std::string("cannot filter: ") + std::strerror(errno);
  }
  return "";
}

// The names, the random part of temporary names shown as "*".
std::string masked(const std::string& names) {
  static const std::regex random_part("\\.[0-9a-f]{16}\\.tmp");
  return std::regex_replace(names, random_part, ".*.tmp");
}

// A write killed halfway (here by the file-size limit's signal, turned into
// SIGKILL) leaves the previous file; where the file system makes files
// without a name it leaves nothing else, and where it does not, the next
// write of the target removes what the dead one left.
TEST_F(WriteFile, WriteKilledHalfwayLeavesNothingAfterTheNextWrite) {
  const struct {
    const char* file_system;
    bool unnamed_files;
    std::string after_the_kill;
  } cases[] = {
      {"with unnamed files", true, "ids.json"},
      {"without unnamed files", false, ".ids.json.*.tmp ids.json"},
  };
  for (const auto& c : cases) {
    const std::string outcome = in_child_process([&] {
      if (!c.unnamed_files) {
        if (auto why = refuse_unnamed_files(); !why.empty()) return why;
      }
      std::string seen = write("ids.json", "previous");
      std::signal(SIGXFSZ, [](int) { ::kill(::getpid(), SIGKILL); });
      const rlimit limit{64 * 1024, 64 * 1024};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("cannot set the limit");
      return seen + " | not killed: " + write("ids.json", std::string(1024 * 1024, 'x'));
    });
    EXPECT_EQ(outcome, "killed by signal 9") << c.file_system;
    EXPECT_EQ(masked(names_in(folder_)), c.after_the_kill) << c.file_system;
    EXPECT_EQ(read_file("ids.json"), "previous") << c.file_system;
    EXPECT_EQ(write("ids.json", "next"), "ok") << c.file_system;
    EXPECT_EQ(names_in(folder_), "ids.json") << c.file_system;
  }
}

// Two writers of one target: each write's clean-up meets the other writer's
// fresh temporary, which must never pass for one that a dead write left. That
// holds from the temporary's first name on: its name from the start where
// the file system makes no files without a name, and the one it gets just
// before the rename where it does. No write fails, and the target always
// holds one writer's whole content.
TEST_F(WriteFile, TwoWritersKeepEachOthersTemporaries) {
  // Far more writes than a clean-up that takes a fresh temporary for an
  // abandoned one needs to show; a slow machine stops at the deadline.
  constexpr int writes_each = 1000;
  const struct {
    const char* file_system;
    bool unnamed_files;
  } cases[] = {
      {"with unnamed files", true},
      {"without unnamed files", false},
  };
  for (const auto& c : cases) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    const std::string outcome = in_child_process(
        [&] {
          if (!c.unnamed_files) {
            if (auto why = refuse_unnamed_files(); !why.empty()) return why;
          }
          const std::string contents[] = {std::string(1000, 'a'), std::string(2000, 'b')};
          std::atomic<bool> failed = false;
          std::string seen[2];
          const auto writer = [&](int which) {
            for (int done = 0; done < writes_each && !failed && std::chrono::steady_clock::now() < deadline; ++done) {
              const std::string answer = write("ids.json", contents[which]);
              const std::string held = read_file("ids.json");
              if (answer != "ok" || (held != contents[0] && held != contents[1])) {
                seen[which] = "write " + std::to_string(done) + ": " + answer + ", " + std::to_string(held.size()) +
                              " bytes held; ";
                failed = true;
              }
            }
          };
          // Filtered like this thread, which started them.
          std::thread first(writer, 0), second(writer, 1);
          first.join();
          second.join();
          return seen[0] + seen[1] + masked(names_in(folder_));
        },
        std::chrono::seconds(60));
    EXPECT_EQ(outcome, "ids.json") << c.file_system;
    fs::remove("ids.json");
  }
}

// Before it writes, a write removes the files that dead writes of the same
// target left under its exact temporary-name pattern, and nothing else.
TEST_F(WriteFile, OnlyAbandonedTemporariesOfTheTargetAreRemoved) {
  enum class Kind { file, held_file, pipe, link, folder };
  const struct {
    const char* name;
    Kind kind;
    bool kept;
  } cases[] = {
      {".ids.json.0123456789abcdef.tmp", Kind::file, false},
      {".ids.json.fedcba9876543210.tmp", Kind::held_file, true},
      {".ids.json.1111111111111111.tmp", Kind::pipe, true},
      {".ids.json.2222222222222222.tmp", Kind::link, true},
      {".ids.json.3333333333333333.tmp", Kind::folder, true},
      {".ids.json.0123456789ABCDEF.tmp", Kind::file, true},
      {".ids.json.0123456789abcde.tmp", Kind::file, true},
      {".ids.json.0123456789abcdef.tmp~", Kind::file, true},
      {"ids.json.0123456789abcdef.tmp", Kind::file, true},
      {".other.json.0123456789abcdef.tmp", Kind::file, true},
      {".1234567890.tmp", Kind::file, true},
  };
  std::vector<int> held;
  std::vector<std::string> expected = {"ids.json", "linked.json"};
  std::ofstream("linked.json") << "linked";
  for (const auto& c : cases) {
    switch (c.kind) {
      case Kind::file:
        std::ofstream(c.name) << "left";
        break;
      case Kind::held_file:
        std::ofstream(c.name) << "being written";
        held.push_back(::open(c.name, O_RDONLY | O_CLOEXEC));
        ASSERT_EQ(::flock(held.back(), LOCK_EX), 0);
        break;
      case Kind::pipe:
        ASSERT_EQ(::mkfifo(c.name, 0666), 0);
        break;
      case Kind::link:
        fs::create_symlink("linked.json", c.name);
        break;
      case Kind::folder:
        fs::create_directory(c.name);
        break;
    }
    if (c.kept) expected.push_back(c.name);
  }
  std::sort(expected.begin(), expected.end());
  std::string listed;
  for (const auto& name : expected) listed += (listed.empty() ? "" : " ") + name;

  EXPECT_EQ(write("ids.json", "new"), "ok");
  EXPECT_EQ(names_in(folder_), listed);
  EXPECT_EQ(read_file("linked.json"), "linked");
  for (const int fd : held) ::close(fd);
}

// Temporary names stay within the system's limit for one name (255 bytes),
// also beside a target whose name is that long.
TEST_F(WriteFile, NameAtTheLengthLimitIsWritten) {
  std::string longest;
  while (longest.size() < 249) longest += "文";
  longest += "a.json";
  for (const bool unnamed_files : {true, false}) {
    const std::string outcome = in_child_process([&] {
      if (!unnamed_files) {
        if (auto why = refuse_unnamed_files(); !why.empty()) return why;
      }
      const std::string answer = write(longest, "x");
      return answer + " " + names_in(folder_);
    });
    EXPECT_EQ(outcome, "ok " + longest) << unnamed_files;
    fs::remove(longest);
  }
}

}  // namespace
