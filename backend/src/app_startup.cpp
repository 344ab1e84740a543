/*
 * Builds the shell's application builder with the default LINE requests, and unwraps a build
 * result. Either failure ends the process through fatal_failure.
 */
#include "app_startup.h"

#include "fatal.h"
#include "tool/app_builder.h"
#include "tool/line_api.h"

namespace tool {

shell::AppBuilder make_app_builder() {
  auto builder = tool_app_builder(line_api_default());
  if (!builder) fatal_failure(builder.error());
  return std::move(*builder);
}

std::unique_ptr<shell::App> built_or_exit(base::Result<std::unique_ptr<shell::App>> built) {
  if (!built) fatal_failure("error while running the application: " + built.error());
  return std::move(built).value();
}

}  // namespace tool
