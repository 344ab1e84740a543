/*
 * Writes bytes as C++ string literal text, falling back to fixed-width three-digit octal escapes
 * for any byte that is not written as itself.
 */
#include "cpp_literal.h"

#include <cstdio>

namespace packer {
namespace {

std::string octal(unsigned char c) {
  char buf[5];
  // A byte is at most octal 377, so %03o always gives exactly three digits. buf holds the
  // backslash, those digits and the terminating NUL.
  std::snprintf(buf, sizeof buf, "\\%03o", c);
  return buf;
}

}  // namespace

void write_bytes_literal(std::ostream& out, std::string_view bytes) {
  out << '"';
  std::size_t column = 0;
  for (unsigned char c : bytes) {
    out << octal(c);
    // Every 40 bytes the literal is closed and a new one opened on the next line, and the compiler
    // joins adjacent literals into one.
    if (++column == 40) {
      out << "\"\n\"";
      column = 0;
    }
  }
  out << '"';
}

std::string cpp_string(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f && c != '?') {  // '?' could start a trigraph-like run
      out += static_cast<char>(c);
    } else {
      out += octal(c);
    }
  }
  return out + "\"";
}

}  // namespace packer
