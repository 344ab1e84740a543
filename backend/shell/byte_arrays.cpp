#include "byte_arrays.h"

#include <array>
#include <charconv>
#include <cstring>

namespace shell {

namespace {

// The mark as JSON.stringify writes it, opening quote included.
constexpr std::string_view mark = "\"\\u0000shell-bytes:";

constexpr std::string_view not_bytes = "malformed byte array in the arguments";

struct Decimal {
  char digits[4];
  std::size_t length;
};

const std::array<Decimal, 256>& decimals() {
  static const auto table = [] {
    std::array<Decimal, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
      const std::string text = std::to_string(i);
      text.copy(table[i].digits, text.size());
      table[i].length = text.size();
    }
    return table;
  }();
  return table;
}

// Calls `use` with each character's byte; false when one is beyond U+00FF or
// the UTF-8 is broken.
template <class Use>
bool for_each_byte(std::string_view utf8, Use use) {
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    unsigned value = static_cast<unsigned char>(utf8[i]);
    if (value >= 0x80) {
      // Only the two-byte forms of U+0080 to U+00FF are bytes.
      if ((value != 0xC2 && value != 0xC3) || i + 1 >= utf8.size()) return false;
      const unsigned following = static_cast<unsigned char>(utf8[++i]);
      if ((following & 0xC0) != 0x80) return false;
      value = ((value & 0x1F) << 6) | (following & 0x3F);
    }
    use(value);
  }
  return true;
}

}  // namespace

std::optional<std::size_t> byte_string_mark(std::string_view member_json) {
  if (!member_json.starts_with(mark) || !member_json.ends_with('"')) return std::nullopt;
  const char* digits = member_json.data() + mark.size();
  const char* end = member_json.data() + member_json.size() - 1;
  std::size_t index = 0;
  const auto [after, error] = std::from_chars(digits, end, index);
  if (error != std::errc() || after != end || digits == end) return std::nullopt;
  return index;
}

base::Result<std::vector<std::uint8_t>> bytes_of(std::string_view utf8) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(utf8.size());
  if (!for_each_byte(utf8, [&](unsigned value) { bytes.push_back(static_cast<std::uint8_t>(value)); }))
    return base::error(std::string(not_bytes));
  return bytes;
}

// A megabyte is a million numbers, and fresh memory is dear at that size: the
// text is measured first and written once into a buffer of its size.
base::Result<std::string> array_text_of(std::string_view utf8) {
  const auto& table = decimals();
  std::size_t length = 2, count = 0;
  if (!for_each_byte(utf8, [&](unsigned value) { length += table[value].length, ++count; }))
    return base::error(std::string(not_bytes));
  length += count ? count - 1 : 0;
  std::string out(length + 3, '\0');  // room for the last number's four-byte copy
  char* next = out.data();
  *next++ = '[';
  bool first = true;
  for_each_byte(utf8, [&](unsigned value) {
    if (!first) *next++ = ',';
    first = false;
    std::memcpy(next, table[value].digits, sizeof table[value].digits);
    next += table[value].length;
  });
  *next++ = ']';
  out.resize(length);
  return out;
}

}  // namespace shell
