#pragma once
// The text of an operating-system error number, as every failure that comes
// from the system is answered.

#include <string>

namespace base {

// The system's message for the number, in the system's language and without
// a line end, then " (os error <n>)".
std::string os_error_text(int error_number);

}  // namespace base
