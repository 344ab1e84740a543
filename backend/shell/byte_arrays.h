#pragma once
// The page's bridge sends each large array of bytes in the arguments apart
// from their JSON text, as a string of one character (U+0000 to U+00FF) per
// byte, and leaves a mark in its place: "\u0000shell-bytes:<n>" for the n-th
// string. A JSON text of numbers is several times longer and crosses from the
// page to the native side slowly.

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace shell {

// The arguments' JSON text with every mark replaced by its array of numbers.
// `arrays` holds the strings as UTF-8. Fails on a mark with no string, or a
// string holding a character beyond U+00FF.
base::Result<std::string> join_byte_arrays(std::string_view args_json, const std::vector<std::string>& arrays);

}  // namespace shell
