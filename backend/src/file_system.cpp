/*
 * Wraps the platform file calls in base::Status. answer turns a platform failure into either the
 * not-regular-file refusal naming the path or the system's text for its error number. write_file
 * first refuses a path holding U+0000, so such a path never reaches the system.
 */
#include "file_system.h"

#include "base/os_error.h"
#include "platform/files.h"

namespace tool {

namespace fs = std::filesystem;

namespace {

base::Status answer(const std::optional<platform::FileFailure>& failed, const fs::path& path) {
  if (!failed) return base::ok_status();
  if (failed->kind == platform::FileFailure::Kind::not_regular_file) return base::error(not_regular_file_text(path));
  return base::error(base::os_error_text(failed->error_number));
}

}  // namespace

base::Status create_folders(const fs::path& folder) { return answer(platform::create_folders(folder), folder); }

base::Status refuse_nul_in_name(std::string_view name) {
  if (name.find('\0') == std::string_view::npos) return base::ok_status();
  return base::error("file name contained an unexpected NUL byte");
}

base::Status write_file(const fs::path& path, std::string_view contents) {
  // Checks the native path bytes, which are exactly what the system would receive.
  if (auto checked = refuse_nul_in_name(path.native()); !checked) return checked;
  return answer(platform::write_file(path, contents), path);
}

std::string not_regular_file_text(const fs::path& path) {
  return "書き込み先が通常のファイルではありません（パイプ・装置などには書き込めません）: " + platform::path_to_text(path);
}

}  // namespace tool
