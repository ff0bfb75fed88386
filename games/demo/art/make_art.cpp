// Draws the demo game's pictures: original art made from gradients, shapes
// and seeded noise, so the build reproduces it byte for byte. Writes PNG
// files that kvtool packs like any game maker's art.
//
//   make_art OUT_DIR     writes OUT_DIR/NAME.png for every picture

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "base/png.h"
#include "base/random.h"
#include "base/bitmap.h"

namespace {

using kv::Bitmap;

struct Colour {
  double r, g, b;
};

Colour Mix(Colour a, Colour b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

void Put(Bitmap& bmp, int x, int y, Colour c) {
  if (x < 0 || y < 0 || x >= bmp.Width() || y >= bmp.Height()) return;
  uint8_t* p = bmp.Row(y) + x * 3;
  p[0] = static_cast<uint8_t>(std::clamp(c.b, 0.0, 255.0));
  p[1] = static_cast<uint8_t>(std::clamp(c.g, 0.0, 255.0));
  p[2] = static_cast<uint8_t>(std::clamp(c.r, 0.0, 255.0));
}

Colour Get(const Bitmap& bmp, int x, int y) {
  const uint8_t* p = bmp.Row(y) + x * 3;
  return {double(p[2]), double(p[1]), double(p[0])};
}

void Shade(Bitmap& bmp, const std::function<Colour(int, int)>& f) {
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x) Put(bmp, x, y, f(x, y));
}

void Disc(Bitmap& bmp, double cx, double cy, double r, Colour c, double alpha = 1.0) {
  for (int y = int(cy - r - 1); y <= int(cy + r + 1); ++y)
    for (int x = int(cx - r - 1); x <= int(cx + r + 1); ++x) {
      if (x < 0 || y < 0 || x >= bmp.Width() || y >= bmp.Height()) continue;
      const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      const double cover = std::clamp(r - d + 0.5, 0.0, 1.0) * alpha;
      if (cover > 0) Put(bmp, x, y, Mix(Get(bmp, x, y), c, cover));
    }
}

void Box(Bitmap& bmp, int x0, int y0, int x1, int y1, Colour c) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) Put(bmp, x, y, c);
}

void Save(const std::string& dir, const std::string& name, const Bitmap& bmp) {
  if (!kv::WritePng(dir + "/" + name + ".png", bmp)) {
    std::fprintf(stderr, "make_art: cannot write %s\n", name.c_str());
    std::exit(1);
  }
}

// The harbour at dusk: sky gradient, sea, the lighthouse on its hill, town lights.
Bitmap Harbour() {
  Bitmap bmp(800, 600);
  kv::Random random(11);
  Shade(bmp, [](int x, int y) {
    if (y < 380) return Mix({38, 40, 92}, {236, 140, 96}, y / 380.0);
    const double wave = 0.5 + 0.5 * std::sin(x * 0.05 + y * 0.4);
    return Mix(Mix({40, 60, 110}, {18, 26, 60}, (y - 380) / 220.0), {230, 150, 110}, 0.08 * wave);
  });
  Disc(bmp, 620, 330, 46, {255, 214, 150}, 0.9);  // the setting sun
  for (int x = 0; x < 800; ++x)                     // the hill
    for (int y = int(300 + 60 * std::exp(-std::pow((x - 160) / 140.0, 2)) * -1 + 80); y < 390; ++y)
      Put(bmp, x, y, {30, 34, 52});
  Box(bmp, 150, 190, 172, 320, {232, 228, 220});    // the lighthouse
  Box(bmp, 146, 176, 176, 192, {60, 50, 50});
  Disc(bmp, 161, 184, 9, {255, 240, 170});
  for (int i = 0; i < 60; ++i)                      // town lights on the shore
    Disc(bmp, 260 + random.Next() % 500, 372 + random.Next() % 14, 1.6, {255, 220, 140});
  return bmp;
}

// The keeper's room: warm wall, a window onto the stars, the lamp's glow.
Bitmap Keeper() {
  Bitmap bmp(800, 600);
  kv::Random random(23);
  Shade(bmp, [](int x, int y) {
    const double glow = std::exp(-(std::pow(x - 560, 2) + std::pow(y - 250, 2)) / 60000.0);
    Colour wall = Mix({96, 62, 44}, {60, 36, 28}, y / 600.0);
    if (y > 470) wall = Mix({70, 46, 30}, {40, 26, 20}, (y - 470) / 130.0);
    return Mix(wall, {255, 200, 120}, 0.55 * glow);
  });
  Box(bmp, 120, 110, 330, 330, {60, 40, 30});
  Box(bmp, 130, 120, 320, 320, {14, 18, 48});
  for (int i = 0; i < 40; ++i) Disc(bmp, 132 + random.Next() % 186, 122 + random.Next() % 196, 1.2, {255, 255, 230});
  Box(bmp, 222, 120, 228, 320, {60, 40, 30});
  Box(bmp, 130, 217, 320, 223, {60, 40, 30});
  Disc(bmp, 560, 250, 26, {255, 236, 170});
  Box(bmp, 548, 276, 572, 330, {120, 90, 50});
  return bmp;
}

