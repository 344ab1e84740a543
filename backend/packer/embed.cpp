// Build-time tool: turns files into C++ constants.
//   embed <out.cpp> <out.h> <namespace> <name>=<file>...
// Each name becomes `extern const std::string_view name;` holding the file's
// bytes unchanged.

#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cpp_literal.h"

namespace {

// The file is read whole in binary mode, so line endings stay byte for byte. False comes only from
// a failed open.
bool read_file(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Three fixed arguments plus at least one name=file pair are needed.
  if (argc < 5) {
    std::cerr << "usage: embed <out.cpp> <out.h> <namespace> <name>=<file>...\n";
    return 2;
  }
  const std::string ns = argv[3];
  std::ostringstream header, source;
  header << "#pragma once\n// Generated at build time.\n#include <string_view>\nnamespace " << ns << " {\n";
  // The source includes the header by exactly the path given on the command line.
  source << "// Generated at build time.\n#include \"" << argv[2] << "\"\nnamespace " << ns << " {\n";
  for (int i = 4; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto eq = arg.find('=');
    if (eq == std::string::npos) {
      std::cerr << "embed: expected name=file, got " << arg << "\n";
      return 2;
    }
    // The split is at the first '=', so a file path may itself contain '='. The name goes into the
    // output unchecked.
    const std::string name = arg.substr(0, eq), path = arg.substr(eq + 1);
    std::string bytes;
    if (!read_file(path, bytes)) {
      std::cerr << "embed: cannot read " << path << "\n";
      return 1;
    }
    header << "extern const std::string_view " << name << ";\n";
    source << "static constexpr char " << name << "_bytes[] = ";
    packer::write_bytes_literal(source, bytes);
    // The length is written out explicitly, so NUL bytes inside the file are kept and the
    // literal's own trailing NUL is left out.
    source << ";\nconst std::string_view " << name << "{" << name << "_bytes, " << bytes.size() << "};\n";
  }
  header << "}  // namespace " << ns << "\n";
  source << "}  // namespace " << ns << "\n";
  // Both outputs are written only after every input was read, so a failed read leaves neither file
  // written.
  std::ofstream(argv[1], std::ios::binary) << source.str();
  std::ofstream(argv[2], std::ios::binary) << header.str();
  return 0;
}
