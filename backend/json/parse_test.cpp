/*
 * Runs table-driven cases through json::parse and compares each outcome as one string: either the
 * value written back by json::write, or "error: " followed by the positioned message. Every case
 * also goes through json::ArgumentObject::parse, which must match json::parse exactly, on success
 * or on the error text. That keeps the reader's checking and building modes in step. The generated
 * tests are labelled by case name rather than by input text, because many inputs hold control or
 * non-ASCII bytes.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "json/json.h"

namespace {

// One row of the table: a name for the test listing, the input bytes and the expected outcome
// string.
struct ParseCase {
  const char* name;
  std::string text;
  std::string expected;  // the value written again, or the error text
};

// Writing the parsed value back gives a canonical form to compare: keys sorted, no spaces and
// whole floats without a fraction. So " [ 1 , 2 ]" compares as "[1,2]".
std::string outcome(std::string_view text) {
  auto value = json::parse(text);
  return value ? json::write(*value) : "error: " + value.error();
}

// Reduces any Result to "ok" or its error text, so results holding different value types can be
// compared. Only the error text has to match between the two parsers, not the value.
template <class T>
std::string error_or_ok(const base::Result<T>& result) {
  return result ? "ok" : "error: " + result.error();
}

// Named in test listings by the case's name, not its bytes.
void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.name; }

class ParseTest : public testing::TestWithParam<ParseCase> {};

// The argument check only skips over values; it must fail where and as the
// full parse fails.
TEST_P(ParseTest, ParseAndArgumentCheckGiveValueOrTheSamePositionedError) {
  const std::string& text = GetParam().text;
  EXPECT_EQ(outcome(text), GetParam().expected);
  EXPECT_EQ(error_or_ok(json::ArgumentObject::parse(text)), error_or_ok(json::parse(text)));
}

// nested(2) is "[[]]": levels arrays, each inside the one before, with the innermost empty.
std::string nested(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

INSTANTIATE_TEST_SUITE_P(
    Reader, ParseTest,
    testing::Values(
        ParseCase{"Empty", "", "error: EOF while parsing a value at line 1 column 0"},
        ParseCase{"OnlySpace", " \n ", "error: EOF while parsing a value at line 2 column 1"},
        ParseCase{"SpaceAround", " \t\r\n[ 1 , 2 ]\n", "[1,2]"},
        ParseCase{"TrailingValue", "1 2", "error: trailing characters at line 1 column 3"},
        ParseCase{"TrailingAfterObject", "{}x", "error: trailing characters at line 1 column 3"},
        ParseCase{"MissingArrayComma", "[1 2]", "error: expected `,` or `]` at line 1 column 4"},
        ParseCase{"MissingObjectComma", R"({"a":1 "b":2})", "error: expected `,` or `}` at line 1 column 8"},
        ParseCase{"MissingColon", R"({"a" 1})", "error: expected `:` at line 1 column 6"},
        ParseCase{"ArrayTrailingComma", "[1,]", "error: trailing comma at line 1 column 4"},
        ParseCase{"ObjectTrailingComma", R"({"a":1,})", "error: trailing comma at line 1 column 8"},
        ParseCase{"KeyNotString", "{1:2}", "error: key must be a string at line 1 column 2"},
        ParseCase{"OpenArray", "[", "error: EOF while parsing a list at line 1 column 1"},
        ParseCase{"ArrayAfterComma", "[1,", "error: EOF while parsing a value at line 1 column 3"},
        ParseCase{"OpenObject", "{", "error: EOF while parsing an object at line 1 column 1"},
        ParseCase{"ObjectAfterValue", R"({"a":1)", "error: EOF while parsing an object at line 1 column 6"},
        ParseCase{"OpenString", "\"abc", "error: EOF while parsing a string at line 1 column 4"},
        ParseCase{"NoValue", "x", "error: expected value at line 1 column 1"},
        ParseCase{"CutLiteral", "tru", "error: EOF while parsing a value at line 1 column 3"},
        ParseCase{"WrongLiteral", "trux", "error: expected ident at line 1 column 4"},
        ParseCase{"BadEscape", R"("a\x")", "error: invalid escape at line 1 column 4"},
        ParseCase{"ControlInString", "\"a\tb\"",
                  "error: control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        ParseCase{"BadUtf8", "\"\xff\"", "error: invalid unicode code point at line 1 column 2"},
        ParseCase{"EncodedSurrogate", "\"\xed\xa0\x80\"", "error: invalid unicode code point at line 1 column 3"},
        ParseCase{"LoneTrailingSurrogate", R"("\udc00")",
                  "error: lone leading surrogate in hex escape at line 1 column 7"},
        ParseCase{"LeadingZero", "01", "error: invalid number at line 1 column 2"},
        ParseCase{"CutFraction", "1.", "error: EOF while parsing a value at line 1 column 2"},
        ParseCase{"BadFraction", "1.x", "error: invalid number at line 1 column 3"},
        ParseCase{"OnlyMinus", "-", "error: EOF while parsing a value at line 1 column 1"},
        ParseCase{"HugeNumber", "[1e400]", "error: number out of range at line 1 column 6"},
        ParseCase{"HugeMember", R"({"x":1e400})", "error: number out of range at line 1 column 10"},
        ParseCase{"HugeNegativeMemberOnLaterLine", "{\"a\":\"ok\",\n \"x\":-1.5E+400}",
                  "error: number out of range at line 2 column 14"},
        ParseCase{"HugeWithoutExponent", "[" + std::string(309, '9') + "]",
                  "error: number out of range at line 1 column 310"},
        ParseCase{"PositionOnLaterLine", "[\n1,\n  x]", "error: expected value at line 3 column 3"},
        ParseCase{"Depth127", nested(127), nested(127)},
        ParseCase{"Depth128", nested(128), "error: recursion limit exceeded at line 1 column 128"},
        ParseCase{"Depth128WithObjects", R"({"a":)" + nested(127) + "}",
                  "error: recursion limit exceeded at line 1 column 132"},
        ParseCase{"KeysSorted", R"({"b":1,"a":[true,false,null],"B":"x"})", R"({"B":"x","a":[true,false,null],"b":1})"},
        ParseCase{"DuplicateKeyLastWins", R"({"a":1,"a":2})", R"({"a":2})"},
        ParseCase{"Integers", "[0,-5,18446744073709551615,-9223372036854775808]",
                  "[0,-5,18446744073709551615,-9223372036854775808]"},
        ParseCase{"BeyondU64", "18446744073709551616", "18446744073709551616"},
        ParseCase{"Floats", "[1.5,2500.0,1e2,-2.5E-1,1e-400]", "[1.5,2500,100,-0.25,0]"},
        ParseCase{"Escapes", R"("\"\\\/\b\f\n\r\t\u0041\u00e9\u65e5\ud83d\ude00")",
                  "\"\\\"\\\\/\\b\\f\\n\\r\\tA\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80\""},
        ParseCase{"NulEscape", R"("a\u0000b")", R"("a\u0000b")"},
        ParseCase{"PlainUtf8", "\"ミレルヴァ\"", "\"ミレルヴァ\""}),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

}  // namespace
