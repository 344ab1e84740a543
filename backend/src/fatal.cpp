/*
 * Writes the given line plus a line feed to standard error, then ends the process with
 * fatal_exit_code; fatal_failure adds the "fatal: " prefix.
 */
#include "fatal.h"

#include <cstdio>
#include <string>

#include "base/end_process.h"

namespace tool {

[[noreturn]] void exit_with_line(std::string_view line) {
  const std::string text = std::string(line) + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  base::end_process(fatal_exit_code);
}

[[noreturn]] void fatal_failure(std::string_view message) { exit_with_line("fatal: " + std::string(message)); }

}  // namespace tool
