/*
 * Holds the UTF-8 repair, percent decoding and ASCII case-insensitive comparisons. utf8_lossy
 * walks the bytes and uses lead_of to learn how many continuation bytes a lead needs and which
 * narrower range the first one must fall in. It copies each complete sequence and puts one U+FFFD
 * for each broken one. The comparisons fold only A to Z.
 */
#include "base/text.h"

#include <algorithm>

namespace base {

namespace {

// The UTF-8 encoding of U+FFFD.
constexpr std::string_view replacement = "\xEF\xBF\xBD";

struct Lead {
  int continuations;  // -1: not a lead byte
  unsigned char first_low, first_high;  // range of the byte after the lead
};

// The ranges exclude overlong forms, surrogates and code points past U+10FFFF.
Lead lead_of(unsigned char byte) {
  if (byte >= 0xC2 && byte <= 0xDF) return {1, 0x80, 0xBF};
  if (byte == 0xE0) return {2, 0xA0, 0xBF};
  if (byte == 0xED) return {2, 0x80, 0x9F};
  if (byte >= 0xE1 && byte <= 0xEF) return {2, 0x80, 0xBF};
  if (byte == 0xF0) return {3, 0x90, 0xBF};
  if (byte >= 0xF1 && byte <= 0xF3) return {3, 0x80, 0xBF};
  if (byte == 0xF4) return {3, 0x80, 0x8F};
  return {-1, 0, 0};
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte < 0x80) {
      text += bytes[i++];
      continue;
    }
    const Lead lead = lead_of(byte);
    std::size_t end = i + 1;
    // A byte that is not a lead has -1 continuations, so the loop is skipped and end stays at i +
    // 1, giving one replacement per stray byte.
    bool complete = lead.continuations > 0;
    unsigned char low = lead.first_low, high = lead.first_high;
    // Only the first continuation uses the lead's narrowed range; later ones accept 80..BF. On a
    // failure end is not advanced, so the offending byte starts the next round. For example, E3 83
    // 'z' becomes one replacement for E3 83, followed by 'z'.
    for (int k = 0; complete && k < lead.continuations; ++k, ++end) {
      if (end >= bytes.size()) {
        complete = false;
        break;
      }
      const auto next = static_cast<unsigned char>(bytes[end]);
      if (next < low || next > high) {
        complete = false;
        break;
      }
      low = 0x80;
      high = 0xBF;
    }
    if (complete) {
      text += bytes.substr(i, end - i);
    } else {
      text += replacement;
    }
    i = end;
  }
  return text;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // i + 2 < size requires both hex digits to be present, so '100%' and '%4' are kept as they
    // are.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_digit(text[i + 1]), low = hex_digit(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    // After a bad escape only the '%' is copied and scanning resumes at the next byte, so '%%41'
    // yields '%A'.
    out.push_back(text[i]);
  }
  return out;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  // The four-iterator form of std::equal answers false when the lengths differ.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) { return lower(x) == lower(y); });
}

bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view prefix) {
  // The length check comes first, so substr never sees a prefix longer than the text.
  return text.size() >= prefix.size() && equals_ignoring_ascii_case(text.substr(0, prefix.size()), prefix);
}

}  // namespace base
