/*
 * Checks the parsed app.json and writes C++ source: a `settings()` function that fills a
 * shell::AppSettings field by field, then a `package_name` constant. Each member is read through
 * the strict json_source helpers, so a missing, unknown or wrong-kind member throws InputError
 * with a dotted path such as "app.json.windows[0].width". Strings become literals through
 * cpp_string and numbers through %.17g. The returned page folder and chosen .ico path let the
 * caller find those files.
 */
#include "app_settings.h"

#include <cstdio>

#include "base/semver.h"
#include "cpp_literal.h"
#include "json_source.h"

namespace packer {
namespace {

// As a C++ literal of the same double.
std::string number_member(const nlohmann::json& object, const std::string& where, const char* key) {
  // Zero and negative numbers are refused. Seventeen significant digits are enough for the printed
  // literal to read back as the same double, e.g. 0.1 prints as 0.10000000000000001 and 800 prints
  // as 800.
  const auto& value = member(object, where, key);
  if (!value.is_number() || value.get<double>() <= 0)
    throw InputError(where + "." + key + ": expected a positive number");
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", value.get<double>());
  return buf;
}

bool flag_member(const nlohmann::json& object, const std::string& where, const char* key) {
  const auto& value = member(object, where, key);
  if (!value.is_boolean()) throw InputError(where + "." + key + ": expected true or false");
  return value.get<bool>();
}

std::string optional_text(const nlohmann::json& object, const std::string& where, const char* key) {
  const auto& value = member(object, where, key);
  // JSON null becomes an empty optional. A string is wrapped in std::string(...) so the optional
  // is assigned a string rather than a char pointer.
  if (value.is_null()) return "std::nullopt";
  if (!value.is_string()) throw InputError(where + "." + key + ": expected a string or null");
  return "std::string(" + cpp_string(value.get<std::string>()) + ")";
}

// Every item is followed by ", ", a trailing comma C++ brace lists accept. An empty list gives
// "{}".
std::string text_list(const std::vector<std::string>& texts) {
  std::string out = "{";
  for (const auto& t : texts) out += cpp_string(t) + ", ";
  return out + "}";
}

void write_window(std::ostream& out, const nlohmann::json& window, const std::string& where) {
  expect_members(window, where, {"label", "page", "title", "width", "height", "min_width", "min_height"});
  out << "  {\n    shell::WindowSettings w;\n"
      << "    w.label = " << cpp_string(text_member(window, where, "label")) << ";\n"
      << "    w.page = " << cpp_string(text_member(window, where, "page")) << ";\n"
      << "    w.title = " << cpp_string(text_member(window, where, "title")) << ";\n"
      << "    w.width = " << number_member(window, where, "width") << ";\n"
      << "    w.height = " << number_member(window, where, "height") << ";\n";
  // Either size member switches this on, and number_member then requires both, so giving only
  // min_width throws a missing-member error for min_height.
  if (window.contains("min_width") || window.contains("min_height"))
    out << "    w.min_inner_size = std::pair<double, double>{" << number_member(window, where, "min_width")
        << ", " << number_member(window, where, "min_height") << "};\n";
  out << "    s.windows.push_back(std::move(w));\n  }\n";
}

}  // namespace

SettingsPaths write_settings(std::ostream& out, const nlohmann::json& app) {
  const std::string where = "app.json";
  expect_members(app, where,
                 {"product_name", "version", "identifier", "package_name", "windows", "security",
                  "with_global_api", "page_dir", "icon_files"});
  const std::string version = text_member(app, where, "version");
  // The version is checked before any text is written for this app.
  if (!base::semver_parse(version)) throw InputError(where + ".version: not a semantic version: " + version);

  out << "shell::AppSettings settings() {\n  shell::AppSettings s;\n"
      << "  s.product_name = " << cpp_string(text_member(app, where, "product_name")) << ";\n"
      << "  s.version = " << cpp_string(version) << ";\n"
      << "  s.identifier = " << cpp_string(text_member(app, where, "identifier")) << ";\n";

  const auto& windows = member(app, where, "windows");
  // An empty list is refused like a non-list. Each window's error path carries its index, e.g.
  // "app.json.windows[1]".
  if (!windows.is_array() || windows.empty()) throw InputError(where + ".windows: expected a list of windows");
  for (std::size_t i = 0; i < windows.size(); ++i)
    write_window(out, windows[i], where + ".windows[" + std::to_string(i) + "]");

  const std::string sec = where + ".security";
  const auto& security = member(app, where, "security");
  expect_members(security, sec, {"csp", "dev_csp", "freeze_object_prototype", "capabilities"});
  out << "  s.security.csp = " << optional_text(security, sec, "csp") << ";\n"
      << "  s.security.dev_csp = " << optional_text(security, sec, "dev_csp") << ";\n"
      << "  s.security.freeze_object_prototype = "
      << (flag_member(security, sec, "freeze_object_prototype") ? "true" : "false") << ";\n"
      << "  s.security.capabilities = " << text_list(texts_member(security, sec, "capabilities")) << ";\n";

  SettingsPaths paths{text_member(app, where, "page_dir"), {}};
  const auto icons = texts_member(app, where, "icon_files");
  // The last .ico in the list wins, e.g. ["a.png", "b.ico", "c.ico"] gives "c.ico". The full list,
  // non-.ico names included, is still written to icon_files below.
  for (const auto& icon : icons)
    if (icon.ends_with(".ico")) paths.icon_file = icon;
  if (paths.icon_file.empty()) throw InputError(where + ".icon_files: no .ico file among them");

  // with_global_api and package_name are only type-checked here, after most of the function body
  // has already been written to `out`.
  out << "  s.with_global_api = " << (flag_member(app, where, "with_global_api") ? "true" : "false") << ";\n"
      << "  s.page_dir = " << cpp_string(paths.page_dir) << ";\n"
      << "  s.icon_files = " << text_list(icons) << ";\n"
      << "  return s;\n}\n\n"
      << "const std::string_view package_name = " << cpp_string(text_member(app, where, "package_name"))
      << ";\n\n";
  return paths;
}

}  // namespace packer
