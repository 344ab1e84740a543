#pragma once
// The page's bridge sends each large array of bytes among the top-level
// arguments apart from their JSON text, as a string of one character (U+0000
// to U+00FF) per byte, and leaves a mark in its place: "\u0000shell-bytes:<n>"
// for the n-th string. A JSON text of numbers is several times longer: it
// crosses from the page slowly and costs far more to check and decode.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace shell {

// n when the member's JSON text is exactly the mark of the n-th string.
std::optional<std::size_t> byte_string_mark(std::string_view member_json);

// The bytes of a string sent apart, given as UTF-8; fails on a character
// beyond U+00FF.
base::Result<std::vector<std::uint8_t>> bytes_of(std::string_view utf8);

// The same string as the JSON text of its array of numbers, "[1,2,3]".
base::Result<std::string> array_text_of(std::string_view utf8);

}  // namespace shell
