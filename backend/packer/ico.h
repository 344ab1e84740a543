#pragma once
// Reads the picture out of an icon file: one image, stored as a 32-bit
// uncompressed bitmap (the common form for a 256 x 256 icon with alpha).

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace packer {

struct RgbaImage {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // rows from the top
};

base::Result<RgbaImage> decode_ico(std::string_view file);

}  // namespace packer
