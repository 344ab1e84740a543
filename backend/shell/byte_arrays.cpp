#include "shell/byte_arrays.h"

#include <array>
#include <charconv>
#include <cstring>
#include <optional>

namespace shell {

namespace {

// The mark as JSON.stringify writes it, opening quote included.
constexpr std::string_view mark = "\"\\u0000shell-bytes:";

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

// The length of "[1,2,3]" for the string, or nothing when it holds no bytes.
std::optional<std::size_t> array_text_length(std::string_view utf8) {
  std::size_t length = 2, count = 0;
  if (!for_each_byte(utf8, [&](unsigned value) { length += decimals()[value].length, ++count; })) return std::nullopt;
  return length + (count ? count - 1 : 0);
}

// Writes "[1,2,3]" at `out`, which has room for it and three bytes more;
// gives the end.
char* write_array_text(std::string_view utf8, char* out) {
  const auto& table = decimals();
  *out++ = '[';
  bool first = true;
  for_each_byte(utf8, [&](unsigned value) {
    if (!first) *out++ = ',';
    first = false;
    std::memcpy(out, table[value].digits, sizeof table[value].digits);
    out += table[value].length;
  });
  *out++ = ']';
  return out;
}

}  // namespace

// A megabyte of image is a million numbers, and fresh memory is dear at that
// size: the text is measured first and written once into a buffer of its size.
base::Result<std::string> join_byte_arrays(std::string_view args_json, const std::vector<std::string>& arrays) {
  if (arrays.empty()) return std::string(args_json);
  std::vector<std::optional<std::size_t>> lengths(arrays.size());
  struct Mark {
    std::size_t at, end, index;
  };
  std::vector<Mark> marks;
  std::size_t size = args_json.size();
  for (std::size_t at, from = 0; (at = args_json.find(mark, from)) != std::string_view::npos;) {
    const char* digits = args_json.data() + at + mark.size();
    const char* end = args_json.data() + args_json.size();
    std::size_t index = 0;
    const auto [after, error] = std::from_chars(digits, end, index);
    if (error != std::errc() || after == end || *after != '"' || index >= arrays.size())
      return base::error("malformed byte array mark in the arguments");
    if (!lengths[index]) {
      lengths[index] = array_text_length(arrays[index]);
      if (!lengths[index]) return base::error("malformed byte array in the arguments");
    }
    from = static_cast<std::size_t>(after + 1 - args_json.data());
    marks.push_back({at, from, index});
    size += *lengths[index] - (from - at);
  }
  std::string out(size + 3, '\0');  // room for the last number's four-byte copy
  char* next = out.data();
  std::size_t from = 0;
  for (const Mark& m : marks) {
    next = std::copy(args_json.begin() + from, args_json.begin() + m.at, next);
    next = write_array_text(arrays[m.index], next);
    from = m.end;
  }
  next = std::copy(args_json.begin() + from, args_json.end(), next);
  out.resize(static_cast<std::size_t>(next - out.data()));
  return out;
}

}  // namespace shell
