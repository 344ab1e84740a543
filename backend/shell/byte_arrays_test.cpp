/*
 * Checks that a mark counts only as a whole, exact JSON string, and that byte strings read the
 * same as bytes and as array text, failing on characters that are not single bytes.
 */
#include "byte_arrays.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

TEST(ByteStringMark, TakesOnlyAWholeMark) {
  // Each text is a member's JSON text, and a mark must be one whole JSON string with exact case,
  // so a trailing 1x, a missing closing quote or a leading character all give no index.
  const std::pair<std::string_view, std::optional<std::size_t>> cases[] = {
      {R"("\u0000shell-bytes:0")", 0},
      {R"("\u0000shell-bytes:12")", 12},
      {R"("\u0000shell-bytes:")", std::nullopt},     // no number
      {R"("\u0000shell-bytes:x")", std::nullopt},    // no number
      {R"("\u0000shell-bytes:1x")", std::nullopt},   // more after it
      {R"("\u0000shell-bytes:0)", std::nullopt},     // cut off
      {R"("x\u0000shell-bytes:0")", std::nullopt},   // inside a longer string
      {R"("\u0000Shell-bytes:0")", std::nullopt},
      {R"(["\u0000shell-bytes:0"])", std::nullopt},  // only a member itself is a mark
  };
  for (const auto& [text, index] : cases) EXPECT_EQ(byte_string_mark(text), index) << text;
}

TEST(ByteStrings, ReadAsBytesOrAsTheirArrayText) {
  struct Case {
    std::string utf8;
    std::vector<std::uint8_t> bytes;
    std::string array_text;
  };
  const Case cases[] = {
      {"", {}, "[]"},
      {std::string("\x00\x01\x7F", 3), {0, 1, 127}, "[0,1,127]"},
      {"\xC2\x80\xC3\xBF" "A", {128, 255, 65}, "[128,255,65]"},
  };
  for (const Case& c : cases) {
    const auto bytes = bytes_of(c.utf8);
    ASSERT_TRUE(bytes) << c.array_text;
    EXPECT_EQ(*bytes, c.bytes);
    EXPECT_EQ(array_text_of(c.utf8).value(), c.array_text);
  }
}

TEST(ByteStrings, RefuseCharactersThatAreNoBytes) {
  for (const std::string_view utf8 : {"\xC4\x80" /* U+0100 */, "\xE3\x81\x82" /* あ */, "A\xC3" /* cut */}) {
    EXPECT_FALSE(bytes_of(utf8)) << utf8;
    EXPECT_FALSE(array_text_of(utf8)) << utf8;
  }
}

}  // namespace
}  // namespace shell
