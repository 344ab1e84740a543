/*
 * Percent-encodes text into one URL path segment, keeping only unreserved bytes and encoding the
 * dots of a bare "." or "..".
 */
#include "path_segment.h"

namespace tool {

namespace {

bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

}  // namespace

std::string path_segment(std::string_view text) {
  // Longer runs of dots, or dots beside other bytes, are not dot segments and stay as they are.
  if (text == "." || text == "..") return text.size() == 1 ? "%2E" : "%2E%2E";
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string segment;
  segment.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (unreserved(byte)) {
      segment += c;
    } else {
      segment += '%';
      // High then low nibble: '/' (0x2F) becomes "%2F".
      segment += hex[byte >> 4];
      segment += hex[byte & 0x0F];
    }
  }
  return segment;
}

}  // namespace tool
