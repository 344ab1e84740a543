#pragma once
// The application context, put together from the generated constants.

#include "context/page_file_table.h"
#include "shell/app_context.h"

namespace context {

// Cannot fail on input: everything comes from constants checked when the
// program was built. Throws only if those constants are broken.
shell::AppContext build_app_context(PageFileTable page_files);

}  // namespace context
