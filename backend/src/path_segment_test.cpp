/*
 * Checks path_segment against pairs of input and expected segment, including multi-byte UTF-8 and
 * dot-only texts.
 */
#include "path_segment.h"

#include <gtest/gtest.h>

namespace {

TEST(PathSegment, KeepsOnlyUnreservedBytes) {
  const std::pair<std::string, std::string> cases[] = {
      {"richmenu-88c05ef6921ae53f8b58a25f3a65faf7", "richmenu-88c05ef6921ae53f8b58a25f3a65faf7"},
      {"AZaz09-._~", "AZaz09-._~"},
      {"a/b?c#d", "a%2Fb%3Fc%23d"},
      {"100% ok+", "100%25%20ok%2B"},
      {"メ", "%E3%83%A1"},
      {"", ""},
      {".", "%2E"},
      {"..", "%2E%2E"},
      {"...", "..."},
      {"a..", "a.."},
  };
  // The input is streamed into the failure message so a failing case names itself.
  for (const auto& [text, segment] : cases) EXPECT_EQ(tool::path_segment(text), segment) << text;
}

}  // namespace
