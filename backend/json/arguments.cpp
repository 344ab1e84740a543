/*
 * Holds command arguments as checked JSON text and decodes members on demand. parse runs the
 * reader once over the whole text, skipping values and recording each top-level member's key with
 * its value's offset and length; the read_* functions decode one member's text later. Wrong-kind
 * errors are worded by unexpected and quoted. read_bytes scans plain byte arrays itself and sends
 * all other input to the general path, so its errors match.
 */
#include <algorithm>
#include <charconv>

#include "json/json.h"
#include "reader.h"

namespace json {

base::Result<ArgumentObject> ArgumentObject::parse(std::string text) {
  ArgumentObject object;
  detail::Reader reader(text);
  try {
    if (reader.peek_after_space() == '{') {
      reader.object_members(0, [&](std::string key, int depth) {
        // The value's text runs from where the reader stands when the callback starts to where
        // skipping it ends, e.g. {"n":null} records (5, 4).
        const std::size_t start = reader.pos();
        reader.value<detail::Skip>(depth);
        object.members_.emplace_back(std::move(key), std::pair{start, reader.pos() - start});
      });
    } else {
      // A non-object payload is still checked in full but records no members.
      reader.value<detail::Skip>(0);
    }
    reader.finish();
  } catch (const detail::Failure& failure) {
    return base::error(detail::failure_text(text, failure));
  }
  // text moves in only after the reader is done with it; members hold offsets, not pointers, so
  // they stay valid after the move.
  object.text_ = std::move(text);
  return object;
}

std::optional<std::string_view> ArgumentObject::member(std::string_view key) const {
  // A key given twice counts with its last value.
  const auto found = std::find_if(members_.rbegin(), members_.rend(),
                                  [&](const auto& member) { return member.first == key; });
  if (found == members_.rend()) return std::nullopt;
  return std::string_view(text_).substr(found->second.first, found->second.second);
}

namespace {

// A string as a quoted, escaped literal, the way wrong-kind texts show it.
std::string quoted(const std::string& text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\0': out += "\\0"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\u{";
          if (c >= 0x10) out += hex[c >> 4];
          out += hex[c & 0xF];
          out += '}';
        } else {
          out += ch;
        }
    }
  }
  return out + '"';
}

std::string floating_text(double number) {
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed);
  std::string text(buffer, result.ptr);
  // Fixed notation writes 100.0 as "100", so ".0" is added; texts with a point, and nan or inf
  // forms, stay as written.
  if (text.find_first_of(".na") == std::string::npos) text += ".0";
  return text;
}

// What a value is, as the wrong-kind texts name it.
std::string unexpected(const Value& value) {
  switch (value.type()) {
    case Value::value_t::boolean:
      return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case Value::value_t::number_integer:
      return "integer `" + std::to_string(value.get<Value::number_integer_t>()) + "`";
    case Value::value_t::number_unsigned:
      return "integer `" + std::to_string(value.get<Value::number_unsigned_t>()) + "`";
    case Value::value_t::number_float:
      return "floating point `" + floating_text(value.get<double>()) + "`";
    case Value::value_t::string:
      return "string " + quoted(value.get_ref<const std::string&>());
    case Value::value_t::array:
    case Value::value_t::binary:
      return "sequence";
    case Value::value_t::object:
      return "map";
    case Value::value_t::null:
    case Value::value_t::discarded:
      break;
  }
  return "null";
}

base::Error invalid_type(const Value& value, std::string_view expected) {
  return base::error("invalid type: " + unexpected(value) + ", expected " + std::string(expected));
}

// The general path: the whole member as a value, then the first element that
// is no integer from 0 to 255 named.
base::Result<std::vector<std::uint8_t>> bytes_from_value(std::string_view member_json) {
  auto value = parse(member_json);
  if (!value) return std::move(value).take_error();
  if (!value->is_array()) return invalid_type(*value, "a sequence");
  std::vector<std::uint8_t> bytes;
  bytes.reserve(value->size());
  for (const Value& element : *value) {
    // Unsigned values up to 255 become bytes; other integers, negative or too large, get "invalid
    // value", and everything else, floats included, gets "invalid type".
    if (element.is_number_unsigned() && element.get<std::uint64_t>() <= 255) {
      bytes.push_back(static_cast<std::uint8_t>(element.get<std::uint64_t>()));
    } else if (element.is_number_integer()) {
      return base::error("invalid value: " + unexpected(element) + ", expected u8");
    } else {
      return invalid_type(element, "u8");
    }
  }
  return bytes;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

base::Result<std::string> read_text(std::string_view member_json) {
  auto value = parse(member_json);
  if (!value) return std::move(value).take_error();
  if (!value->is_string()) return invalid_type(*value, "a string");
  return std::move(value->get_ref<std::string&>());
}

base::Result<Value> read_value(std::string_view member_json) { return parse(member_json); }

base::Result<std::vector<std::uint8_t>> read_bytes(std::string_view member_json) {
  // A tight loop for what the page sends: an array of small decimal integers.
  // Anything else takes the general path, which finds the error to report.
  const char* p = member_json.data();
  const char* const end = p + member_json.size();
  auto skip_space = [&] {
    while (p != end && is_space(*p)) ++p;
  };
  skip_space();
  if (p == end || *p != '[') return bytes_from_value(member_json);
  ++p;
  std::vector<std::uint8_t> bytes;
  // size/4 guesses about four characters per byte, as in "255,"; the vector grows if the guess is
  // short.
  bytes.reserve(member_json.size() / 4);
  skip_space();
  if (p != end && *p == ']') {
    ++p;
  } else {
    for (;;) {
      skip_space();
      // A sign, quote, bracket or the end here is no plain byte; the general path reports it, e.g.
      // [-1] as an invalid value.
      if (p == end || *p < '0' || *p > '9') return bytes_from_value(member_json);
      unsigned number = 0;
      const char* const digits = p;
      while (p != end && *p >= '0' && *p <= '9' && number <= 255) number = number * 10 + (*p++ - '0');
      // Leading zeros such as "01" are not JSON; the general path gives the parse error for them.
      if (number > 255 || (*digits == '0' && p - digits > 1)) return bytes_from_value(member_json);
      // A fraction or exponent makes a float, e.g. 1e2, which the general path names as floating
      // point 100.0.
      if (p != end && (*p == '.' || *p == 'e' || *p == 'E')) return bytes_from_value(member_json);
      bytes.push_back(static_cast<std::uint8_t>(number));
      skip_space();
      if (p != end && *p == ',') {
        ++p;
        continue;
      }
      if (p != end && *p == ']') {
        ++p;
        break;
      }
      // Anything other than ',' or ']' after a number, as in [1 2], gets its error from the
      // general path.
      return bytes_from_value(member_json);
    }
  }
  skip_space();
  if (p != end) return bytes_from_value(member_json);
  return bytes;
}

}  // namespace json
