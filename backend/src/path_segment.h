#pragma once

#include <string>
#include <string_view>

namespace tool {

// The text as one URL path segment: every UTF-8 byte but A-Z a-z 0-9 - . _ ~
// becomes %XX with capital hex digits, so "/" and "?" cannot split the path.
// A text of just "." or ".." has its dots encoded too: as they stand they are
// dot segments, which URL resolution removes along with the one before.
std::string path_segment(std::string_view text);

}  // namespace tool
