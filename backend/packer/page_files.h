#pragma once
// The page folder as the packer packs it.

#include <filesystem>
#include <string>
#include <vector>

namespace packer {

struct PageFile {
  std::string path;   // "/" + the path inside the page folder, "/" as separator
  std::string bytes;  // as the file lies, unchanged
};

// Every regular file below `page_dir`, in path order.
std::vector<PageFile> read_page_folder(const std::filesystem::path& page_dir);

// One Brotli stream, 22-bit window.
std::string brotli_compress(const std::string& bytes);

// "'sha256-<base64>'" of the bytes with every CR LF pair made a single LF.
std::string script_digest(const std::string& bytes);

}  // namespace packer
