#pragma once

namespace shell {

// Ends the process without running static destructors: worker threads may be
// in the middle of a request, and must not race their statics' destruction.
// What the streams hold is written out first.
[[noreturn]] void end_process(int exit_code);

}  // namespace shell
