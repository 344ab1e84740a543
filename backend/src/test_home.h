#pragma once
// For tests: a fresh home folder per test, with the XDG variables pointing
// into it and the working folder inside it. The Documents folder is named in
// user-dirs.dirs but not made: the code under test makes what it needs.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace tool::testing {

namespace fs = std::filesystem;

class TestHome : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    home_ = fs::temp_directory_path() /
            ("home-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
    fs::remove_all(home_);
    fs::create_directories(home_ / ".config");
    std::ofstream(home_ / ".config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n";
    setenv("HOME", home_.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    previous_dir_ = fs::current_path();
    fs::create_directories(work_dir());
    fs::current_path(work_dir());
  }

  void TearDown() override {
    fs::current_path(previous_dir_);
    fs::remove_all(home_);
  }

  fs::path documents() const { return home_ / "Documents"; }
  fs::path output_folder() const { return documents() / "MirelvaLineTool"; }
  fs::path work_dir() const { return home_ / "work"; }

  static std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  static bool is_empty_folder(const fs::path& folder) { return fs::is_empty(folder); }

  fs::path home_, previous_dir_;
};

}  // namespace tool::testing
