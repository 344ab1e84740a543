#include "shell/xdg/xdg_paths.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

namespace shell {

namespace {

namespace fs = std::filesystem;

base::Error unknown_path() { return base::error("unknown path"); }

// An environment variable that holds an absolute path; relative values are
// invalid by the XDG rules and count as unset.
std::optional<fs::path> absolute_env(const char* name) {
  const char* value = std::getenv(name);
  if (!value || value[0] != '/') return std::nullopt;
  return fs::path(value);
}

std::string without_trailing_slashes(std::string text) {
  text.resize(text.find_last_not_of('/') + 1);  // npos + 1 is 0: "/" gives ""
  return text;
}

// $HOME without trailing slashes, "" for the root: "/..." joined to it holds no "//".
std::optional<std::string> home_text() {
  if (auto home = absolute_env("HOME")) return without_trailing_slashes(home->string());
  return std::nullopt;
}

// A folder as answered: without trailing slashes, the root as "/".
fs::path folder(const std::string& text) {
  const std::string trimmed = without_trailing_slashes(text);
  return trimmed.empty() ? fs::path("/") : fs::path(trimmed);
}

std::optional<fs::path> home_dir() {
  if (auto home = home_text()) return folder(*home);
  return std::nullopt;
}

std::optional<fs::path> config_home() {
  if (auto dir = absolute_env("XDG_CONFIG_HOME")) return dir;
  if (auto home = home_dir()) return *home / ".config";
  return std::nullopt;
}

// The value of one line `XDG_DOCUMENTS_DIR="..."`: quoted, with backslash
// escapes, either absolute or starting with $HOME.
std::optional<fs::path> user_dir_value(std::string_view quoted) {
  if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return std::nullopt;
  quoted = quoted.substr(1, quoted.size() - 2);
  std::string value;
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    if (quoted[i] == '\\' && i + 1 < quoted.size()) ++i;
    value += quoted[i];
  }
  constexpr std::string_view home_prefix = "$HOME";
  if (std::string_view(value).starts_with(home_prefix) &&
      (value.size() == home_prefix.size() || value[home_prefix.size()] == '/')) {
    const auto home = home_text();
    if (!home) return std::nullopt;
    return folder(*home + value.substr(home_prefix.size()));
  }
  if (value.starts_with('/')) return folder(value);
  return std::nullopt;
}

std::optional<fs::path> documents_from_user_dirs() {
  const auto config = config_home();
  if (!config) return std::nullopt;
  std::ifstream file(*config / "user-dirs.dirs");
  std::optional<fs::path> found;
  constexpr std::string_view key = "XDG_DOCUMENTS_DIR=";
  for (std::string line; std::getline(file, line);) {
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) continue;
    std::string_view rest = std::string_view(line).substr(start);
    if (!rest.starts_with(key)) continue;
    rest.remove_prefix(key.size());
    const std::size_t end = rest.find_last_not_of(" \t\r");
    // A later line overrides an earlier one, as when the file is sourced.
    if (auto value = user_dir_value(rest.substr(0, end == std::string_view::npos ? 0 : end + 1))) found = value;
  }
  return found;
}

class XdgPathService final : public PathService {
 public:
  base::Result<fs::path> documents_dir() const override { return xdg_documents_dir(); }
  base::Result<fs::path> state_dir() const override { return xdg_state_dir(); }
};

}  // namespace

base::Result<fs::path> xdg_documents_dir() {
  if (auto documents = documents_from_user_dirs()) return *documents;
  // As xdg-user-dir does: with no usable entry the Documents folder is the home folder.
  if (auto home = home_dir()) return *home;
  return unknown_path();
}

base::Result<fs::path> xdg_local_data_dir() {
  if (auto dir = absolute_env("XDG_DATA_HOME")) return *dir;
  if (auto home = home_dir()) return *home / ".local" / "share";
  return unknown_path();
}

base::Result<fs::path> xdg_state_dir() {
  if (auto dir = absolute_env("XDG_STATE_HOME")) return *dir;
  if (auto home = home_dir()) return *home / ".local" / "state";
  return unknown_path();
}

std::shared_ptr<PathService> xdg_path_service() { return std::make_shared<XdgPathService>(); }

}  // namespace shell
