#pragma once
// The application's settings (backend/app.json) checked and written out as
// the generated `settings()` and `package_name`.

#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

namespace packer {

struct SettingsPaths {
  std::string page_dir;   // relative to the backend folder
  std::string icon_file;  // the .ico of the icon list, relative to the backend folder
};

// Throws InputError when a member is missing, unknown or of the wrong kind, or
// the version is not a semantic version.
SettingsPaths write_settings(std::ostream& out, const nlohmann::json& app);

}  // namespace packer
