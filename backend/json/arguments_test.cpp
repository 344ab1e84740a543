/*
 * Tests argument objects and the member readers through the public json header: member lookup by
 * decoded key, whole-text checking with its exact error positions, and the wording of wrong-kind
 * errors for text and bytes. A last test decodes a one-megabyte upload and records the time of
 * checking plus decoding as a test property.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "json/json.h"

namespace {

json::ArgumentObject arguments(std::string text) {
  auto parsed = json::ArgumentObject::parse(std::move(text));
  EXPECT_TRUE(parsed.ok()) << parsed.error();
  return std::move(parsed).value();
}

TEST(ArgumentObject, GivesEachMemberAsItsJsonText) {
  // Spaces around values are not part of a member's text, and the second "token" replaces the
  // first.
  const auto args = arguments(R"( {"token":"t", "body" : {"b":[1, 2]} ,"n":null,"token":"last"} )");
  EXPECT_EQ(args.member("body"), R"({"b":[1, 2]})");
  EXPECT_EQ(args.member("n"), "null");
  EXPECT_EQ(args.member("token"), R"("last")");
  // Key lookup is exact, so a different case finds nothing.
  EXPECT_EQ(args.member("Token"), std::nullopt);
}

TEST(ArgumentObject, KeysAreDecoded) {
  EXPECT_EQ(arguments(R"({"\u0074oken":1})").member("token"), "1");
}

TEST(ArgumentObject, NonObjectPayloadHasNoMembers) {
  for (const char* text : {"null", "[1,2]", R"("token")"}) {
    EXPECT_EQ(arguments(text).member("token"), std::nullopt) << text;
  }
}

TEST(ArgumentObject, WholeTextIsChecked) {
  struct Case {
    std::string text, error;
  } cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {R"({"a":1} x)", "trailing characters at line 1 column 9"},
      {R"({"a":[1,2,]})", "trailing comma at line 1 column 11"},
      {R"({"skipped":"\x"})", "invalid escape at line 1 column 14"},
      {R"({"a":)" + std::string(127, '[') + std::string(127, ']') + "}",
       "recursion limit exceeded at line 1 column 132"},
  };
  for (const auto& c : cases) {
    auto parsed = json::ArgumentObject::parse(c.text);
    ASSERT_FALSE(parsed.ok()) << c.text;
    EXPECT_EQ(parsed.error(), c.error);
  }
}

// Folds a result into one string so a case's success value and its error text compare alike.
std::string outcome(base::Result<std::string> r) { return r ? "ok: " + *r : r.error(); }

TEST(ReadText, StringsUnchangedOtherKindsNamed) {
  struct Case {
    const char* json;
    std::string expected;
  } cases[] = {
      {R"(" a\u0000b ")", std::string("ok:  a") + '\0' + "b "},
      {R"("日本")", "ok: 日本"},
      {"5", "invalid type: integer `5`, expected a string"},
      {"-5", "invalid type: integer `-5`, expected a string"},
      {"1.5", "invalid type: floating point `1.5`, expected a string"},
      {"null", "invalid type: null, expected a string"},
      {"true", "invalid type: boolean `true`, expected a string"},
      {"[1]", "invalid type: sequence, expected a string"},
      {"{}", "invalid type: map, expected a string"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(json::read_text(c.json)), c.expected) << c.json;
}

TEST(ReadValue, AnyValueNullIncluded) {
  EXPECT_EQ(json::write(*json::read_value("null")), "null");
  // Writing sorts keys, so b and a come back as a then b.
  EXPECT_EQ(json::write(*json::read_value(R"({"b":1,"a":2})")), R"({"a":2,"b":1})");
}

std::string bytes_outcome(std::string_view json_text) {
  auto bytes = json::read_bytes(json_text);
  if (!bytes) return bytes.error();
  std::string out = "ok:";
  for (auto b : *bytes) out += " " + std::to_string(b);
  return out;
}

TEST(ReadBytes, IntegersFrom0To255Only) {
  struct Case {
    const char* json;
    const char* expected;
  } cases[] = {
      {"[0,1,255]", "ok: 0 1 255"},
      {"[ 7 ,\n8 ]", "ok: 7 8"},
      {"[]", "ok:"},
      {"[0,256]", "invalid value: integer `256`, expected u8"},
      {"[99999999999999999999]", "invalid type: floating point `100000000000000000000.0`, expected u8"},
      {"[-1]", "invalid value: integer `-1`, expected u8"},
      {"[1.5]", "invalid type: floating point `1.5`, expected u8"},
      {"[1e2]", "invalid type: floating point `100.0`, expected u8"},
      {"[\"a\\n\"]", "invalid type: string \"a\\n\", expected u8"},
      {"[null]", "invalid type: null, expected u8"},
      {"[[1]]", "invalid type: sequence, expected u8"},
      {"\"x\"", "invalid type: string \"x\", expected a sequence"},
      {"{}", "invalid type: map, expected a sequence"},
      {"null", "invalid type: null, expected a sequence"},
      {"[1,]", "trailing comma at line 1 column 4"},
  };
  for (const auto& c : cases) EXPECT_EQ(bytes_outcome(c.json), c.expected) << c.json;
}

// The shape of an image upload: a megabyte of bytes twice, as arrays of
// numbers. Only `imageBytes` is decoded; the copy is only checked.
TEST(ReadBytes, MegabyteImageUploadDecodesExactly) {
  std::vector<std::uint8_t> image(1 << 20);
  std::mt19937 random(7);
  // Seed 7 as in the benchmark, so both use the same bytes.
  for (auto& b : image) b = static_cast<std::uint8_t>(random());
  std::string array = "[";
  for (std::size_t i = 0; i < image.size(); ++i) {
    if (i) array += ',';
    array += std::to_string(image[i]);
  }
  array += ']';
  const std::string payload = R"({"token":"t","richMenuId":"r","imageBytes":)" + array +
                              R"(,"contentType":"image/png","image_bytes":)" + array + "}";

  // Timing covers both the argument check and the decode, as a command would run them.
  const auto started = std::chrono::steady_clock::now();
  const auto args = arguments(payload);
  auto bytes = json::read_bytes(*args.member("imageBytes"));
  const auto elapsed = std::chrono::steady_clock::now() - started;

  ASSERT_TRUE(bytes.ok()) << bytes.error();
  // Exact equality shows the fast path decoded every one of the 1,048,576 bytes.
  EXPECT_EQ(*bytes, image);
  RecordProperty("check_and_decode_ms",
                 static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
}

}  // namespace
