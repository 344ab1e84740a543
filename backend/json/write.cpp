/*
 * Writes a Value as compact JSON text with no white space. Object keys come out in the map's byte
 * order, strings carry only the escapes JSON requires, and whole floats have no fraction.
 * write_value recurses through arrays and objects, appending everything to one string.
 */
#include <charconv>
#include <cmath>

#include "json/json.h"

namespace json {
namespace {

void write_string(std::string& out, const std::string& text) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 0xF];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

template <class Number>
void write_chars(std::string& out, Number number) {
  // 32 bytes hold any 64-bit integer and any shortest double text.
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
  out.append(buffer, result.ptr);
}

void write_float(std::string& out, double number) {
  if (!std::isfinite(number)) {
    out += "null";  // JSON has no infinities or NaN
    return;
  }
  // A whole double below 1e21 in magnitude prints in fixed notation with no point, so 2500.0 gives
  // "2500" and 1e20 gives all 21 digits. 1e21 and fractions take the shortest round-trip form,
  // such as "1e+21" or "0.5".
  if (number == std::trunc(number) && std::fabs(number) < 1e21) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed, 0);
    out.append(buffer, result.ptr);
    return;
  }
  write_chars(out, number);
}

void write_value(std::string& out, const Value& value) {
  switch (value.type()) {
    case Value::value_t::null:
    // The reader makes neither of these; they have no JSON form of their own.
    case Value::value_t::discarded:
    case Value::value_t::binary:
      out += "null";
      break;
    case Value::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      break;
    case Value::value_t::number_integer:
      write_chars(out, value.get<Value::number_integer_t>());
      break;
    case Value::value_t::number_unsigned:
      write_chars(out, value.get<Value::number_unsigned_t>());
      break;
    case Value::value_t::number_float:
      write_float(out, value.get<double>());
      break;
    case Value::value_t::string:
      write_string(out, value.get_ref<const std::string&>());
      break;
    case Value::value_t::array: {
      out += '[';
      bool first = true;
      for (const Value& element : value) {
        if (!first) out += ',';
        first = false;
        write_value(out, element);
      }
      out += ']';
      break;
    }
    case Value::value_t::object: {
      // The object's map is ordered by key bytes already.
      out += '{';
      bool first = true;
      for (const auto& [key, member] : value.get_ref<const Value::object_t&>()) {
        if (!first) out += ',';
        first = false;
        write_string(out, key);
        out += ':';
        write_value(out, member);
      }
      out += '}';
      break;
    }
  }
}

}  // namespace

std::string write(const Value& value) {
  std::string out;
  write_value(out, value);
  return out;
}

}  // namespace json
