#pragma once
// The backend's one JSON reader and writer.
//
// Reader rules: RFC 8259, at most 127 levels of nested arrays/objects, only
// white space after the value. Errors read "<message> at line L column C";
// the empty text gives "EOF while parsing a value at line 1 column 0".
// Objects hold their members in ascending byte order of their keys.
//
// Writer rules: compact, keys in ascending byte order at every depth, strings
// escaped as JSON requires and no further (non-ASCII written as UTF-8),
// whole numbers without fraction or exponent.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace json {

using Value = nlohmann::json;

base::Result<Value> parse(std::string_view text);
std::string write(const Value& value);

// A command's argument object, checked as JSON once, whose members are decoded
// only when a command reads them (a large byte array that nobody reads is
// never turned into numbers). A payload that is valid JSON but no object has
// no members.
class ArgumentObject {
 public:
  static base::Result<ArgumentObject> parse(std::string text);
  // The member's JSON text, or nothing when the key is absent.
  std::optional<std::string_view> member(std::string_view key) const;

 private:
  std::string text_;
  std::vector<std::pair<std::string, std::pair<std::size_t, std::size_t>>> members_;
};

// Decoding one member's JSON text into the kind a command wants. The error
// texts name what was found and what was expected, e.g.
// "invalid type: integer `5`, expected a string" or
// "invalid value: integer `256`, expected u8".
base::Result<std::string> read_text(std::string_view member_json);
base::Result<Value> read_value(std::string_view member_json);
base::Result<std::vector<std::uint8_t>> read_bytes(std::string_view member_json);

}  // namespace json
