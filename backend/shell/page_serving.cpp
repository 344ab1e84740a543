#include "shell/page_serving.h"

#include <array>
#include <utility>

namespace shell {

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_digit(text[i + 1]), low = hex_digit(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

bool ends_with(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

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
  const auto slash = key.rfind('/');
  const auto dot = key.rfind('.');
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    std::string extension(key.substr(dot));
    for (char& c : extension)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (const auto& [suffix, type] : types)
      if (extension == suffix) return std::string(type);
  }
  return "application/octet-stream";
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  static constexpr std::string_view replacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(bytes.size());
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  std::size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
    if (lead < 0x80) length = 1;
    else if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    if (length == 0) {
      out += replacement;
      ++i;
      continue;
    }
    // The longest valid start of a sequence is replaced as one unit.
    std::size_t valid = 1;
    while (valid < length && i + valid < bytes.size()) {
      const unsigned char next = byte(i + valid);
      const unsigned char min = valid == 1 ? low : 0x80, max = valid == 1 ? high : 0xBF;
      if (next < min || next > max) break;
      ++valid;
    }
    if (valid == length) out.append(bytes.substr(i, length));
    else out += replacement;
    i += valid;
  }
  return out;
}

std::optional<ServedFile> serve_page_file(const PageAssets& files, std::string_view url_path) {
  if (ends_with(url_path, "/")) url_path.remove_suffix(1);
  std::string path = percent_decode(url_path);
  if (!path.empty() && path.front() == '/') path.erase(0, 1);
  if (path.empty()) path = "index.html";
  const std::string key = "/" + path;

  for (const std::string& candidate : {key, key + ".html", key + "/index.html", std::string("/index.html")}) {
    auto data = files.get_file(candidate);
    if (!data) continue;
    ServedFile served{candidate, content_type_for(candidate), std::move(*data)};
    if (ends_with(candidate, ".html")) {
      const std::string text = utf8_lossy(
          std::string_view(reinterpret_cast<const char*>(served.body.data()), served.body.size()));
      served.body.assign(text.begin(), text.end());
    }
    return served;
  }
  return std::nullopt;
}

}  // namespace shell
