#pragma once
// Small text helpers shared by the HTTPS client, the page origin and the file
// commands.

#include <string>
#include <string_view>

namespace base {

// Bytes decoded as UTF-8 the way browsers do: each maximal invalid
// subsequence becomes one U+FFFD, everything valid passes unchanged.
std::string utf8_lossy(std::string_view bytes);

// Percent-escapes decoded; a "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text);

// Equal, or a prefix, when ASCII letters are compared without their case;
// other bytes compare as they are (no locale is consulted).
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);
bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view prefix);

}  // namespace base
