#pragma once
// What the packer generates at build time from backend/app.json, the page
// folder, backend/access/ and the icon. All of it is constant data, except the
// settings and manifests, which are made afresh on every call.

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "context/perfect_hash.h"
#include "shell/access_rules.h"
#include "shell/app_context.h"

namespace context {

struct PackedScriptHash {
  shell::ScriptHash::Kind kind = shell::ScriptHash::Kind::script;
  std::string_view value;
};

using PackedFiles = PerfectHashMap<std::span<const std::uint8_t>>;
using PackedScriptHashes = PerfectHashMap<std::span<const PackedScriptHash>>;

namespace packed {

// Path ("/" + path in the page folder) to its Brotli stream.
extern const PackedFiles page_files;
extern const std::span<const PackedScriptHash> global_script_hashes;
extern const PackedScriptHashes page_script_hashes;

shell::AppSettings settings();
extern const std::string_view package_name;
std::map<std::string, shell::PermissionManifest> permission_manifests();

extern const std::span<const std::uint8_t> default_window_icon_rgba;
extern const std::uint32_t default_window_icon_width, default_window_icon_height;

}  // namespace packed
}  // namespace context
