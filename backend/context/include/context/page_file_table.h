#pragma once
// The packed page files as the shell sees them. A plain value referring to
// constant data; copying it copies three views.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "context/packed_data.h"
#include "shell/app_context.h"

namespace context {

class PageFileTable final : public shell::PageAssets {
 public:
  PageFileTable(PackedFiles files, std::span<const PackedScriptHash> global_script_hashes,
                PackedScriptHashes page_script_hashes)
      : files(files), global_script_hashes(global_script_hashes),
        page_script_hashes(page_script_hashes) {}

  PackedFiles files;
  std::span<const PackedScriptHash> global_script_hashes;
  PackedScriptHashes page_script_hashes;

  void setup() override {}
  std::optional<std::vector<std::uint8_t>> get_file(std::string_view key) const override;
  std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> list_files() const override;
  std::vector<shell::ScriptHash> script_hashes_for(std::string_view html_path) const override;
};

// The whole Brotli stream decoded, or nothing when it is cut short, malformed
// or followed by stray bytes.
std::optional<std::vector<std::uint8_t>> brotli_decode(std::span<const std::uint8_t> stream);

}  // namespace context
