#pragma once
// File URLs as a save dialog may answer them, turned into local paths.

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace tool {

// By the file-URL rules: scheme "file", no host or "localhost", an absolute
// path whose percent-escapes are decoded and whose "." and ".." segments are
// resolved. Anything else fails with "URL is not a valid path".
base::Result<std::filesystem::path> file_url_to_path(std::string_view url);

}  // namespace tool
