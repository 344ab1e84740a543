/*
 * Maps a request's URL path to a packed page file. One trailing slash is dropped, the path is
 * percent-decoded, and one leading slash is removed. The result is tried as four keys in turn,
 * ending with the page's own index. The key that answers picks the content type by its extension,
 * and an HTML body is rewritten as UTF-8 text.
 */
#include "shell/page_serving.h"

#include "base/text.h"

#include <array>
#include <utility>

namespace shell {

namespace {

std::string content_type_for(std::string_view key) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> types{{
      {".html", "text/html; charset=utf-8"},
      {".htm", "text/html; charset=utf-8"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".svg", "image/svg+xml"},
      {".ico", "image/vnd.microsoft.icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".txt", "text/plain; charset=utf-8"},
  }};
  // Only a dot after the last slash starts an extension. In "/v1.2/data" the dot lies before the
  // slash, so the type falls to the octet-stream default.
  const auto slash = key.rfind('/');
  const auto dot = key.rfind('.');
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    const std::string_view extension = key.substr(dot);
    for (const auto& [suffix, type] : types)
      if (base::equals_ignoring_ascii_case(extension, suffix)) return std::string(type);
  }
  return "application/octet-stream";
}

}  // namespace

std::optional<ServedFile> serve_page_file(const PageAssets& files, std::string_view url_path) {
  // This runs before decoding, so an encoded "%2F" at the end stays in the key. Only one slash
  // goes, so "/core.js//" becomes key "/core.js/" and misses.
  if (url_path.ends_with('/')) url_path.remove_suffix(1);
  std::string path = base::percent_decode(url_path);
  if (!path.empty() && path.front() == '/') path.erase(0, 1);
  // An empty path means the root, so "" and "/" both ask for "/index.html".
  if (path.empty()) path = "index.html";
  const std::string key = "/" + path;

  // The last candidate makes any unknown path fall back to the page, so the result is empty only
  // when "/index.html" itself is not packed.
  for (const std::string& candidate : {key, key + ".html", key + "/index.html", std::string("/index.html")}) {
    auto data = files.get_file(candidate);
    if (!data) continue;
    ServedFile served{candidate, content_type_for(candidate), std::move(*data)};
    // The test is made on the key that answered, so "/about" served from "/about.html" is
    // converted too, while a ".htm" file is passed on as it is.
    if (candidate.ends_with(".html")) {
      const std::string text = base::utf8_lossy(
          std::string_view(reinterpret_cast<const char*>(served.body.data()), served.body.size()));
      served.body.assign(text.begin(), text.end());
    }
    return served;
  }
  return std::nullopt;
}

}  // namespace shell
