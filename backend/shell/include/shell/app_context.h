#pragma once
// What the shell needs to know about an application, fixed when the program
// is built and handed over once at start-up.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/semver.h"
#include "shell/access_rules.h"

namespace shell {

struct WindowSettings {
  std::string label;
  bool create = true;
  std::string page;  // a path of the packed page files, e.g. "index.html"
  std::string title;
  double width = 800, height = 600;  // inner size, logical pixels
  std::optional<std::pair<double, double>> min_inner_size;
  std::optional<std::pair<double, double>> max_inner_size;
  bool resizable = true, maximizable = true, minimizable = true, closable = true;
  bool decorations = true, visible = true, focus = true, focusable = true, shadow = true;
  bool drag_drop = true;
  bool fullscreen = false, maximized = false, transparent = false;
  bool always_on_top = false, always_on_bottom = false, skip_taskbar = false;
  bool content_protected = false, use_https_scheme = false, incognito = false;
  bool zoom_hotkeys = false, browser_extensions = false, scripts_disabled = false;
  bool autofill = true;
};

struct SecuritySettings {
  std::optional<std::string> csp, dev_csp;
  bool freeze_object_prototype = false;
  std::vector<std::string> capabilities;
};

struct AppSettings {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowSettings> windows;
  SecuritySettings security;
  bool with_global_api = false;
  std::string page_dir;
  std::vector<std::string> icon_files;
};

struct ProductInfo {
  std::string app_name;
  base::SemanticVersion app_version;
  std::string authors;
  std::string description;
  std::string package_name;
};

struct WindowIcon {
  std::vector<std::uint8_t> rgba;  // red, green, blue, alpha; rows from the top
  std::uint32_t width = 0, height = 0;
};

struct ScriptHash {
  enum class Kind { script, style } kind = Kind::script;
  std::string value;  // "'sha256-<base64>'"
};

// The packed page files, behind the four operations the shell uses.
class PageAssets {
 public:
  virtual ~PageAssets() = default;
  virtual void setup() = 0;
  // The decompressed file, in a new buffer; nothing when the key is no row's
  // path or its stream cannot be decoded to its end.
  virtual std::optional<std::vector<std::uint8_t>> get_file(std::string_view key) const = 0;
  // Rows in table order with their stored (compressed) bytes.
  virtual std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> list_files() const = 0;
  virtual std::vector<ScriptHash> script_hashes_for(std::string_view html_path) const = 0;
};

struct AppContext {
  AppSettings config;
  std::unique_ptr<PageAssets> page_files;
  ProductInfo product_info;
  AccessRules access_rules;
  std::optional<std::vector<std::uint8_t>> app_icon;
  WindowIcon default_window_icon;
  std::vector<std::string> global_api_scripts;  // core, dialog, opener
};

}  // namespace shell
