#pragma once
// The file-system operations of the file commands. Failures carry the
// system's own text: its message, " (os error ", the number and ")".

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace tool {

std::string os_error_text(int error_number);

// Creates the folder and every missing folder above it; a folder that is
// there already is no error.
base::Status create_folders(const std::filesystem::path& folder);

// Refuses a file name or path holding U+0000: the system would cut it there
// and write somewhere else.
base::Status refuse_nul_in_name(std::string_view name);

// Creates or truncates the file and writes all of `contents`. No folder is
// created. A path holding U+0000 is refused before anything is touched.
base::Status write_file(const std::filesystem::path& path, std::string_view contents);

// The path as text for the page; bytes that are no valid UTF-8 become U+FFFD.
std::string path_to_text(const std::filesystem::path& path);

}  // namespace tool
