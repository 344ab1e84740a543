#pragma once
// How the page origin answers a request: which packed file serves a URL path,
// and as what.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/app_context.h"

namespace shell {

struct ServedFile {
  std::string key;  // the packed path that answered, e.g. "/index.html"
  std::string content_type;
  std::vector<std::uint8_t> body;
};

// The file for a request's URL path (as it stands in the URL, still
// percent-encoded, without query or fragment), trying the key itself, then
// with ".html", then "/index.html" appended, then "/index.html". Nothing when
// none of them is packed.
std::optional<ServedFile> serve_page_file(const PageAssets& files, std::string_view url_path);

}  // namespace shell
