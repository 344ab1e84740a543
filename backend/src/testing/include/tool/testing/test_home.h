#pragma once
// For tests: a fresh home folder per test, with the XDG variables pointing
// into it and the working folder inside it. The Documents folder is named in
// user-dirs.dirs but not made: the code under test makes what it needs.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "base/testing/scratch_folder.h"
#include "shell/command_call.h"
#include "shell/xdg/xdg_paths.h"

namespace tool::testing {

namespace fs = std::filesystem;

class TestHome : public base::testing::ScratchFolder {
 protected:
  void SetUp() override {
    ScratchFolder::SetUp();
    make_home(folder_);
  }

  // Makes `home` the home folder, as each test starts with its own.
  void make_home(const fs::path& home) {
    home_ = home;
    fs::create_directories(home_ / ".config");
    std::ofstream(home_ / ".config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n";
    setenv("HOME", home_.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_STATE_HOME");
    fs::create_directories(work_dir());
    fs::current_path(work_dir());
  }

  // The system's path service, which looks into this home.
  static std::shared_ptr<shell::PathService> path_service() { return shell::xdg_path_service(); }

  // What the system may name instead: the home folder with a trailing
  // slash, no Documents folder of its own, no home folder at all.
  void name_home_with_trailing_slash() const { setenv("HOME", (home_.string() + "/").c_str(), 1); }
  void name_no_documents_folder() const { fs::remove(home_ / ".config" / "user-dirs.dirs"); }
  static void name_no_home() { unsetenv("HOME"); }

  fs::path documents() const { return home_ / "Documents"; }
  fs::path output_folder() const { return documents() / "MirelvaLineTool"; }
  fs::path work_dir() const { return home_ / "work"; }
  // The tool's own folder under the state folder.
  fs::path state_folder() const { return home_ / ".local" / "state" / "MirelvaLineTool"; }

  static bool is_empty_folder(const fs::path& folder) { return fs::is_empty(folder); }

  fs::path home_;
};

}  // namespace tool::testing
