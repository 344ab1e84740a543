/*
 * Parses a version text from the outside in. It cuts off the build part at the first '+', then the
 * pre-release part at the first '-' of what remains, and last reads three dotted numbers from the
 * core. Each part is split on dots. Identifiers must be non-empty letters, digits or hyphens, and
 * the numbers go through from_chars so that values past 64 bits are refused.
 */
#include "base/semver.h"

#include <charconv>
#include <string>
#include <vector>

namespace base {
namespace {

bool is_digits(std::string_view s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

bool is_identifier(std::string_view s) {
  return !s.empty() &&
         s.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-") ==
             std::string_view::npos;
}

bool has_leading_zero(std::string_view digits) { return digits.size() > 1 && digits[0] == '0'; }

std::optional<std::uint64_t> number(std::string_view s) {
  if (!is_digits(s) || has_leading_zero(s)) return std::nullopt;
  std::uint64_t n = 0;
  // from_chars reports result_out_of_range for 18446744073709551616, so such a number is refused
  // rather than wrapped.
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return n;
}

std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const auto dot = s.find('.', start);
    // With no dot left, dot is npos and dot - start is huge, so substr takes the rest. An empty
    // text gives one empty part, and 'a..b' gives an empty middle part that is_identifier refuses.
    parts.push_back(s.substr(start, dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

std::optional<std::vector<std::string>> identifiers(std::string_view s, bool numeric_without_zeros) {
  std::vector<std::string> out;
  for (auto part : split_dots(s)) {
    if (!is_identifier(part)) return std::nullopt;
    // Only pre-release identifiers made wholly of digits reject a leading zero: '01' fails, while
    // '0a' and the build identifier '007' pass.
    if (numeric_without_zeros && is_digits(part) && has_leading_zero(part)) return std::nullopt;
    out.emplace_back(part);
  }
  return out;
}

}  // namespace

std::optional<SemanticVersion> semver_parse(std::string_view text) {
  SemanticVersion v;
  // '+' is handled first so that a '-' inside build metadata, as in 2.0.0+x-y, is never taken as
  // the start of a pre-release.
  if (const auto plus = text.find('+'); plus != std::string_view::npos) {
    auto build = identifiers(text.substr(plus + 1), false);
    if (!build) return std::nullopt;
    v.build_metadata = std::move(*build);
    text = text.substr(0, plus);
  }
  // The first '-' starts the pre-release, so in 1.0.0-x-y the part x-y stays one identifier. For
  // '-1.0.0' the core is empty and fails below.
  if (const auto dash = text.find('-'); dash != std::string_view::npos) {
    auto pre = identifiers(text.substr(dash + 1), true);
    if (!pre) return std::nullopt;
    v.pre_release = std::move(*pre);
    text = text.substr(0, dash);
  }
  const auto core = split_dots(text);
  // Two or four dotted parts fail here. Empty or non-numeric parts fail in number.
  if (core.size() != 3) return std::nullopt;
  const auto major = number(core[0]), minor = number(core[1]), patch = number(core[2]);
  if (!major || !minor || !patch) return std::nullopt;
  v.major = *major;
  v.minor = *minor;
  v.patch = *patch;
  return v;
}

}  // namespace base
