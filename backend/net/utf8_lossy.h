#pragma once
// Decoding bytes as UTF-8 the way browsers do: each maximal invalid
// subsequence becomes one U+FFFD, everything valid passes unchanged.

#include <string>
#include <string_view>

namespace net {

std::string utf8_lossy(std::string_view bytes);

}  // namespace net
