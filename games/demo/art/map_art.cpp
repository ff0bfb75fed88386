// The demo's map-screen and date-plate art, and the morning it is used in:
// the harbour town's map ("mapbase1"), its marker ("map_ball"), a pop-up
// picture for every place ("mapp_01".."mapp_04"), the two faces that go with
// them ("mapf_01", "mapf_02"), the date plate ("sys_plate"), its digits
// ("sys_daynum"), the period icons ("pl01".."pl03") and the dawn ("Adawn").

#include "map_art.h"

#include <array>
#include <cmath>
#include <string>

#include "art_common.h"
#include "base/random.h"
#include "text/glyph_renderer.h"

namespace demo_art {

namespace {

// The places' markers (top left of the 32 x 32 marker), as "mapctrl" has them.
struct MapPlace {
  int x, y;
  const char* name;
};
constexpr MapPlace kMapPlaces[] = {{244, 404, "Quay"}, {328, 236, "Market"}, {468, 150, "Church"},
                                   {650, 96, "Lighthouse"}};

const Colour kPaper{228, 214, 178}, kInk{84, 62, 44}, kSea{70, 110, 150};

bool Sea(int x, int y) { return y > 440 + 16 * std::sin(x * 0.013) || x < 120 + 24 * std::sin(y * 0.02); }

// Writes `text` in `colour` with its cell's left edge at x (-1: centred on
// the target) and top at y.
void Text(kv::GlyphRenderer& font, const std::string& text, Bitmap& target, int x, int y, uint32_t colour) {
  if (x < 0) {
    Bitmap scratch(1, 1);
    x = (target.Width() - font.DrawText(text, 0, -1000, scratch, colour)) / 2;
  }
  font.DrawText(text, x, y, target, colour);
}

Bitmap MapBase(kv::GlyphRenderer& font) {
  Bitmap bmp(800, 600);
  kv::Random random(41);
  Shade(bmp, [](int x, int y) {
    const double vignette = std::pow(std::hypot(x - 420.0, y - 280.0) / 520.0, 2);
    if (Sea(x, y)) {
      const double wave = std::sin(x * 0.08 + std::sin(y * 0.06) * 3) > 0.94 ? 1.0 : 0.0;
      return Mix(Mix(kSea, {30, 50, 90}, 0.4 * vignette), {210, 226, 236}, 0.3 * wave);
    }
    return Mix(kPaper, {166, 136, 96}, 0.5 * vignette);
  });
  PaperGrain(bmp, random, 4000, Sea);
  // The streets from the quay up through the market and past the church to the point.
  for (const auto& [x0, y0, x1, y1] : {std::array<double, 4>{260, 420, 344, 252}, std::array<double, 4>{344, 252, 484, 166},
                                       std::array<double, 4>{484, 166, 666, 112}})
    Street(bmp, x0, y0, x1, y1, 240, 5, 5, 3.4, {198, 172, 132});
  // Houses along the streets, the pier, the church, the lighthouse.
  for (int i = 0; i < 26; ++i) {
    const int x = 170 + random.Next() % 520, y = 120 + random.Next() % 300;
    if (Sea(x, y) || Sea(x + 20, y + 16)) continue;
    Box(bmp, x, y, x + 18, y + 14, {176, 128, 100});
    Box(bmp, x + 2, y - 4, x + 16, y, {140, 92, 76});
  }
  Box(bmp, 220, 446, 330, 458, {120, 98, 76});
  for (int i = 0; i < 5; ++i) Box(bmp, 226 + i * 24, 458, 230 + i * 24, 474, {90, 72, 58});
  Box(bmp, 478, 120, 500, 146, {168, 120, 96});
  Box(bmp, 486, 100, 492, 120, {150, 104, 84});
  Box(bmp, 660, 60, 672, 96, {240, 236, 228});
  Box(bmp, 660, 72, 672, 78, {200, 70, 60});
  Disc(bmp, 666, 56, 6, {255, 226, 120});
  for (const MapPlace& p : kMapPlaces) Text(font, p.name, bmp, p.x + 36, p.y + 4, 0x2C4058);
  Text(font, "Lighthouse Town", bmp, 560, 540, 0x2C4058);
  // A compass rose in the sea.
  Disc(bmp, 60, 540, 22, {236, 228, 200}, 0.8);
  Box(bmp, 59, 518, 61, 562, kInk);
  Box(bmp, 38, 539, 82, 541, kInk);
  return bmp;
}

// The marker: a lit lantern disc, picture left, mask right.
Bitmap Ball() {
  Bitmap bmp(64, 32);
  bmp.Fill(0);
  Disc(bmp, 16, 16, 12, {120, 40, 30});
  Disc(bmp, 16, 16, 9, {250, 196, 80});
  Disc(bmp, 13, 13, 3, {255, 250, 220});
  Disc(bmp, 48, 16, 12.5, {255, 255, 255});
  return bmp;
}

// A place's pop-up: a small framed picture with its name, mask on the right.
Bitmap PlacePicture(int index, kv::GlyphRenderer& font) {
  Bitmap bmp(192, 130);
  bmp.Fill(0);
  Bitmap picture(96, 130);
  const Colour skies[] = {{250, 200, 150}, {200, 220, 240}, {230, 210, 240}, {255, 226, 180}};
  Shade(picture, [&](int, int y) { return Mix(skies[index], {60, 80, 120}, y / 160.0); });
  switch (index) {
    case 0:  // the quay: the ferry at its bollards
      Box(picture, 0, 90, 96, 130, {60, 90, 130});
      Box(picture, 14, 70, 82, 92, {230, 230, 236});
      Box(picture, 30, 58, 60, 70, {200, 80, 70});
      break;
    case 1:  // the market: awnings
      for (int i = 0; i < 3; ++i) Box(picture, 6 + i * 30, 60, 30 + i * 30, 100, i % 2 ? Colour{200, 90, 70} : Colour{90, 130, 170});
      break;
    case 2:  // the church
      Box(picture, 30, 60, 66, 110, {168, 120, 96});
      Box(picture, 42, 30, 54, 60, {150, 104, 84});
      break;
    default:  // the lighthouse
      Box(picture, 38, 30, 58, 110, {240, 236, 228});
      Box(picture, 38, 56, 58, 66, {200, 70, 60});
      Disc(picture, 48, 26, 8, {255, 226, 120});
      break;
  }
  Box(picture, 0, 112, 96, 130, {40, 34, 30});
  Text(font, kMapPlaces[index].name, picture, -1, 112, 0xE0F0FF);
  for (int y = 0; y < 130; ++y)
    for (int x = 0; x < 96; ++x) Put(bmp, x, y, Get(picture, x, y));
  // The mask: the whole picture but its rounded corners, with a soft rim.
  for (int y = 0; y < 130; ++y)
    for (int x = 0; x < 96; ++x) {
      const double dx = std::max({6.0 - x, x - 89.0, 0.0}), dy = std::max({6.0 - y, y - 123.0, 0.0});
      const double cover = std::clamp(7.0 - std::hypot(dx, dy), 0.0, 1.0);
      Put(bmp, 96 + x, y, {255 * cover, 255 * cover, 255 * cover});
    }
  return bmp;
}

// A face for the pop-up: a small round portrait on a frame.
Bitmap Face(Colour hair, Colour coat) {
  Bitmap bmp(36, 36);
  bmp.Fill(0x303838);
  Disc(bmp, 18, 34, 14, coat);
  Disc(bmp, 18, 15, 11, hair);
  Disc(bmp, 18, 17, 8.5, {250, 222, 200});
  Put(bmp, 15, 17, {40, 40, 60});
  Put(bmp, 21, 17, {40, 40, 60});
  return bmp;
}

// The date plate, 200 x 84 over its mask: a parchment tag with a slash
// between the month's digits (x 16..63) and the day's (x 104..151).
Bitmap Plate() {
  constexpr int w = 200, h = 84;
  Bitmap bmp(w, 2 * h);
  bmp.Fill(0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double dx = std::max({8.0 - x, x - (w - 9.0), 0.0}), dy = std::max({8.0 - y, y - (h - 9.0), 0.0});
      const double d = std::hypot(dx, dy);
      const double cover = std::clamp(9.0 - d, 0.0, 1.0);
      Colour c = Mix({54, 46, 70}, {30, 26, 44}, y / double(h));
      if (d > 6.0) c = Mix(c, {214, 170, 90}, 0.9);
      Put(bmp, x, y, c);
      Put(bmp, x, h + y, {255 * cover * 0.92, 255 * cover * 0.92, 255 * cover * 0.92});
    }
  for (int i = 0; i < 26; ++i) Disc(bmp, 76 + i * 0.6, 40 - i, 1.4, {214, 170, 90});
  return bmp;
}

// Ten digits 24 x 32 side by side, their masks in the rows below.
Bitmap Digits(kv::GlyphRenderer& font) {
  Bitmap bmp(240, 64);
  bmp.Fill(0);
  for (int d = 0; d < 10; ++d) {
    Bitmap cell(24, 32);
    cell.Fill(0);
    Text(font, std::string(1, char('0' + d)), cell, -1, 0, 0xFFFFFF);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 24; ++x) {
        const double v = Get(cell, x, y).r;
        Put(bmp, 24 * d + x, y, Mix({255, 236, 190}, {240, 190, 100}, y / 32.0));
        Put(bmp, 24 * d + x, 32 + y, {v, v, v});
      }
  }
  return bmp;
}

// The period icons, 162 x 24: the sky of the hour with its word.
Bitmap Period(Colour from, Colour to, const char* word, kv::GlyphRenderer& font) {
  Bitmap bmp(162, 24);
  Shade(bmp, [&](int x, int) { return Mix(from, to, x / 162.0); });
  Disc(bmp, 12, 12, 7, {255, 236, 160});
  Text(font, word, bmp, 28, 2, 0xFFFFFF);
  return bmp;
}

// Dawn over the harbour: a pale sky, the sea, the lighthouse's beam gone out.
Bitmap Dawn() {
  Bitmap bmp(800, 600);
  kv::Random random(17);
  Shade(bmp, [](int x, int y) {
    if (y < 380) return Mix({150, 170, 210}, {250, 214, 190}, y / 380.0);
    const double wave = 0.5 + 0.5 * std::sin(x * 0.05 + y * 0.4);
    return Mix(Mix({110, 140, 180}, {60, 80, 120}, (y - 380) / 220.0), {250, 230, 210}, 0.1 * wave);
  });
  Disc(bmp, 200, 318, 36, {255, 240, 200}, 0.9);  // rising behind the hill
  for (int x = 0; x < 800; ++x)
    for (int y = int(320 - 40 * std::exp(-std::pow((x - 640) / 160.0, 2))); y < 390; ++y) Put(bmp, x, y, {90, 96, 110});
  Box(bmp, 630, 200, 652, 330, {240, 236, 228});
  Box(bmp, 626, 186, 656, 202, {70, 60, 60});
  for (int i = 0; i < 40; ++i) Disc(bmp, 60 + random.Next() % 500, 372 + random.Next() % 14, 2.2, {70, 66, 80});
  return bmp;
}

}  // namespace

void MapAndPlatePictures(const std::string& dir) {
  kv::GlyphRenderer font(kv::FontSpec{"IPAPGothic", 16, false});
  kv::GlyphRenderer digitFont(kv::FontSpec{"IPAPGothic", 30, true});
  Save(dir, "mapbase1", MapBase(font));
  Save(dir, "map_ball", Ball());
  for (int i = 0; i < 4; ++i) Save(dir, "mapp_0" + std::to_string(i + 1), PlacePicture(i, font));
  Save(dir, "mapf_01", Face({40, 30, 40}, {70, 90, 160}));
  Save(dir, "mapf_02", Face({200, 150, 80}, {170, 70, 70}));
  Save(dir, "sys_plate", Plate());
  Save(dir, "sys_daynum", Digits(digitFont));
  Save(dir, "pl01", Period({250, 180, 120}, {120, 80, 140}, "Evening", font));
  Save(dir, "pl02", Period({30, 40, 90}, {10, 14, 40}, "Night", font));
  Save(dir, "pl03", Period({250, 214, 170}, {150, 190, 230}, "Morning", font));
  Save(dir, "Adawn", Dawn());
}

}  // namespace demo_art
