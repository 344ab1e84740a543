/*
 * Builds a minimal 2 x 2 icon file byte by byte and checks both its decoding and the error text of
 * each case decode_ico refuses.
 */
#include "ico.h"

#include <gtest/gtest.h>

namespace packer {
namespace {

// Bytes are appended low first, matching the little-endian fields the decoder reads.
void put(std::string& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

// A 2 x 2 icon: bottom row stored first, pixels as blue, green, red, alpha.
std::string two_by_two(std::uint16_t bits = 32, std::uint32_t compression = 0) {
  std::string image;
  // Bitmap header fields: size 40, width 2, height 4 (twice 2, for the mask), planes 1, bits,
  // compression. Twenty zero bytes then fill out the 40-byte header.
  put(image, 40, 4);
  put(image, 2, 4);
  put(image, 4, 4);
  put(image, 1, 2);
  put(image, bits, 2);
  put(image, compression, 4);
  image.append(20, '\0');
  image += std::string("\x01\x02\x03\x04" "\x05\x06\x07\x08", 8);  // bottom row
  image += std::string("\x11\x12\x13\x14" "\x15\x16\x17\x18", 8);  // top row
  // The mask rows are never read by the decoder but count toward the image size.
  image.append(8, '\0');                                             // mask rows

  std::string ico;
  put(ico, 0, 2);
  put(ico, 1, 2);
  put(ico, 1, 2);
  // The entry holds width 2, height 2 and two zero bytes, then planes 1, bits 32, the image size
  // and offset 22, the 6-byte directory plus the 16-byte entry.
  ico += std::string("\x02\x02\x00\x00", 4);
  put(ico, 1, 2);
  put(ico, 32, 2);
  put(ico, static_cast<std::uint32_t>(image.size()), 4);
  put(ico, 22, 4);
  return ico + image;
}

TEST(DecodeIco, GivesRgbaRowsFromTheTop) {
  const auto image = decode_ico(two_by_two());
  ASSERT_TRUE(image) << image.error();
  EXPECT_EQ(image->width, 2u);
  EXPECT_EQ(image->height, 2u);
  // The top stored row comes out first, and in each pixel the first and third bytes trade places.
  EXPECT_EQ(image->rgba, (std::vector<std::uint8_t>{0x13, 0x12, 0x11, 0x14, 0x17, 0x16, 0x15, 0x18,
                                                     0x03, 0x02, 0x01, 0x04, 0x07, 0x06, 0x05, 0x08}));
}

TEST(DecodeIco, RefusesWhatItCannotRead) {
  std::string two_images = two_by_two();
  // Byte 4 is the image count.
  two_images[4] = 2;
  std::string png = two_by_two();
  // The first four image bytes, right after the 22-byte directory and entry, are overwritten with
  // the PNG signature start.
  png.replace(22, 4, "\x89PNG");
  std::string outside = two_by_two();
  // The file is 86 bytes long, so an offset of 100 starts past its end.
  outside[18] = 100;

  struct Case {
    const char* name;
    std::string file;
    const char* error;
  };
  const Case cases[] = {
      {"empty", "", "not an icon file"},
      {"a cursor", std::string(two_by_two()).replace(2, 1, "\x02"), "not an icon file"},
      {"two images", two_images, "the icon file must hold exactly one image"},
      {"PNG image", png, "the icon image is a PNG; a 32-bit bitmap is needed"},
      {"24-bit bitmap", two_by_two(24), "the icon image is not an uncompressed 32-bit bitmap of 2 x 2"},
      {"compressed bitmap", two_by_two(32, 3), "the icon image is not an uncompressed 32-bit bitmap of 2 x 2"},
      {"image outside the file", outside, "the icon image lies outside the file"},
      {"pixels cut short", two_by_two().substr(0, 22 + 40 + 12), "the icon image lies outside the file"},
  };
  for (const auto& c : cases) {
    const auto image = decode_ico(c.file);
    ASSERT_FALSE(image) << c.name;
    EXPECT_EQ(image.error(), c.error) << c.name;
  }
}

}  // namespace
}  // namespace packer
