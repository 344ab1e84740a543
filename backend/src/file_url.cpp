/*
 * Turns a file URL into a local path. It matches the scheme case-insensitively, drops any query or
 * fragment, and accepts only an empty or localhost host. It then resolves "." and ".." segments,
 * including percent-encoded dots, and percent-decodes each remaining segment, so an encoded slash
 * stays inside its segment.
 */
#include "file_url.h"

#include "base/text.h"

#include <string>
#include <vector>

namespace tool {

namespace {

bool is_dot(std::string_view segment) { return segment == "." || base::equals_ignoring_ascii_case(segment, "%2e"); }

bool is_double_dot(std::string_view segment) {
  return segment == ".." || base::equals_ignoring_ascii_case(segment, ".%2e") || base::equals_ignoring_ascii_case(segment, "%2e.") ||
         base::equals_ignoring_ascii_case(segment, "%2e%2e");
}

}  // namespace

base::Result<std::filesystem::path> file_url_to_path(std::string_view url) {
  const auto invalid = [] { return base::error("URL is not a valid path"); };
  const std::size_t colon = url.find(':');
  if (colon == std::string_view::npos || !base::equals_ignoring_ascii_case(url.substr(0, colon), "file")) return invalid();
  std::string_view rest = url.substr(colon + 1);
  rest = rest.substr(0, rest.find_first_of("?#"));
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const std::size_t slash = rest.find('/');
    const std::string_view host = rest.substr(0, slash);
    // A host names a file on another machine, which is no local path here.
    if (!host.empty() && !base::equals_ignoring_ascii_case(host, "localhost")) return invalid();
    rest = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
  }
  if (!rest.starts_with('/')) return invalid();

  std::vector<std::string_view> segments;
  bool trailing_slash = false;
  // Starting at 1 skips the leading slash; "<=" visits the empty segment after a final slash. For
  // example, "/a/b/.." pops b, sets trailing_slash and gives "/a/".
  for (std::size_t start = 1; start <= rest.size();) {
    const std::size_t end = std::min(rest.find('/', start), rest.size());
    const std::string_view segment = rest.substr(start, end - start);
    const bool last = end == rest.size();
    if (is_double_dot(segment)) {
      if (!segments.empty()) segments.pop_back();
      trailing_slash = last;
    } else if (is_dot(segment)) {
      trailing_slash = last;
    } else {
      segments.push_back(segment);
      trailing_slash = false;
    }
    start = end + 1;
  }
  std::string path;
  for (const auto segment : segments) path += "/" + base::percent_decode(segment);
  // If ".." removed every segment, the result is the root "/".
  if (path.empty() || trailing_slash) path += '/';
  return std::filesystem::path(path);
}

}  // namespace tool
