// Build-time generator of the application context's constant data.
//   packer <backend-dir> <out.cpp>
// Reads <backend-dir>/app.json, the page folder it names, <backend-dir>/access/
// and the icon, and writes one C++ source defining what context/packed_data.h
// declares.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app_settings.h"
#include "cpp_literal.h"
#include "hash_layout.h"
#include "ico.h"
#include "json_source.h"
#include "manifests.h"
#include "page_files.h"

namespace fs = std::filesystem;

namespace packer {
namespace {

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw InputError("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string hex(std::uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%016llxULL", static_cast<unsigned long long>(v));
  return buf;
}

std::string displacements(const HashLayout& layout, const std::string& name) {
  std::string out = "constexpr Displacement " + name + "[] = {";
  for (const auto& d : layout.displacements)
    out += "{" + std::to_string(d.d1) + "u, " + std::to_string(d.d2) + "u}, ";
  return out + "};\n";
}

const PageFile& find_page_file(const std::vector<PageFile>& files, const std::string& path) {
  for (const auto& f : files)
    if (f.path == path) return f;
  throw InputError("the page folder has no " + path.substr(1));
}

// The rows in table order; returns the found hash key for the build log.
std::uint64_t write_page_table(std::ostream& out, const std::vector<PageFile>& files) {
  std::vector<std::string> keys;
  for (const auto& f : files) keys.push_back(f.path);
  auto layout = find_hash_layout(keys);
  if (!layout) throw InputError("page files: " + layout.error());
  auto empty = find_hash_layout({});
  if (!empty) throw InputError(empty.error());

  out << "namespace {\n";
  for (std::size_t row = 0; row < files.size(); ++row) {
    out << "constexpr unsigned char file_" << row << "[] = ";
    write_bytes_literal(out, brotli_compress(files[layout->key_of_row[row]].bytes));
    out << ";\n";
  }
  if (!files.empty()) {
    out << displacements(*layout, "file_displacements");
    out << "constexpr PackedFiles::Row file_rows[] = {\n";
    for (std::size_t row = 0; row < files.size(); ++row)
      out << "  {" << cpp_string(files[layout->key_of_row[row]].path) << ", {file_" << row
          << ", sizeof file_" << row << " - 1}},\n";
    out << "};\n";
  }
  out << "constexpr PackedScriptHash global_hashes[] = {\n";
  for (const char* script : {"/app.js", "/core.js"})
    out << "  {shell::ScriptHash::Kind::script, " << cpp_string(script_digest(find_page_file(files, script).bytes))
        << "},\n";
  out << "};\n}  // namespace\n\n"
      << "constinit const PackedFiles page_files{" << (files.empty() ? "{}, {}" : "file_displacements, file_rows")
      << ", " << hex(layout->hash_key) << "};\n"
      << "constinit const std::span<const PackedScriptHash> global_script_hashes{global_hashes};\n"
      << "constinit const PackedScriptHashes page_script_hashes{{}, {}, " << hex(empty->hash_key) << "};\n\n";
  return layout->hash_key;
}

void write_icon(std::ostream& out, const RgbaImage& icon) {
  out << "namespace {\nconstexpr unsigned char icon_rgba[] = ";
  write_bytes_literal(out, std::string_view(reinterpret_cast<const char*>(icon.rgba.data()), icon.rgba.size()));
  out << ";\n}  // namespace\n"
      << "constinit const std::span<const std::uint8_t> default_window_icon_rgba{icon_rgba, sizeof icon_rgba - 1};\n"
      << "constinit const std::uint32_t default_window_icon_width = " << icon.width << ";\n"
      << "constinit const std::uint32_t default_window_icon_height = " << icon.height << ";\n";
}

// Written beside the target and renamed over it, so a failed run never
// leaves half a source behind.
void write_whole(const fs::path& target, const std::string& text) {
  const fs::path temporary = target.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) throw InputError("cannot write " + temporary.string());
  }
  fs::rename(temporary, target);
}

}  // namespace
}  // namespace packer

int main(int argc, char** argv) {
  using namespace packer;
  if (argc != 3) {
    std::cerr << "usage: packer <backend-dir> <out.cpp>\n";
    return 2;
  }
  try {
    const fs::path backend = argv[1];
    nlohmann::json app;
    try {
      app = nlohmann::json::parse(read_file(backend / "app.json"));
    } catch (const nlohmann::json::exception& e) {
      throw InputError(std::string("app.json: ") + e.what());
    }

    std::ostringstream out;
    out << "// Generated at build time by the packer from backend/app.json, the page folder,\n"
           "// backend/access/ and the icon. Do not edit.\n"
           "#include \"context/packed_data.h\"\n\n"
           "#include <cstdint>\n#include <optional>\n#include <utility>\n\n"
           "namespace context::packed {\n\n";
    const SettingsPaths paths = write_settings(out, app);
    write_manifests(out, backend / "access");
    const auto files = read_page_folder(backend / paths.page_dir);
    const std::uint64_t hash_key = write_page_table(out, files);
    auto icon = decode_ico(read_file(backend / paths.icon_file));
    if (!icon) throw InputError(paths.icon_file + ": " + icon.error());
    write_icon(out, *icon);
    out << "\n}  // namespace context::packed\n";

    write_whole(argv[2], out.str());
    std::printf("packed %zu page files, hash key 0x%016llx\n", files.size(),
                static_cast<unsigned long long>(hash_key));
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "packer: " << e.what() << "\n";
    return 1;
  }
}
