#pragma once
// Version texts of the form major.minor.patch[-pre.release][+build.meta].

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace base {

struct SemanticVersion {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre_release, build_metadata;
};

// Nothing unless the text is a whole version: numbers without leading zeros
// that fit 64 bits, identifiers of [0-9A-Za-z-] that are not empty, numeric
// pre-release identifiers without leading zeros.
std::optional<SemanticVersion> semver_parse(std::string_view text);

}  // namespace base
