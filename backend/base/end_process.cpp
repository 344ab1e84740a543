/*
 * Flushes the C++ standard streams and every C stream, then ends at once through _Exit.
 */
#include "base/end_process.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace base {

[[noreturn]] void end_process(int exit_code) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  std::_Exit(exit_code);
}

}  // namespace base
