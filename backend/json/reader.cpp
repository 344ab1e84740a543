/*
 * Holds the non-template parts of the JSON reader: error positions, white space, literals, strings
 * with escapes and UTF-8 checks, and numbers. Each routine advances pos_ over the bytes it accepts
 * and throws Failure at the first bad byte. fail_consumed reports the bytes consumed so far and
 * fail_peeked reports one more, so the column lands on the offending byte. With a null out, a
 * string is only checked, which serves the Skip mode. number finds a number's text, and
 * number_value turns it into an integer or a double and decides when a double overflows.
 */
#include "reader.h"

#include <charconv>
#include <cstdint>
#include <system_error>

namespace json::detail {

std::string failure_text(std::string_view text, const Failure& failure) {
  std::size_t line = 1, column = 0;
  for (std::size_t i = 0; i < failure.index && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
  }
  return std::string(failure.message) + " at line " + std::to_string(line) + " column " +
         std::to_string(column);
}

// Returns int so that -1 can mean the end; bytes come back as 0 to 255, so 0xFF is never mistaken
// for it. pos_ is left on the returned byte.
int Reader::peek_after_space() {
  while (!at_end()) {
    const unsigned char c = byte();
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return c;
    ++pos_;
  }
  return -1;
}

void Reader::finish() {
  if (peek_after_space() != -1) fail_peeked("trailing characters");
}

// depth is the by-value parameter of the array or object routine, so the increment reaches its
// elements but not its caller. The index points just past the opening bracket.
void Reader::enter(int& depth, std::size_t peek_index) {
  if (++depth > max_depth) throw Failure{"recursion limit exceeded", peek_index};
}

// Matches a literal after its first byte. "tru" runs out after 3 bytes and fails at column 3; in
// "trux" the x is consumed before the comparison, so the error reports column 4.
void Reader::literal(std::string_view rest) {
  for (const char expected : rest) {
    if (at_end()) fail_consumed("EOF while parsing a value");
    const char c = text_[pos_++];
    if (c != expected) fail_consumed("expected ident");
  }
}

void Reader::string(std::string* out) {
  ++pos_;  // opening quote
  for (;;) {
    // Copy the plain run in one piece: long strings are mostly plain ASCII.
    const std::size_t run = pos_;
    while (!at_end()) {
      const unsigned char c = byte();
      if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
      ++pos_;
    }
    if (out) out->append(text_.data() + run, pos_ - run);
    if (at_end()) fail_consumed("EOF while parsing a string");
    const unsigned char c = byte();
    if (c == '"') {
      ++pos_;
      return;
    }
    if (c == '\\') {
      ++pos_;
      escape(out);
    } else if (c < 0x20) {
      // The control byte counts as consumed, so the tab at index 2 in "\"a\tb\"" reports column 3.
      ++pos_;
      fail_consumed("control character (\\u0000-\\u001F) found while parsing a string");
    } else {
      utf8_sequence(out);
    }
  }
}

// One multi-byte UTF-8 sequence, checked: no overlong forms, no surrogates,
// nothing above U+10FFFF.
void Reader::utf8_sequence(std::string* out) {
  // The lead byte sets the length and narrows the range of the first continuation byte only: at
  // least A0 after E0, at most 9F after ED, at least 90 after F0, at most 8F after F4. Leads 80 to
  // C1 and F5 upward are refused.
  const std::size_t start = pos_;
  const unsigned char lead = byte();
  int length;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    ++pos_;
    fail_consumed("invalid unicode code point");
  }
  ++pos_;
  for (int i = 1; i < length; ++i) {
    if (at_end()) fail_consumed("EOF while parsing a string");
    const unsigned char c = byte();
    ++pos_;
    if (c < low || c > high) fail_consumed("invalid unicode code point");
    // Later continuation bytes are reset to the plain 80 to BF range.
    low = 0x80;
    high = 0xBF;
  }
  if (out) out->append(text_.data() + start, pos_ - start);
}

namespace {
void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}
}  // namespace

unsigned Reader::hex4() {
  // With fewer than four bytes left, pos_ jumps to the end, so the EOF error reports the end of
  // the text.
  if (text_.size() - pos_ < 4) {
    pos_ = text_.size();
    fail_consumed("EOF while parsing a string");
  }
  unsigned value = 0;
  for (int i = 0; i < 4; ++i) {
    const char c = text_[pos_++];
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      fail_consumed("invalid escape");
    }
    value = value * 16 + digit;
  }
  return value;
}

