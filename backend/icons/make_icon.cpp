// Draws the application icon and writes it as an .ico file:
//   make_icon <out.ico>
// A teal square with the initials "ML" in white capitals, their edges in
// silver, outlined in cyan with a grey drop shadow: five colours, no blending,
// every pixel opaque. One 256 x 256 image stored as a 32-bit bitmap.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int size = 256;

struct Point {
  double x, y;
};
using Polygon = std::vector<Point>;  // convex, any winding

Polygon rect(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

// The initials, 120 pixels tall, centred. Strokes are 22 pixels wide.
std::vector<Polygon> initials() {
  const double top = 68, bottom = 188;
  return {
      rect(31, top, 53, bottom),                           // M, left stem
      rect(109, top, 131, bottom),                         // M, right stem
      {{31, top}, {55, top}, {93, 150}, {69, 150}},        // M, left diagonal
      {{131, top}, {107, top}, {69, 150}, {93, 150}},      // M, right diagonal
      rect(149, top, 171, bottom),                         // L, stem
      rect(149, bottom - 22, 225, bottom),                 // L, foot
  };
}

double segment_distance(Point p, Point a, Point b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

bool inside(Point p, const Polygon& poly) {
  int sign = 0;
  for (std::size_t i = 0; i < poly.size(); ++i) {
    const Point a = poly[i], b = poly[(i + 1) % poly.size()];
    const double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    const int s = cross > 0 ? 1 : cross < 0 ? -1 : 0;
    if (s != 0 && sign != 0 && s != sign) return false;
    if (s != 0) sign = s;
  }
  return true;
}

// Negative inside the letters (the depth), positive outside.
double signed_distance(Point p, const std::vector<Polygon>& shapes) {
  double outside = 1e9, depth = 0;
  for (const auto& poly : shapes) {
    double edge = 1e9;
    for (std::size_t i = 0; i < poly.size(); ++i)
      edge = std::min(edge, segment_distance(p, poly[i], poly[(i + 1) % poly.size()]));
    if (inside(p, poly))
      depth = std::max(depth, edge);
    else
      outside = std::min(outside, edge);
  }
  return depth > 0 ? -depth : outside;
}

struct Rgb {
  std::uint8_t r, g, b;
};
constexpr Rgb teal{0, 128, 128}, white{255, 255, 255}, grey{128, 128, 128}, cyan{0, 255, 255},
    silver{192, 192, 192};

Rgb pixel(Point p, const std::vector<Polygon>& shapes) {
  constexpr double outline = 3, edge = 2.5, shadow_offset = 5;
  const double d = signed_distance(p, shapes);
  if (d <= -edge) return white;
  if (d <= 0) return silver;
  if (d <= outline) return cyan;
  if (signed_distance({p.x - shadow_offset, p.y - shadow_offset}, shapes) <= outline) return grey;
  return teal;
}

void put_le(std::string& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_icon <out.ico>\n";
    return 2;
  }
  const auto shapes = initials();
  constexpr std::uint32_t pixels_size = size * size * 4, mask_size = size * size / 8;
  constexpr std::uint32_t image_size = 40 + pixels_size + mask_size;

  std::string ico;
  put_le(ico, 0, 2);  // icon directory: reserved, type 1 (icon), one image
  put_le(ico, 1, 2);
  put_le(ico, 1, 2);
  put_le(ico, 0, 1);  // directory entry: width and height 0 mean 256
  put_le(ico, 0, 1);
  put_le(ico, 0, 1);  // no palette
  put_le(ico, 0, 1);
  put_le(ico, 1, 2);   // planes
  put_le(ico, 32, 2);  // bits per pixel
  put_le(ico, image_size, 4);
  put_le(ico, 6 + 16, 4);

  put_le(ico, 40, 4);  // bitmap header; its height counts the pixels and the mask
  put_le(ico, size, 4);
  put_le(ico, 2 * size, 4);
  put_le(ico, 1, 2);
  put_le(ico, 32, 2);
  put_le(ico, 0, 4);  // uncompressed
  put_le(ico, pixels_size + mask_size, 4);
  for (int i = 0; i < 4; ++i) put_le(ico, 0, 4);  // resolution, palette sizes

  for (int y = size - 1; y >= 0; --y)  // bitmap rows run from the bottom
    for (int x = 0; x < size; ++x) {
      const Rgb c = pixel({x + 0.5, y + 0.5}, shapes);
      ico += static_cast<char>(c.b);
      ico += static_cast<char>(c.g);
      ico += static_cast<char>(c.r);
      ico += static_cast<char>(0xff);
    }
  ico.append(mask_size, '\0');  // the alpha channel decides; the mask shows everything

  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << ico;
  if (!out.flush()) {
    std::cerr << "make_icon: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
