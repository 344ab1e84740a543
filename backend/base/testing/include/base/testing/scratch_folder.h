#pragma once
// For tests: a fresh folder of their own, made the working folder while the
// test runs and removed after it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace base::testing {

class ScratchFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The number keeps apart two runs of one test at the same time (two builds).
    folder_ = fs::temp_directory_path() / ("scratch-" + std::to_string(std::random_device()()) + "-" +
                                           info->test_suite_name() + "-" + info->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    previous_dir_ = fs::current_path();
    fs::current_path(folder_);
  }

  void TearDown() override {
    std::filesystem::current_path(previous_dir_);
    std::filesystem::remove_all(folder_);
  }

  static std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  std::filesystem::path folder_, previous_dir_;
};

}  // namespace base::testing
