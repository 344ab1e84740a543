#pragma once
// Version texts of the form major.minor.patch[-pre.release][+build.meta].

#include <optional>
#include <string_view>

#include "shell/app_context.h"

namespace context {

// Nothing unless the text is a whole version: numbers without leading zeros
// that fit 64 bits, identifiers of [0-9A-Za-z-] that are not empty, numeric
// pre-release identifiers without leading zeros.
std::optional<shell::SemanticVersion> semver_parse(std::string_view text);

}  // namespace context
