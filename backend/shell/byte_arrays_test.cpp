#include "shell/byte_arrays.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

TEST(JoinByteArrays, PutsEachArrayInPlaceOfItsMark) {
  struct Case {
    std::string args;
    std::vector<std::string> arrays;
    std::string joined;
  };
  const Case cases[] = {
      {R"({"a":1})", {}, R"({"a":1})"},
      {R"({"imageBytes":"\u0000shell-bytes:0","image_bytes":"\u0000shell-bytes:0","t":"x"})",
       {std::string("\x00\x01\x7F", 3)},
       R"({"imageBytes":[0,1,127],"image_bytes":[0,1,127],"t":"x"})"},
      {R"(["\u0000shell-bytes:1","\u0000shell-bytes:0"])", {"\xC2\x80\xC3\xBF", "A"}, "[[65],[128,255]]"},
      {R"({"empty":"\u0000shell-bytes:0"})", {""}, R"({"empty":[]})"},
      // Text that only looks like a mark inside a longer string stays.
      {R"({"s":"x\u0000shell-bytes:0"})", {"A"}, R"({"s":"x\u0000shell-bytes:0"})"},
  };
  for (const Case& c : cases) {
    const auto joined = join_byte_arrays(c.args, c.arrays);
    ASSERT_TRUE(joined) << c.args << ": " << joined.error();
    EXPECT_EQ(*joined, c.joined);
  }
}

TEST(JoinByteArrays, RefusesMarksAndStringsThatAreNoBytes) {
  struct Case {
    std::string args;
    std::vector<std::string> arrays;
  };
  const Case cases[] = {
      {R"({"a":"\u0000shell-bytes:1"})", {"A"}},           // no such string
      {R"({"a":"\u0000shell-bytes:x"})", {"A"}},           // no number
      {R"({"a":"\u0000shell-bytes:0)", {"A"}},             // cut off
      {R"({"a":"\u0000shell-bytes:0"})", {"\xC4\x80"}},    // U+0100
      {R"({"a":"\u0000shell-bytes:0"})", {"\xE3\x81\x82"}},  // あ
      {R"({"a":"\u0000shell-bytes:0"})", {"\xC3"}},        // cut sequence
  };
  for (const Case& c : cases) EXPECT_FALSE(join_byte_arrays(c.args, c.arrays)) << c.args;
}

}  // namespace
}  // namespace shell
