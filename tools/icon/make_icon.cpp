// Draws the engine's icon: a night sky over a message window with a name
// plate, two lines of text and the click mark. The same shapes are written as
// SVG and rasterised into PNGs of the usual sizes, so the two never disagree.
//
//   make_icon OUT_DIR SIZE...   writes OUT_DIR/kvengine.svg and OUT_DIR/SIZE.png

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr double kCanvas = 256;

struct Colour {
  uint8_t r, g, b;
  double alpha = 1.0;
};

enum class Kind { RoundedRect, Circle, Triangle };

// One shape in the icon's 256×256 coordinates, painted in list order.
struct Shape {
  Kind kind;
  double a, b, c, d, radius;  // rect: x, y, width, height; circle: cx, cy, r; triangle: see points
  double points[6];
  Colour fill;
};

Shape Rect(double x, double y, double w, double h, double r, Colour fill) {
  return {Kind::RoundedRect, x, y, w, h, r, {}, fill};
}
Shape Circle(double cx, double cy, double r, Colour fill) { return {Kind::Circle, cx, cy, r, 0, 0, {}, fill}; }
Shape Triangle(double x0, double y0, double x1, double y1, double x2, double y2, Colour fill) {
  return {Kind::Triangle, 0, 0, 0, 0, 0, {x0, y0, x1, y1, x2, y2}, fill};
}

const Colour kNight{0x1f, 0x2a, 0x4a};
const Colour kDusk{0x3a, 0x4f, 0x86};
const Colour kMoon{0xf4, 0xd5, 0x8d};
const Colour kPaper{0xf5, 0xf1, 0xe8};
const Colour kFrame{0x8f, 0xb3, 0xff};
const Colour kAccent{0xe0, 0x70, 0x3a};

const std::vector<Shape>& Shapes() {
  static const std::vector<Shape> shapes = {
      Rect(0, 0, 256, 256, 48, kNight),
      Rect(0, 96, 256, 160, 0, kDusk),  // clipped to the rounded square below
      Circle(178, 70, 34, kMoon),
      Circle(194, 58, 30, kNight),  // leaves a crescent
      Circle(70, 50, 5, kMoon),
      Circle(112, 82, 4, kMoon),
      Circle(44, 96, 3, kMoon),
      Rect(24, 128, 208, 100, 16, kFrame),
      Rect(30, 134, 196, 88, 12, kPaper),
      Rect(38, 110, 84, 32, 10, kAccent),
      Rect(50, 160, 150, 12, 6, kNight),
      Rect(50, 186, 112, 12, 6, kNight),
      Triangle(188, 190, 212, 190, 200, 206, kAccent),
  };
  return shapes;
}

bool InRoundedRect(const Shape& s, double x, double y) {
  if (x < s.a || y < s.b || x >= s.a + s.c || y >= s.b + s.d) return false;
  const double r = s.radius;
  const double cx = std::clamp(x, s.a + r, s.a + s.c - r);
  const double cy = std::clamp(y, s.b + r, s.b + s.d - r);
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

bool InTriangle(const Shape& s, double x, double y) {
  const double* p = s.points;
  auto side = [&](int i, int j) { return (p[j] - p[i]) * (y - p[i + 1]) - (p[j + 1] - p[i + 1]) * (x - p[i]); };
  const double d0 = side(0, 2), d1 = side(2, 4), d2 = side(4, 0);
  return (d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0);
}

bool Inside(const Shape& s, double x, double y) {
  switch (s.kind) {
    case Kind::RoundedRect: return InRoundedRect(s, x, y);
    case Kind::Circle: return (x - s.a) * (x - s.a) + (y - s.b) * (y - s.b) <= s.c * s.c;
    case Kind::Triangle: return InTriangle(s, x, y);
  }
  return false;
}

// The colour and coverage at one point: everything is clipped to the first
// shape, the rounded square.
bool Sample(double x, double y, double rgb[3]) {
  const std::vector<Shape>& shapes = Shapes();
  if (!Inside(shapes[0], x, y)) return false;
  for (const Shape& s : shapes) {
    if (!Inside(s, x, y)) continue;
    rgb[0] = s.fill.r;
    rgb[1] = s.fill.g;
    rgb[2] = s.fill.b;
  }
  return true;
}

bool Encode(FILE* file, const std::vector<uint8_t>& rgba, int size) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < size; ++y) png_write_row(png, &rgba[static_cast<size_t>(y) * size * 4]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool WritePng(const std::string& path, int size) {
  constexpr int kSub = 4;  // 4×4 samples a pixel
  std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4);
  const double scale = kCanvas / size;
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      double sum[3] = {0, 0, 0};
      int covered = 0;
      for (int sy = 0; sy < kSub; ++sy) {
        for (int sx = 0; sx < kSub; ++sx) {
          double rgb[3];
          if (!Sample((px + (sx + 0.5) / kSub) * scale, (py + (sy + 0.5) / kSub) * scale, rgb)) continue;
          for (int i = 0; i < 3; ++i) sum[i] += rgb[i];
          ++covered;
        }
      }
      uint8_t* out = &rgba[(static_cast<size_t>(py) * size + px) * 4];
      for (int i = 0; i < 3; ++i) out[i] = covered ? static_cast<uint8_t>(std::lround(sum[i] / covered)) : 0;
      out[3] = static_cast<uint8_t>(covered * 255 / (kSub * kSub));
    }
  }
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool encoded = Encode(file, rgba, size);
  return std::fclose(file) == 0 && encoded;
}

std::string Hex(const Colour& c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
  return text;
}

bool WriteSvg(const std::string& path) {
  std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n"
      "  <defs><clipPath id=\"icon\"><rect width=\"256\" height=\"256\" rx=\"48\"/></clipPath></defs>\n"
      "  <g clip-path=\"url(#icon)\">\n";
  char line[256];
  for (const Shape& s : Shapes()) {
    switch (s.kind) {
      case Kind::RoundedRect:
        std::snprintf(line, sizeof line, "    <rect x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" rx=\"%g\" fill=\"%s\"/>\n",
                      s.a, s.b, s.c, s.d, s.radius, Hex(s.fill).c_str());
        break;
      case Kind::Circle:
        std::snprintf(line, sizeof line, "    <circle cx=\"%g\" cy=\"%g\" r=\"%g\" fill=\"%s\"/>\n", s.a, s.b, s.c,
                      Hex(s.fill).c_str());
        break;
      case Kind::Triangle:
        std::snprintf(line, sizeof line, "    <polygon points=\"%g,%g %g,%g %g,%g\" fill=\"%s\"/>\n", s.points[0],
                      s.points[1], s.points[2], s.points[3], s.points[4], s.points[5], Hex(s.fill).c_str());
        break;
    }
    svg += line;
  }
  svg += "  </g>\n</svg>\n";
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(svg.data(), 1, svg.size(), file) == svg.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_icon OUT_DIR SIZE...\n");
    return 2;
  }
  const std::string dir = argv[1];
  if (!WriteSvg(dir + "/kvengine.svg")) {
    std::fprintf(stderr, "make_icon: cannot write %s/kvengine.svg\n", dir.c_str());
    return 1;
  }
  for (int i = 2; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size < 8 || size > 1024 || !WritePng(dir + "/" + argv[i] + ".png", size)) {
      std::fprintf(stderr, "make_icon: cannot write a %s px icon\n", argv[i]);
      return 1;
    }
  }
  return 0;
}
