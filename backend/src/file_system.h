#pragma once
// The file-system operations of the file commands. Failures carry the
// system's own text (base::os_error_text); only the refusals below have texts
// of their own.

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace tool {

// Creates the folder and every missing folder above it; a folder that is
// there already is no error.
base::Status create_folders(const std::filesystem::path& folder);

// Refuses a file name or path holding U+0000: the system would cut it there
// and write somewhere else.
base::Status refuse_nul_in_name(std::string_view name);

// Gives the file at `path` exactly `contents`, as platform::write_file does.
// Refused before anything is touched: a path holding U+0000, and a name at
// which a pipe, device or other non-regular file stands
// (`not_regular_file_text`), which is never opened.
base::Status write_file(const std::filesystem::path& path, std::string_view contents);

// The refusal of a path at which no regular file stands.
std::string not_regular_file_text(const std::filesystem::path& path);

}  // namespace tool
