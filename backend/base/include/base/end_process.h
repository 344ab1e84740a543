#pragma once

namespace base {

// Ends the process without running static destructors: other threads may be
// in the middle of their work and must not race their statics' destruction.
// What the streams hold is written out first.
[[noreturn]] void end_process(int exit_code);

}  // namespace base
