#include "fatal.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tool {

[[noreturn]] void exit_with_line(std::string_view line) {
  const std::string text = std::string(line) + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
  // No static destructors: other threads of the shell may still be running.
  std::_Exit(fatal_exit_code);
}

[[noreturn]] void fatal_failure(std::string_view message) { exit_with_line("fatal: " + std::string(message)); }

}  // namespace tool
