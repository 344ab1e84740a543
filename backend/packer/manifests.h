#pragma once
// The permission manifests (backend/access/<key>.json) written out as the
// generated `permission_manifests()`.

#include <filesystem>
#include <ostream>

namespace packer {

// One manifest per .json file of `access_dir`, keyed by the file's stem, in
// key order. Throws InputError on a malformed file.
void write_manifests(std::ostream& out, const std::filesystem::path& access_dir);

}  // namespace packer
