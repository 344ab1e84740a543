/*
 * Reads each .json file in the access folder as a permission manifest named by its file stem, then
 * writes a `permission_manifests()` function that fills a map of shell::PermissionManifest. All
 * files are parsed before any text is written, and the std::map emits manifests in name order
 * whatever order the directory listing gives. Each manifest is checked for unknown members,
 * duplicate permission identifiers and default permissions that name no permission.
 */
#include "manifests.h"

#include <fstream>
#include <map>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "cpp_literal.h"
#include "json_source.h"

namespace packer {
namespace {

// A missing list gives an empty brace list, while a present one must be a list of strings.
std::string text_list(const nlohmann::json& object, const std::string& where, const char* key) {
  if (!object.contains(key)) return "{}";
  std::string out = "{";
  for (const auto& t : texts_member(object, where, key)) out += cpp_string(t) + ", ";
  return out + "}";
}

std::string optional_json_list(const nlohmann::json& object, const std::string& where, const char* key) {
  // A missing list gives std::nullopt, keeping "absent" apart from an empty []. Elements are
  // rebuilt through json_expression and may be of any JSON kind.
  if (!object.contains(key)) return "std::nullopt";
  const auto& list = object.at(key);
  if (!list.is_array()) throw InputError(where + "." + key + ": expected a list");
  std::string out = "std::vector<nlohmann::json>{";
  for (const auto& item : list) out += json_expression(item) + ", ";
  return out + "}";
}

void write_manifest(std::ostream& out, const std::string& key, const nlohmann::json& manifest,
                    const std::string& where) {
  expect_members(manifest, where, {"default_permissions", "permissions"});
  // The generated map's operator[] creates the manifest entry under this name.
  out << "  {\n    shell::PermissionManifest& m = manifests[" << cpp_string(key) << "];\n"
      << "    m.default_set = shell::PermissionSet{\"default\", \"\", "
      << text_list(manifest, where, "default_permissions") << "};\n";
  const auto& permissions = member(manifest, where, "permissions");
  if (!permissions.is_array()) throw InputError(where + ".permissions: expected a list");
  std::set<std::string> identifiers;
  for (std::size_t i = 0; i < permissions.size(); ++i) {
    const auto& p = permissions[i];
    const std::string at = where + ".permissions[" + std::to_string(i) + "]";
    expect_members(p, at, {"identifier", "description", "allowed_commands", "denied_commands",
                           "scope_allow", "scope_deny"});
    const std::string identifier = text_member(p, at, "identifier");
    // insert returns false for an identifier already seen in this manifest.
    if (!identifiers.insert(identifier).second)
      throw InputError(at + ": permission \"" + identifier + "\" given twice");
    const std::string id = cpp_string(identifier);
    // A description is optional and, when present, must be a string.
    const std::string description =
        p.contains("description") ? "std::string(" + cpp_string(text_member(p, at, "description")) + ")"
                                  : "std::nullopt";
    out << "    m.permissions[" << id << "] = shell::Permission{" << id << ", " << description << ", "
        << text_list(p, at, "allowed_commands") << ", " << text_list(p, at, "denied_commands") << ", "
        << optional_json_list(p, at, "scope_allow") << ", " << optional_json_list(p, at, "scope_deny")
        << "};\n";
  }
  // Defaults are checked only after every permission is collected, so they may name permissions
  // listed later. A throw here abandons output already written.
  if (manifest.contains("default_permissions"))
    for (const auto& name : texts_member(manifest, where, "default_permissions"))
      if (!identifiers.count(name))
        throw InputError(where + ".default_permissions: no permission \"" + name + "\"");
  out << "  }\n";
}

}  // namespace

void write_manifests(std::ostream& out, const std::filesystem::path& access_dir) {
  std::map<std::string, nlohmann::json> manifests;
  for (const auto& entry : std::filesystem::directory_iterator(access_dir)) {
    // Subfolders and files without the .json extension are skipped.
    if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string where = "access/" + entry.path().filename().string();
    try {
      // The stem names the manifest, e.g. "fs.json" gives "fs". Parse errors are rethrown as
      // InputError naming the file.
      manifests[entry.path().stem().string()] = nlohmann::json::parse(in);
    } catch (const nlohmann::json::exception& e) {
      throw InputError(where + ": " + e.what());
    }
  }
  out << "std::map<std::string, shell::PermissionManifest> permission_manifests() {\n"
      << "  std::map<std::string, shell::PermissionManifest> manifests;\n";
  // Each error path is rebuilt from the manifest name, e.g. "access/fs.json".
  for (const auto& [key, manifest] : manifests)
    write_manifest(out, key, manifest, "access/" + key + ".json");
  out << "  return manifests;\n}\n\n";
}

}  // namespace packer
