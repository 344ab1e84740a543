#pragma once
// The file-system operations of the file commands. Failures carry the
// system's own text: its message, " (os error ", the number and ")"; only
// the refusals below have texts of their own.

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

// Gives the file at `path` exactly `contents`, creating it when it is not
// there; no folder is created. The bytes go into a new file beside it that
// replaces it only once all of them are written and flushed: a failed write
// leaves the previous file as it was and no new file behind. A symbolic link
// is followed and stays; an existing file keeps its owner and permission
// bits, and a file that may not be written is not replaced. In a folder in
// which no new file can be made, an existing file is rewritten in place.
// Refused before anything is touched: a path holding U+0000, and a name at
// which a pipe, device or other non-regular file stands
// (`not_regular_file_text`), which is never opened.
base::Status write_file(const std::filesystem::path& path, std::string_view contents);

// The refusal of a path at which no regular file stands.
std::string not_regular_file_text(const std::filesystem::path& path);

// The path as text for the page; bytes that are no valid UTF-8 become U+FFFD.
std::string path_to_text(const std::filesystem::path& path);

}  // namespace tool
