#pragma once
// Start-up failures end the process: a report on standard error, exit code 101.

#include <string_view>

namespace tool {

inline constexpr int fatal_exit_code = 101;

// Writes "fatal: <message>" as one line to standard error and ends the
// process at once with exit code 101.
[[noreturn]] void fatal_failure(std::string_view message);

// Writes `line` and a line feed to standard error and ends the process at
// once with exit code 101.
[[noreturn]] void exit_with_line(std::string_view line);

}  // namespace tool
