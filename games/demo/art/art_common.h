#pragma once
// Drawing helpers shared by the demo's art generators: colours mixed in
// doubles, pixels put with clipping, boxes, discs and gradients, and the PNG
// writer every picture leaves through.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

#include "base/bitmap.h"
#include "base/png.h"
#include "text/glyph_renderer.h"
#include "base/random.h"

namespace demo_art {

using kv::Bitmap;

struct Colour {
  double r, g, b;
};

inline Colour Mix(Colour a, Colour b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

inline void Put(Bitmap& bmp, int x, int y, Colour c) {
  if (x < 0 || y < 0 || x >= bmp.Width() || y >= bmp.Height()) return;
  uint8_t* p = bmp.Row(y) + x * 3;
  p[0] = static_cast<uint8_t>(std::clamp(c.b, 0.0, 255.0));
  p[1] = static_cast<uint8_t>(std::clamp(c.g, 0.0, 255.0));
  p[2] = static_cast<uint8_t>(std::clamp(c.r, 0.0, 255.0));
}

inline Colour Get(const Bitmap& bmp, int x, int y) {
  const uint8_t* p = bmp.Row(y) + x * 3;
  return {double(p[2]), double(p[1]), double(p[0])};
}

inline void Shade(Bitmap& bmp, const std::function<Colour(int, int)>& f) {
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x) Put(bmp, x, y, f(x, y));
}

inline void Disc(Bitmap& bmp, double cx, double cy, double r, Colour c, double alpha = 1.0) {
  for (int y = int(cy - r - 1); y <= int(cy + r + 1); ++y)
    for (int x = int(cx - r - 1); x <= int(cx + r + 1); ++x) {
      if (x < 0 || y < 0 || x >= bmp.Width() || y >= bmp.Height()) continue;
      const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      const double cover = std::clamp(r - d + 0.5, 0.0, 1.0) * alpha;
      if (cover > 0) Put(bmp, x, y, Mix(Get(bmp, x, y), c, cover));
    }
}

inline void Box(Bitmap& bmp, int x0, int y0, int x1, int y1, Colour c) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) Put(bmp, x, y, c);
}

inline uint32_t Packed(Colour c) {
  return static_cast<uint32_t>(c.r) | static_cast<uint32_t>(c.g) << 8 | static_cast<uint32_t>(c.b) << 16;
}

// Text centred in a box, in a colour; `size` is the font's height.
inline void Label(kv::GlyphRenderer& font, std::string_view text, Bitmap& target, int x0, int y0, int w, int h,
                  Colour colour, int size) {
  Bitmap measure(1, 1);
  const int width = font.DrawText(text, 0, 0, measure, 0);
  font.DrawText(text, x0 + (w - width) / 2, y0 + (h - size) / 2 - 2, target, Packed(colour));
}

// A winding street on a map: `steps` discs of `radius` from (x0, y0) to
// (x1, y1), swinging `swing` pixels across as sin(t * waves), t from 0 to 1.
inline void Street(Bitmap& bmp, double x0, double y0, double x1, double y1, int steps, double swing, double waves,
                   double radius, Colour c) {
  for (int i = 0; i <= steps; ++i) {
    const double t = i / double(steps);
    Disc(bmp, x0 + (x1 - x0) * t, y0 + (y1 - y0) * t + swing * std::sin(t * waves), radius, c);
  }
}

// The grain of a map's paper: `count` pixels at random darkened a little,
// none where `sea` holds.
inline void PaperGrain(Bitmap& bmp, kv::Random& random, int count, const std::function<bool(int, int)>& sea) {
  for (int i = 0; i < count; ++i) {
    const int x = random.Next() % 800, y = random.Next() % 600;
    if (!sea(x, y)) Put(bmp, x, y, Mix(Get(bmp, x, y), {150, 120, 90}, 0.25));
  }
}

inline void Save(const std::string& dir, const std::string& name, const Bitmap& bmp) {
  if (!kv::WritePng(dir + "/" + name + ".png", bmp)) {
    std::fprintf(stderr, "make_art: cannot write %s\n", name.c_str());
    std::exit(1);
  }
}

}  // namespace demo_art
