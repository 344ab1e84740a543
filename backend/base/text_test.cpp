/*
 * Table-driven tests of the text helpers. They cover UTF-8 repair of stray, truncated, overlong,
 * surrogate and out-of-range sequences, percent decoding that keeps broken escapes, and case
 * folding limited to ASCII letters.
 */
#include "base/text.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf8Lossy, EachMaximalInvalidSubsequenceBecomesOneReplacement) {
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    std::string bytes, text;
  };
  // The replacement counts follow the lead_of ranges. C0 is no lead, so C0 AF is two strays. E0 80
  // 80 fails at its first continuation, leaving two strays behind it. F4 90 fails the same way and
  // gives four in all.
  const Case cases[] = {
      {"", ""},
      {"plain {\"a\":1}", "plain {\"a\":1}"},
      {"\xE3\x83\xA1\xF0\x9F\x98\x80", "\xE3\x83\xA1\xF0\x9F\x98\x80"},  // 3- and 4-byte forms
      {"a\x80z", "a" + r + "z"},                                       // stray continuation
      {"\xE3\x83z", r + "z"},                                          // truncated, one replacement
      {"\xE3\x83", r},                                                 // truncated at the end
      {"\xC0\xAF", r + r},                                             // overlong lead
      {"\xE0\x80\x80", r + r + r},                                     // overlong three bytes
      {"\xED\xA0\x80", r + r + r},                                     // surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},                             // past U+10FFFF
      {"\xF0\x9F\x98", r},                                             // truncated four bytes
      {"\xFF\xFE", r + r},
      {std::string("a\0b", 3), std::string("a\0b", 3)},                 // NUL is valid text
  };
  for (const Case& c : cases) {
    // PrintToString prints the bytes escaped, so a failing case stays readable.
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    EXPECT_EQ(base::utf8_lossy(c.bytes), c.text);
  }
}

TEST(PercentDecode, DecodesEscapesAndKeepsBrokenOnes) {
  struct Case {
    std::string in, out;
  };
  // '%zz%41' shows that a bad escape leaves the next two characters as plain text while the escape
  // after them still decodes.
  const Case cases[] = {
      {"", ""},
      {"/a%20b", "/a b"},
      {"%E3%83%9F", "\xE3\x83\x9F"},
      {"%2f%2F", "//"},
      {"100%", "100%"},
      {"%4", "%4"},
      {"%zz%41", "%zzA"},
      {"%%41", "%A"},
  };
  for (const Case& c : cases) EXPECT_EQ(base::percent_decode(c.in), c.out) << c.in;
}

TEST(AsciiCase, OnlyAsciiLettersFoldAndLengthsMatter) {
  struct Case {
    std::string a, b;
    bool equal, prefix;
  };
  // Each row checks both functions with b as the prefix. FILE:/x starts with file: yet is not
  // equal to it, and 'file' is shorter than 'FILE:', so it passes neither.
  const Case cases[] = {
      {"Location:", "location:", true, true},
      {"%2E", "%2e", true, true},
      {"file", "FILE:", false, false},
      {"FILE:/x", "file:", false, true},
      {"\xC3\x89", "\xC3\xA9", false, false},  // É and é: no folding beyond ASCII
      {"[", "{", false, false},                // 0x5B and 0x7B differ by the case bit only
      {"", "", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    EXPECT_EQ(base::equals_ignoring_ascii_case(c.a, c.b), c.equal);
    EXPECT_EQ(base::starts_with_ignoring_ascii_case(c.a, c.b), c.prefix);
  }
}

}  // namespace