void Reader::escape(std::string* out) {
  if (at_end()) fail_consumed("EOF while parsing a string");
  const char c = text_[pos_++];
  char plain;
  switch (c) {
    case '"': plain = '"'; break;
    case '\\': plain = '\\'; break;
    case '/': plain = '/'; break;
    case 'b': plain = '\b'; break;
    case 'f': plain = '\f'; break;
    case 'n': plain = '\n'; break;
    case 'r': plain = '\r'; break;
    case 't': plain = '\t'; break;
    case 'u': {
      std::uint32_t cp = hex4();
      if (cp >= 0xDC00 && cp <= 0xDFFF) fail_consumed("lone leading surrogate in hex escape");
      if (cp >= 0xD800 && cp <= 0xDBFF) {
        if (text_.size() - pos_ < 2 || text_[pos_] != '\\' || text_[pos_ + 1] != 'u') {
          fail_consumed("unexpected end of hex escape");
        }
        pos_ += 2;
        const std::uint32_t low = hex4();
        if (low < 0xDC00 || low > 0xDFFF) fail_consumed("lone leading surrogate in hex escape");
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      }
      if (out) append_utf8(*out, cp);
      return;
    }
    default:
      fail_consumed("invalid escape");
  }
  if (out) *out += plain;
}

// '-'? ('0' | [1-9][0-9]*) ('.' [0-9]+)? ([eE] [+-]? [0-9]+)?
std::string_view Reader::number() {
  const std::size_t start = pos_;
  auto digit_here = [&] { return !at_end() && byte() >= '0' && byte() <= '9'; };
  auto skip_digits = [&] {
    while (digit_here()) ++pos_;
  };
  // At least one digit must come next.
  auto require_digit = [&] {
    if (digit_here()) return;
    if (at_end()) fail_peeked("EOF while parsing a value");
    fail_peeked("invalid number");
  };
  if (byte() == '-') ++pos_;
  if (at_end()) fail_consumed("EOF while parsing a value");
  // A leading zero must stand alone: in "01" the second digit fails at column 2.
  if (byte() == '0') {
    ++pos_;
    if (digit_here()) fail_peeked("invalid number");
  } else {
    if (!digit_here()) {
      ++pos_;
      fail_consumed("invalid number");
    }
    skip_digits();
  }
  if (!at_end() && byte() == '.') {
    ++pos_;
    require_digit();
    skip_digits();
  }
  if (!at_end() && (byte() == 'e' || byte() == 'E')) {
    ++pos_;
    if (!at_end() && (byte() == '+' || byte() == '-')) ++pos_;
    require_digit();
    skip_digits();
  }
  return text_.substr(start, pos_ - start);
}

namespace {
// For a number that overflows or underflows a double: true when its magnitude
// is too large (rather than too small).
bool magnitude_too_large(std::string_view number_text) {
  // Adds the exponent to the position of the first nonzero digit relative to the point. "1e400"
  // gives 1 + 400, which is too large. "1e-400" gives 1 - 400, which is too small. In "0.05e-3"
  // the zero after the point makes the position -1, so the sum is -4.
  const std::size_t e = number_text.find_first_of("eE");
  const std::string_view mantissa = number_text.substr(0, e);
  long long exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view digits = number_text.substr(e + 1);
    const bool negative = !digits.empty() && digits[0] == '-';
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.remove_prefix(1);
    for (const char c : digits) {
      exponent = exponent * 10 + (c - '0');
      if (exponent > 1'000'000) break;  // far beyond any double either way
    }
    if (negative) exponent = -exponent;
  }
  // Decimal position of the first significant digit relative to the point.
  long long integer_digits = 0;
  bool seen_point = false, significant = false;
  for (const char c : mantissa) {
    if (c == '-') continue;
    if (c == '.') {
      seen_point = true;
      continue;
    }
    if (!significant && c == '0') {
      if (seen_point) --integer_digits;
      continue;
    }
    significant = true;
    if (seen_point) break;
    ++integer_digits;
  }
  // A positive sum means the value is at least 1, so being out of range can only mean overflow.
  return significant && integer_digits + exponent > 0;
}
}  // namespace

Value number_value(std::string_view text, std::size_t end_index) {
  const char* first = text.data();
  const char* last = first + text.size();
  // Text with no point or exponent is tried as a 64-bit integer first, signed only when it starts
  // with '-'. A failed read, such as one beyond uint64, falls through to a double.
  const bool integer = text.find_first_of(".eE") == std::string_view::npos;
  if (integer) {
    if (text[0] == '-') {
      std::int64_t value;
      if (auto [end, ec] = std::from_chars(first, last, value); ec == std::errc() && end == last) {
        return Value(value);
      }
    } else {
      std::uint64_t value;
      if (auto [end, ec] = std::from_chars(first, last, value); ec == std::errc() && end == last) {
        return Value(value);
      }
    }
  }
  double value = 0;
  const auto [end, ec] = std::from_chars(first, last, value);
  // from_chars reports out of range for both overflow and underflow. An underflow becomes a zero
  // that keeps its sign, so "1e-400" is written back as "0".
  if (ec == std::errc::result_out_of_range) {
    if (magnitude_too_large(text)) throw Failure{"number out of range", end_index};
    return Value(text[0] == '-' ? -0.0 : 0.0);
  }
  return Value(value);
}

}  // namespace json::detail