// The night sky over the sea.
Bitmap Stars() {
  Bitmap bmp(800, 600);
  kv::Random random(5);
  Shade(bmp, [](int, int y) { return Mix({6, 8, 30}, {30, 40, 90}, y / 600.0); });
  for (int i = 0; i < 400; ++i) {
    const double size = 0.6 + (random.Next() % 100) / 80.0;
    Disc(bmp, random.Next() % 800, random.Next() % 460, size, {255, 250, 230}, 0.5 + (random.Next() % 50) / 100.0);
  }
  Box(bmp, 0, 470, 800, 600, {10, 14, 36});
  return bmp;
}

// A standing figure, 280 x 560, and its mask (white where the figure is).
void Figure(Colour coat, Colour hair, double lean, Bitmap& picture, Bitmap& mask) {
  picture.Resize(280, 560);
  mask.Resize(280, 560);
  picture.Fill(0);
  mask.Fill(0);
  auto both = [&](const std::function<void(Bitmap&, bool)>& draw) {
    draw(picture, false);
    draw(mask, true);
  };
  const Colour white{255, 255, 255};
  both([&](Bitmap& b, bool m) {  // body: a gently flared coat
    for (int y = 200; y < 560; ++y) {
      const double half = 60 + (y - 200) * 0.22;
      const double centre = 140 + lean * (y - 200) / 360.0;
      for (int x = int(centre - half); x < int(centre + half); ++x)
        Put(b, x, y, m ? white : Mix(coat, {20, 20, 30}, (y - 200) / 700.0));
    }
  });
  both([&](Bitmap& b, bool m) { Disc(b, 140, 130, 70, m ? white : hair); });
  both([&](Bitmap& b, bool m) { Disc(b, 140, 150, 56, m ? white : Colour{250, 222, 200}); });
  Disc(picture, 118, 150, 6, {40, 40, 60});
  Disc(picture, 162, 150, 6, {40, 40, 60});
  Box(picture, 126, 178, 154, 182, {200, 110, 110});
}

// A framed border of drifting sea mist: the picture on the left, its mask on the right.
Bitmap Mist() {
  Bitmap bmp(1600, 600);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) {
      const double edge = std::min({x, 799 - x, y, 599 - y}) / 90.0;
      const double swirl = 0.5 + 0.5 * std::sin(x * 0.02 + std::sin(y * 0.03) * 2);
      const double weight = std::clamp(1.0 - edge, 0.0, 1.0) * (0.6 + 0.4 * swirl);
      Put(bmp, x, y, Mix({180, 200, 220}, {240, 240, 250}, swirl));
      Put(bmp, 800 + x, y, {weight * 255, weight * 255, weight * 255});
    }
  return bmp;
}

// The parts sheet: small coloured tiles on the key colour (cyan is see-through).
Bitmap Parts() {
  Bitmap bmp(256, 64);
  Shade(bmp, [](int, int) { return Colour{0, 255, 255}; });
  const Colour colours[4] = {{220, 80, 80}, {80, 180, 90}, {90, 110, 220}, {230, 200, 70}};
  for (int i = 0; i < 4; ++i) Disc(bmp, 32 + 64 * i, 32, 26, colours[i]);
  return bmp;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_art OUT_DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  std::filesystem::create_directories(dir);
  Save(dir, "Aharbour", Harbour());
  Save(dir, "Akeeper", Keeper());
  Save(dir, "Astars", Stars());
  Bitmap picture, mask;
  Figure({70, 90, 160}, {40, 30, 40}, -10, picture, mask);
  Save(dir, "Baoi", picture);
  Save(dir, "Maoi", mask);
  Figure({170, 70, 70}, {200, 150, 80}, 12, picture, mask);
  Save(dir, "Bren", picture);
  Save(dir, "Mren", mask);
  Save(dir, "mist", Mist());
  Save(dir, "parts", Parts());
  return 0;
}
