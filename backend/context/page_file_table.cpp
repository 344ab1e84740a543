/*
 * Serves page files from a perfect-hash table of Brotli streams and decodes a file afresh on each
 * get_file call. list_files hands out the stored compressed views as they are. script_hashes_for
 * gathers the global hashes followed by the page's own.
 */
#include "context/page_file_table.h"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

namespace context {

std::optional<std::vector<std::uint8_t>> brotli_decode(std::span<const std::uint8_t> stream) {
  // The deleter frees the decoder on every return path, including failures.
  const std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return std::nullopt;

  // Sized, not just reserved: the decoder writes straight into it.
  std::vector<std::uint8_t> out(stream.size());
  std::size_t produced = 0;
  const std::uint8_t* next_in = stream.data();
  std::size_t available_in = stream.size();
  for (;;) {
    // next_out is recomputed from produced on each round because resize may move the buffer.
    std::uint8_t* next_out = out.data() + produced;
    std::size_t available_out = out.size() - produced;
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    // available_out counts the unused tail, so the bytes written so far are size minus that tail.
    produced = out.size() - available_out;
    switch (result) {
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        // Doubles the buffer, with at least 4096 bytes, so that an empty or tiny starting buffer
        // still grows.
        out.resize(std::max<std::size_t>(out.size() * 2, 4096));
        continue;
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Input left over after the end of the stream counts as stray bytes and is refused.
        if (available_in != 0) return std::nullopt;
        out.resize(produced);
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // all input was given: the stream is cut
      case BROTLI_DECODER_RESULT_ERROR:
        return std::nullopt;
    }
  }
}

std::optional<std::vector<std::uint8_t>> PageFileTable::get_file(std::string_view key) const {
  const auto* stream = files.find(key);
  if (!stream) return std::nullopt;
  return brotli_decode(*stream);
}

std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> PageFileTable::list_files()
    const {
  // Rows in table order with their compressed views; nothing is decoded here.
  return {files.entries.begin(), files.entries.end()};
}

std::vector<shell::ScriptHash> PageFileTable::script_hashes_for(std::string_view html_path) const {
  std::vector<shell::ScriptHash> out;
  const auto add = [&out](std::span<const PackedScriptHash> hashes) {
    for (const auto& h : hashes) out.push_back({h.kind, std::string(h.value)});
  };
  add(global_script_hashes);
  // Page hashes are added only when the path is a key, and always after the global ones.
  if (const auto* page = page_script_hashes.find(html_path)) add(*page);
  return out;
}

}  // namespace context
