/*
 * Reads members of the packer's JSON inputs strictly, throwing InputError with a dotted path for
 * any unknown, missing or wrong-kind member. json_expression writes a JSON value back out as C++
 * code that rebuilds it, recursing through arrays and objects.
 */
#include "json_source.h"

#include <algorithm>
#include <cstdio>

#include "cpp_literal.h"

namespace packer {

void expect_members(const nlohmann::json& object, const std::string& where,
                    std::initializer_list<std::string_view> allowed) {
  // Only unknown members are refused here. Whether a required member is present is checked later,
  // through member().
  if (!object.is_object()) throw InputError(where + ": expected an object");
  for (const auto& [key, value] : object.items())
    if (std::find(allowed.begin(), allowed.end(), key) == allowed.end())
      throw InputError(where + ": unknown member \"" + key + "\"");
}

const nlohmann::json& member(const nlohmann::json& object, const std::string& where, const char* key) {
  const auto it = object.find(key);
  if (it == object.end()) throw InputError(where + ": missing member \"" + key + "\"");
  return *it;
}

std::string text_member(const nlohmann::json& object, const std::string& where, const char* key) {
  const auto& value = member(object, where, key);
  if (!value.is_string()) throw InputError(where + "." + key + ": expected a string");
  return value.get<std::string>();
}

// The loop stops at the first non-string, and the size mismatch then raises the error, e.g. ["a",
// 1, "b"] keeps only "a", so 1 is not 3 and the list is refused. An empty list is accepted.
std::vector<std::string> texts_member(const nlohmann::json& object, const std::string& where,
                                      const char* key) {
  const auto& value = member(object, where, key);
  std::vector<std::string> out;
  if (value.is_array())
    for (const auto& item : value) {
      if (!item.is_string()) break;
      out.push_back(item.get<std::string>());
    }
  if (!value.is_array() || out.size() != value.size())
    throw InputError(where + "." + key + ": expected a list of strings");
  return out;
}

std::string json_expression(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "nlohmann::json()";
    case nlohmann::json::value_t::boolean:
      return value.get<bool>() ? "nlohmann::json(true)" : "nlohmann::json(false)";
    // The signed and unsigned integer kinds each get an explicitly typed literal, with a u suffix
    // for unsigned, so the rebuilt value keeps its kind.
    case nlohmann::json::value_t::number_integer:
      return "nlohmann::json(std::int64_t{" + std::to_string(value.get<std::int64_t>()) + "})";
    case nlohmann::json::value_t::number_unsigned:
      return "nlohmann::json(std::uint64_t{" + std::to_string(value.get<std::uint64_t>()) + "u})";
    // Seventeen significant digits make the printed double read back as the same value.
    case nlohmann::json::value_t::number_float: {
      char buf[40];
      std::snprintf(buf, sizeof buf, "%.17g", value.get<double>());
      return std::string("nlohmann::json(") + buf + ")";
    }
    case nlohmann::json::value_t::string:
      return "nlohmann::json(std::string(" + cpp_string(value.get<std::string>()) + "))";
    case nlohmann::json::value_t::array: {
      std::string out = "nlohmann::json::array({";
      // Elements are written recursively, each followed by a comma the braced list accepts.
      for (const auto& item : value) out += json_expression(item) + ", ";
      return out + "})";
    }
    case nlohmann::json::value_t::object: {
      std::string out = "nlohmann::json::object({";
      // Each member becomes a {key, value} pair. items() visits keys in sorted order, so the
      // generated text does not depend on input order.
      for (const auto& [key, item] : value.items())
        out += "{" + cpp_string(key) + ", " + json_expression(item) + "}, ";
      return out + "})";
    }
    // Any other value kind, such as binary, is refused.
    default:
      throw InputError("a JSON value of a kind the packer does not carry");
  }
}

}  // namespace packer
