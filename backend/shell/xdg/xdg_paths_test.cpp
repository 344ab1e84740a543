/*
 * Tests the XDG folder lookups, each test with a fresh temporary home. XDG_DOCUMENTS_DIR is read
 * from user-dirs.dirs through quoting, escapes, $HOME and trailing slashes, and the home folder is
 * the fallback. The tests also cover failure without a usable HOME, an absolute XDG_CONFIG_HOME,
 * the data and state folders, and the service reading afresh on each call.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include <unistd.h>

#include "shell/xdg/xdg_paths.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own home folder and a clean XDG environment.
class XdgPaths : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep the folders of separate runs and tests apart. A folder
    // left over from an earlier run is removed first.
    home_ = fs::temp_directory_path() / ("xdg-test-" + std::to_string(::getpid()) + "-" +
                                         testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(home_);
    fs::create_directories(home_ / ".config");
    setenv("HOME", home_.c_str(), 1);
    // Clears variables that could otherwise redirect the lookups. BaseFolders unsets
    // XDG_STATE_HOME itself before using it.
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
  }
  void TearDown() override { fs::remove_all(home_); }

  void write_user_dirs(const fs::path& dir, const std::string& text) {
    fs::create_directories(dir);
    std::ofstream(dir / "user-dirs.dirs") << text;
  }

  // Folds an error into the string, so a case can expect "error: unknown path" in the same
  // comparison.
  std::string documents() {
    auto dir = shell::xdg_documents_dir();
    return dir ? dir->string() : "error: " + dir.error();
  }

  fs::path home_;
};

TEST_F(XdgPaths, DocumentsFromUserDirsFile) {
  struct Case {
    std::string file, expected;
  } cases[] = {
      {"XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n", home_.string() + "/Documents"},
      {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n  XDG_DOCUMENTS_DIR=\"/srv/docs\"  \n", "/srv/docs"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/文書 \\\"x\\\"\"\n", home_.string() + "/文書 \"x\""},
      {"XDG_DOCUMENTS_DIR=\"/first\"\nXDG_DOCUMENTS_DIR=\"/second\"\n", "/second"},
      {"XDG_DOCUMENTS_DIR=\"/srv/docs//\"\n", "/srv/docs"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/\"\n", home_.string()},
      // No usable entry: the home folder, as xdg-user-dir answers.
      {"XDG_DOCUMENTS_DIR=\"relative/docs\"\n", home_.string()},
      {"XDG_DOCUMENTS_DIR=\"$HOMEDIR/x\"\n", home_.string()},
      {"XDG_DOCUMENTS_DIR=/unquoted\n", home_.string()},
      {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", home_.string()},
      {"", home_.string()},
  };
  for (const auto& c : cases) {
    // Each case overwrites the same file, so no case sees another's entries.
    write_user_dirs(home_ / ".config", c.file);
    EXPECT_EQ(documents(), c.expected) << c.file;
  }
}

TEST_F(XdgPaths, NoUserDirsFileGivesTheHomeFolder) {
  EXPECT_EQ(documents(), home_.string());
}

// With HOME "/" the home text is "", so "$HOME/Documents" becomes "/Documents", and "$HOME" alone
// gives "", which is answered as "/".
TEST_F(XdgPaths, HomeEndingInSlashGivesNoDoubleSlash) {
  // The config folder is named apart so that HOME can be the root.
  setenv("XDG_CONFIG_HOME", (home_ / ".config").c_str(), 1);
  struct Case {
    std::string home, file, expected;
  } cases[] = {
      {home_.string() + "/", "", home_.string()},
      {home_.string() + "//", "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n", home_.string() + "/Documents"},
      {"/", "", "/"},
      {"/", "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n", "/Documents"},
      {"/", "XDG_DOCUMENTS_DIR=\"$HOME\"\n", "/"},
  };
  for (const auto& c : cases) {
    setenv("HOME", c.home.c_str(), 1);
    write_user_dirs(home_ / ".config", c.file);
    EXPECT_EQ(documents(), c.expected) << c.home << " " << c.file;
  }
  setenv("HOME", (home_.string() + "/").c_str(), 1);
  // A HOME with a trailing slash still gives a single slash before ".local".
  EXPECT_EQ(shell::xdg_local_data_dir()->string(), home_.string() + "/.local/share");
}

TEST_F(XdgPaths, NoHomeFolderIsUnknown) {
  write_user_dirs(home_ / ".config", "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
  // Unset, empty and relative HOME all count as no home, since only a value starting with '/' is
  // used.
  for (const char* home : {static_cast<const char*>(nullptr), "", "relative/home"}) {
    if (home) {
      setenv("HOME", home, 1);
    } else {
      unsetenv("HOME");
    }
    EXPECT_EQ(documents(), "error: unknown path") << (home ? home : "unset");
    EXPECT_EQ(shell::xdg_local_data_dir().error(), "unknown path");
  }
  // A named config folder is still read; only an entry needing $HOME fails.
  setenv("XDG_CONFIG_HOME", (home_ / ".config").c_str(), 1);
  // The file still names "$HOME/Documents", which cannot be expanded, and the fallback to the home
  // folder fails as well.
  EXPECT_EQ(documents(), "error: unknown path");
  write_user_dirs(home_ / ".config", "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n");
  // An absolute entry needs no home folder, so it is answered even while HOME is relative.
  EXPECT_EQ(documents(), "/srv/docs");
}

TEST_F(XdgPaths, ConfigHomeOverridesDefault) {
  write_user_dirs(home_ / ".config", "XDG_DOCUMENTS_DIR=\"/default\"\n");
  write_user_dirs(home_ / "conf", "XDG_DOCUMENTS_DIR=\"/chosen\"\n");
  setenv("XDG_CONFIG_HOME", (home_ / "conf").c_str(), 1);
  EXPECT_EQ(documents(), "/chosen");
  // A relative value counts as unset, so the file under the home folder's ".config" is read
  // instead.
  setenv("XDG_CONFIG_HOME", "conf", 1);  // relative: ignored
  EXPECT_EQ(documents(), "/default");
}

// The base folders: the variable when it names an absolute path, else their place in the home folder.
TEST_F(XdgPaths, BaseFolders) {
  struct Case {
    const char* variable;
    // Both lookups share one signature, so one loop body checks the data folder and the state
    // folder.
    base::Result<std::filesystem::path> (*lookup)();
    const char* in_home;
  };
  for (const Case& c : {Case{"XDG_DATA_HOME", shell::xdg_local_data_dir, "/.local/share"},
                        Case{"XDG_STATE_HOME", shell::xdg_state_dir, "/.local/state"}}) {
    unsetenv(c.variable);
    EXPECT_EQ(c.lookup()->string(), home_.string() + c.in_home) << c.variable;
    setenv(c.variable, "/data/home", 1);
    EXPECT_EQ(c.lookup()->string(), "/data/home") << c.variable;
    setenv(c.variable, "data", 1);  // relative: ignored
    EXPECT_EQ(c.lookup()->string(), home_.string() + c.in_home) << c.variable;
    unsetenv(c.variable);
    // With both the variable and HOME gone, the lookup has nothing to build on and fails. HOME is
    // restored for the next case.
    unsetenv("HOME");
    EXPECT_EQ(c.lookup().error(), "unknown path") << c.variable;
    setenv("HOME", home_.c_str(), 1);
  }
}

TEST_F(XdgPaths, ServiceLooksUpOnEveryCall) {
  const auto service = shell::xdg_path_service();
  EXPECT_EQ(service->documents_dir()->string(), home_.string());
  // The file is written after the service was made, and the next call still sees it.
  write_user_dirs(home_ / ".config", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
  EXPECT_EQ(service->documents_dir()->string(), home_.string() + "/Docs");
}

}  // namespace
