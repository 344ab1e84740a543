#pragma once
// C++ source text for byte strings, used by the build-time generators.

#include <ostream>
#include <string>
#include <string_view>

namespace packer {

// Every byte as a fixed-width octal escape, 40 to a line: such escapes never
// run into the next character, and a string literal compiles far faster than a
// list of numbers.
void write_bytes_literal(std::ostream& out, std::string_view bytes);

// A short literal that keeps printable ASCII readable.
std::string cpp_string(std::string_view text);

}  // namespace packer
