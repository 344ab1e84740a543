/*
 * Checks json::write on its own: which bytes a string escapes, that keys sort by byte value at
 * every level, and how whole and fractional numbers print.
 */
#include <gtest/gtest.h>

#include "json/json.h"

namespace {

TEST(Write, EscapesOnlyWhatJsonRequires) {
  const std::string text = std::string("\"\\\b\t\n\f\r") + '\0' + "\x01\x1f\x7f/<日本>";
  EXPECT_EQ(json::write(json::Value(text)), R"("\"\\\b\t\n\f\r\u0000\u0001\u001f)"
                                            "\x7f/<日本>\"");
}

TEST(Write, KeysInByteOrderAtEveryDepth) {
  json::Value value = {{"size", {{"width", 2500}, {"height", 1686}}},
                       {"selected", false},
                       {"name", "メニュー"},
                       {"chatBarText", "開く"},
                       {"areas", json::Value::array({{{"bounds", {{"y", 0}, {"x", 0}}}, {"action", nullptr}}})},
                       {"Z", 1},
                       {"\xc3\xa9", 2},
                       {"", 3}};
  // Byte order puts the empty key first and "Z" before the lowercase keys. The two-byte UTF-8 key
  // sorts last, because its lead byte is above every ASCII byte.
  EXPECT_EQ(json::write(value),
            R"({"":3,"Z":1,"areas":[{"action":null,"bounds":{"x":0,"y":0}}],"chatBarText":"開く",)"
            R"("name":"メニュー","selected":false,"size":{"height":1686,"width":2500},"é":2})");
}

TEST(Write, WholeNumbersWithoutFraction) {
  json::Value value = {2500.0, -3, 0.5, 1e20, 1e21, 18446744073709551615ull, -1.25};
  EXPECT_EQ(json::write(value), "[2500,-3,0.5,100000000000000000000,1e+21,18446744073709551615,-1.25]");
}

}  // namespace
