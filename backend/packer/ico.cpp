/*
 * Decodes an icon file that holds one image stored as an uncompressed 32-bit bitmap into RGBA rows
 * from the top. It checks the icon directory, then its single entry, then the bitmap info header
 * against the entry's size, and finally copies the pixels with rows flipped and channels
 * reordered. Each refusal returns a distinct error text.
 */
#include "ico.h"

#include <algorithm>
#include <string>

namespace packer {
namespace {

// Reads `width` bytes at `at` as a little-endian number. The caller must make sure those bytes
// exist.
std::uint32_t le(std::string_view bytes, std::size_t at, std::size_t width) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < width; ++i)
    v |= std::uint32_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
  return v;
}

}  // namespace

base::Result<RgbaImage> decode_ico(std::string_view file) {
  constexpr std::size_t dir_size = 6, entry_size = 16, info_size = 40;
  // The header needs a zero reserved field, type 1 (2 would be a cursor) and, at offset 4, an
  // image count.
  if (file.size() < dir_size + entry_size || le(file, 0, 2) != 0 || le(file, 2, 2) != 1)
    return base::error("not an icon file");
  if (le(file, 4, 2) != 1) return base::error("the icon file must hold exactly one image");

  // A size byte of 0 in the entry stands for 256.
  const std::uint32_t width = file[6] ? static_cast<unsigned char>(file[6]) : 256;
  const std::uint32_t height = file[7] ? static_cast<unsigned char>(file[7]) : 256;
  // The image's byte length and start offset come from the single directory entry.
  const std::uint32_t size = le(file, 14, 4), offset = le(file, 18, 4);
  // The bound is written as size > file.size() - offset so the addition cannot overflow.
  if (offset > file.size() || size > file.size() - offset) return base::error("the icon image lies outside the file");
  const std::string_view image = file.substr(offset, size);
  if (image.starts_with("\x89PNG")) return base::error("the icon image is a PNG; a 32-bit bitmap is needed");
  if (image.size() < info_size) return base::error("the icon image is cut short");

  const std::uint32_t header = le(image, 0, 4);
  // The bitmap's height counts the colour rows plus the mask rows, hence twice the icon height.
  // Planes must be 1, bits 32 and compression 0.
  if (header < info_size || le(image, 4, 4) != width || le(image, 8, 4) != 2 * height ||
      le(image, 12, 2) != 1 || le(image, 14, 2) != 32 || le(image, 16, 4) != 0)
    return base::error("the icon image is not an uncompressed 32-bit bitmap of " +
                       std::to_string(width) + " x " + std::to_string(height));
  const std::size_t row_bytes = std::size_t{width} * 4;
  // Pixels start after the header length the bitmap states, which may exceed 40. The min keeps the
  // subtraction from wrapping when that length is past the image end.
  if (image.size() - std::min<std::size_t>(header, image.size()) < row_bytes * height)
    return base::error("the icon image is cut short");

  // Bitmap rows run from the bottom, pixels as blue, green, red, alpha.
  RgbaImage out{width, height, std::vector<std::uint8_t>(row_bytes * height)};
  for (std::uint32_t y = 0; y < height; ++y) {
    // Output row y comes from stored row height-1-y, e.g. with height 2, output row 0 reads stored
    // row 1.
    const std::string_view row = image.substr(header + row_bytes * (height - 1 - y), row_bytes);
    std::uint8_t* dst = out.rgba.data() + row_bytes * y;
    for (std::uint32_t x = 0; x < width; ++x) {
      // Stored blue and red trade places, while green and alpha stay where they are.
      dst[4 * x + 0] = static_cast<std::uint8_t>(row[4 * x + 2]);
      dst[4 * x + 1] = static_cast<std::uint8_t>(row[4 * x + 1]);
      dst[4 * x + 2] = static_cast<std::uint8_t>(row[4 * x + 0]);
      dst[4 * x + 3] = static_cast<std::uint8_t>(row[4 * x + 3]);
    }
  }
  return out;
}

}  // namespace packer
