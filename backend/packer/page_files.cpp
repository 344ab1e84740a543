/*
 * Turns the page folder into a sorted list of paths and bytes, compresses a file's bytes into one
 * Brotli stream, and makes the quoted "'sha256-...'" digest of a script with its CR LF pairs
 * folded.
 */
#include "page_files.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include <brotli/encode.h>
#include <openssl/evp.h>

#include "json_source.h"

namespace packer {

std::vector<PageFile> read_page_folder(const std::filesystem::path& page_dir) {
  if (!std::filesystem::is_directory(page_dir))
    throw InputError("the page folder " + page_dir.string() + " does not exist");
  std::vector<PageFile> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(page_dir)) {
    // Folders and anything else that is not a regular file are skipped.
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    // Reading to the end sets eofbit, so only a stream that stopped for another reason counts as a
    // failed read.
    if (!in.good() && !in.eof()) throw InputError("cannot read " + entry.path().string());
    // For example page_dir/assets/x.png becomes "/assets/x.png", with "/" as separator on every
    // platform.
    files.push_back({"/" + entry.path().lexically_relative(page_dir).generic_string(), std::move(bytes)});
  }
  // The directory iteration order is unspecified; sorting makes the list, and so the generated
  // table, the same on every run.
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
  return files;
}

std::string brotli_compress(const std::string& bytes) {
  // Quality 11 costs a few seconds on the large picture, once per change of
  // the page; the executable is the smaller for it.
  constexpr int quality = 11, window_bits = 22;
  // The buffer is Brotli's worst-case bound for this input, but never under 64 bytes.
  std::string out(std::max<std::size_t>(BrotliEncoderMaxCompressedSize(bytes.size()), 64), '\0');
  // Goes in as the buffer's capacity and comes back as the stream's length.
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(quality, window_bits, BROTLI_MODE_GENERIC, bytes.size(),
                             reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data())))
    throw InputError("Brotli compression failed");
  out.resize(size);
  return out;
}

std::string script_digest(const std::string& bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) text += bytes[i];

  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digest_size = 0;
  if (!EVP_Digest(text.data(), text.size(), digest, &digest_size, EVP_sha256(), nullptr))
    throw InputError("SHA-256 failed");
  // Base64 of n bytes takes 4 * ceil(n / 3) characters plus the NUL EVP_EncodeBlock writes; a
  // 32-byte SHA-256 gives 44.
  unsigned char base64[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
  const int length = EVP_EncodeBlock(base64, digest, static_cast<int>(digest_size));
  return "'sha256-" + std::string(reinterpret_cast<char*>(base64), length) + "'";
}

}  // namespace packer
