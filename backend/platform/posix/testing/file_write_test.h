#pragma once
// For tests of the file writes: a scratch folder of their own and what they
// look at after a write.

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/os_error.h"
#include "base/testing/scratch_folder.h"
#include "platform/files.h"

namespace platform::testing {

class FileWriteTest : public base::testing::ScratchFolder {
 protected:
  // "ok", the refusal of a name at which no regular file stands, or the
  // system's error.
  static std::string write(const std::filesystem::path& path, std::string_view contents) {
    const auto failed = write_file(path, contents);
    if (!failed) return "ok";
    if (failed->kind == FileFailure::Kind::not_regular_file) return "not a regular file";
    return base::os_error_text(failed->error_number);
  }

  // Every name in the folder, hidden ones included: a temporary file left
  // behind shows here.
  static std::string names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    std::string listed;
    for (const auto& name : names) listed += (listed.empty() ? "" : " ") + name;
    return listed;
  }

  // The answer of the write, then what the file holds after it (a long
  // content only by its size).
  static std::string write_then_read(const std::filesystem::path& path, std::string_view contents) {
    const std::string answer = write(path, contents);
    const std::string held = read_file(path);
    return answer + " " + (held.size() <= 20 ? held : std::to_string(held.size()) + " bytes");
  }
};

}  // namespace platform::testing
