// Draws the demo game's pictures: original art made from gradients, shapes
// and seeded noise, so the build reproduces it byte for byte. Writes PNG
// files that kvtool packs like any game maker's art.
//
//   make_art OUT_DIR CONFIG [PANIC_BMP]   writes OUT_DIR/NAME.png for every picture
//                                         and the panic picture as a plain bitmap
//
// CONFIG is the game's configuration script (UTF-8): the message window, the
// click-wait mark and the name plates take their sizes from it, and each
// speaker of its NAME table gets a plate with the name written in the
// speaker's colour (the text is drawn with the engine's glyph renderer, so
// the plates depend on the installed IPA fonts and nothing else).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/bitmap.h"
#include "base/files.h"
#include "base/png.h"
#include "base/random.h"
#include "base/sjis.h"
#include "data/game_config.h"
#include "text/glyph_renderer.h"
#include "art_common.h"
#include "gallery_art.h"
#include "config_art.h"
#include "system_art.h"
#include "map_art.h"

namespace {

using kv::Bitmap;
using namespace demo_art;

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


// --- The message window's pictures ---------------------------------------------

// A picture with straight (not premultiplied) opacity, built up layer by layer
// and written out as the engine's picture-and-mask pairs: the colour, and the
// opacity as a grey level.
class Layer {
 public:
  Layer(int width, int height)
      : width_(width), height_(height), colour_(size_t(width) * height, Colour{0, 0, 0}),
        alpha_(size_t(width) * height, 0.0) {}

  int Width() const { return width_; }
  int Height() const { return height_; }

  void Set(int x, int y, Colour c, double alpha) {
    colour_[Index(x, y)] = c;
    alpha_[Index(x, y)] = std::clamp(alpha, 0.0, 1.0);
  }

  // Paints c over the pixel with the given opacity.
  void Over(int x, int y, Colour c, double alpha) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || alpha <= 0) return;
    alpha = std::min(alpha, 1.0);
    Colour& dc = colour_[Index(x, y)];
    double& da = alpha_[Index(x, y)];
    const double out = alpha + da * (1 - alpha);
    const double keep = da * (1 - alpha);
    dc = {(c.r * alpha + dc.r * keep) / out, (c.g * alpha + dc.g * keep) / out, (c.b * alpha + dc.b * keep) / out};
    da = out;
  }

  // The colours go to `picture` from (px, py), the opacities to `mask` from
  // (mx, my). Fully transparent pixels are black in the picture.
  void Export(Bitmap& picture, int px, int py, Bitmap& mask, int mx, int my) const {
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) {
        const double a = alpha_[Index(x, y)];
        const double grey = std::round(a * 255);
        PutRounded(picture, px + x, py + y, a > 0 ? colour_[Index(x, y)] : Colour{0, 0, 0});
        PutRounded(mask, mx + x, my + y, {grey, grey, grey});
      }
  }

 private:
  size_t Index(int x, int y) const { return size_t(y) * width_ + x; }
  static void PutRounded(Bitmap& bmp, int x, int y, Colour c) {
    Put(bmp, x, y, {std::round(c.r), std::round(c.g), std::round(c.b)});
  }

  int width_, height_;
  std::vector<Colour> colour_;
  std::vector<double> alpha_;
};

// Signed distance from (x, y) to the edge of a w x h rectangle at the origin
// whose corners are rounded with `radius`; negative inside. Adding d to the
// distance gives the same shape shrunk by d on every side.
double RoundRectDistance(double x, double y, double w, double h, double radius) {
  const double qx = std::abs(x - w / 2) - (w / 2 - radius);
  const double qy = std::abs(y - h / 2) - (h / 2 - radius);
  return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - radius;
}

// How much of a pixel lies inside a shape, from its centre's signed distance.
double Inside(double distance) { return std::clamp(0.5 - distance, 0.0, 1.0); }
// How much of a pixel a line of the given width along distance 0 covers.
double OnLine(double distance, double width) { return std::clamp(width / 2 + 0.5 - std::abs(distance), 0.0, 1.0); }

const Colour kFrameLight{222, 230, 250};
const Colour kFrameRim{8, 12, 28};

// "sys_tw": the window skin, the picture over its opacity mask. A dark rim
// and a light border line frame a night-blue panel with a fine inner rule;
// the panel is translucent, the corners outside the rounded edge clear.
// "sys_tw1": white over the panel inside the inner rule, where the player's
// window colour and opacity replace the picture's; black over the frame. Its
// white fades a little towards the bottom so that the panel's own gradient
// still shows through the player's colour.
void WindowSkin(int w, int h, Bitmap& skin, Bitmap& tint) {
  constexpr double kRadius = 14, kRimWidth = 3, kRule = 7.5, kTintInset = 9.5;
  Layer layer(w, h);
  skin.Resize(w, 2 * h);
  tint.Resize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double d = RoundRectDistance(x + 0.5, y + 0.5, w, h, kRadius);
      const double t = (y + 0.5) / h;
      const double panel = Inside(d + kRimWidth);
      const Colour panelColour = Mix({38, 52, 108}, {12, 16, 42}, t);
      layer.Set(x, y, Mix(kFrameRim, panelColour, panel), Inside(d) * (0.96 + (0.70 - 0.96) * panel));
      layer.Over(x, y, {255, 255, 255}, 0.08 * std::clamp(1 - t / 0.45, 0.0, 1.0) * Inside(d + kRule + 1));
      layer.Over(x, y, {150, 172, 226}, 0.55 * OnLine(d + kRule, 1.0));
      layer.Over(x, y, kFrameLight, 0.95 * OnLine(d + 1.6, 1.6));
      const double white = Inside(d + kTintInset) * (255 - 32 * t);
      Put(tint, x, y, {std::round(white), std::round(white), std::round(white)});
    }
  layer.Export(skin, 0, 0, skin, 0, h);
}

// "sys_clickw": a small downward triangle that bobs and glows, one frame per
// cell, the pictures in the upper row and their masks below.
Bitmap ClickWaitMark(int cellW, int cellH, int frames) {
  Bitmap bmp(cellW * frames, cellH * 2);
  Layer layer(cellW * frames, cellH);
  for (int f = 0; f < frames; ++f) {
    const double phase = 2 * M_PI * f / frames;
    const double bob = 2.0 * std::sin(phase);      // pixels, downwards
    const double glow = 0.5 + 0.5 * std::cos(phase);  // brightest at rest on top
    const double cx = cellW / 2.0, top = cellH * 0.34 + bob, bottom = cellH * 0.68 + bob;
    const double half = cellW * 0.26;
    // The triangle's three edges as lines with outward normals.
    struct Edge {
      double x, y, nx, ny;
    };
    auto edge = [](double x0, double y0, double x1, double y1) {
      const double len = std::hypot(x1 - x0, y1 - y0);
      return Edge{x0, y0, -(y1 - y0) / len, (x1 - x0) / len};
    };
    const Edge edges[3] = {edge(cx + half, top, cx - half, top), edge(cx - half, top, cx, bottom),
                           edge(cx, bottom, cx + half, top)};
    for (int y = 0; y < cellH; ++y)
      for (int x = 0; x < cellW; ++x) {
        const double px = x + 0.5, py = y + 0.5;
        double d = -1e9;
        for (const Edge& e : edges) d = std::max(d, (px - e.x) * e.nx + (py - e.y) * e.ny);
        const double r = std::hypot(px - cx, py - (top + bottom) / 2);
        const int lx = f * cellW + x;
        layer.Over(lx, y, {255, 224, 150}, (0.16 + 0.22 * glow) * std::exp(-r * r / 40.0));
        layer.Over(lx, y, {20, 16, 10}, 0.55 * Inside(d - 1.2));
        const double shade = std::clamp((py - top) / (bottom - top), 0.0, 1.0);
        const Colour fill = Mix(Mix({255, 248, 224}, {240, 200, 120}, shade), {255, 255, 255}, 0.3 * glow);
        layer.Over(lx, y, fill, Inside(d));
      }
  }
  layer.Export(bmp, 0, 0, bmp, 0, cellH);
  return bmp;
}

// The bounds of the ink in the glyph renderer's prepared cell; false when
// the cell is empty.
bool InkBounds(const kv::GlyphCell& cell, int& left, int& right, int& top, int& bottom) {
  left = kv::kGlyphCellWidth, right = -1, top = kv::kGlyphCellHeight, bottom = -1;
  for (int r = 0; r < kv::kGlyphCellHeight; ++r)
    for (int c = 0; c < kv::kGlyphCellWidth; ++c)
      if (cell[r * kv::kGlyphCellWidth + c]) {
        left = std::min(left, c), right = std::max(right, c);
        top = std::min(top, r), bottom = std::max(bottom, r);
      }
  return right >= 0;
}

// Writes a Shift-JIS name centred on the band [x0, x1) of `target`, each
// character placed by its ink with a small gap, in `colour` (0x00BBGGRR);
// its ink centred on the target's height, or its cells' top at `top`.
void WriteName(kv::GlyphRenderer& font, const std::string& name, uint32_t colour, Bitmap& target, int x0, int x1,
               int cellTop = -1) {
  struct Placed {
    std::string character;
    int x;  // where the cell's left edge goes
  };
  std::vector<Placed> placed;
  int pen = 0, top = kv::kGlyphCellHeight, bottom = -1;
  for (size_t i = 0; i < name.size();) {
    const size_t n = kv::IsLeadByte(uint8_t(name[i])) && i + 1 < name.size() ? 2 : 1;
    const std::string character = name.substr(i, n);
    i += n;
    font.PrepareGlyph(character);
    int left, right, t, b;
    if (!InkBounds(font.glyphCell(), left, right, t, b)) {
      pen += 6;  // a space
      continue;
    }
    if (!placed.empty()) pen += n == 2 ? 2 : 1;
    placed.push_back({character, pen - left});
    pen += right - left + 1;
    top = std::min(top, t), bottom = std::max(bottom, b);
  }
  if (placed.empty()) return;
  const int shiftX = x0 + (x1 - x0 - pen) / 2;
  // Centre the ink, counting the shadow's extra row.
  const int y = cellTop >= 0 ? cellTop : (target.Height() - (bottom - top + 2)) / 2 - top;
  font.SetTextColour(0, colour);
  for (const Placed& p : placed) {
    font.PrepareGlyph(p.character);
    font.DrawGlyph(target, shiftX + p.x, y);
  }
}

// "np%02d": a speaker's name plate, the picture over its mask, w x h each: a
// rounded night-blue tag with a light edge, a small diamond and the name in
// the speaker's text colour.
Bitmap NamePlate(int w, int h, const std::string& name, uint32_t colour, kv::GlyphRenderer& font) {
  constexpr double kRadius = 8;
  const Colour accent{double(colour & 0xFF), double(colour >> 8 & 0xFF), double(colour >> 16 & 0xFF)};
  Layer layer(w, h);
  const double diamondX = 14, diamondY = h / 2.0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double d = RoundRectDistance(x + 0.5, y + 0.5, w, h, kRadius);
      const double t = (y + 0.5) / h;
      layer.Set(x, y, Mix({46, 60, 118}, {18, 24, 58}, t), 0.94 * Inside(d));
      layer.Over(x, y, {255, 255, 255}, 0.10 * std::clamp(1 - t / 0.5, 0.0, 1.0) * Inside(d + 2));
      layer.Over(x, y, kFrameRim, 0.7 * OnLine(d + 0.5, 1.0));
      layer.Over(x, y, kFrameLight, 0.9 * OnLine(d + 1.6, 1.2));
      const double diamond = std::abs(x + 0.5 - diamondX) + std::abs(y + 0.5 - diamondY) - 4.5;
      layer.Over(x, y, accent, Inside(diamond));
    }
  Bitmap plate(w, 2 * h);
  layer.Export(plate, 0, 0, plate, 0, h);
  Bitmap face(w, h);
  for (int y = 0; y < h; ++y) std::copy(plate.Row(y), plate.Row(y) + 3 * w, face.Row(y));
  WriteName(font, name, colour, face, 24, w - 8);
  for (int y = 0; y < h; ++y) std::copy(face.Row(y), face.Row(y) + 3 * w, plate.Row(y));
  return plate;
}

// The game configuration as the engine reads it: the UTF-8 source converted
// to Shift-JIS, one NUL-terminated line per source line.
kv::GameConfig ReadConfig(const std::string& path) {
  auto bytes = kv::ReadWholeFile(path);
  if (!bytes) {
    std::fprintf(stderr, "make_art: cannot read %s\n", path.c_str());
    std::exit(1);
  }
  std::string text = kv::Utf8ToSjis(std::string(bytes->begin(), bytes->end()));
  std::string lines;
  for (char c : text)
    if (c == '\n') lines += '\0';
    else if (c != '\r') lines += c;
  kv::ConfigResult result = kv::ParseGameConfig(lines);
  if (result.error) {
    std::fprintf(stderr, "make_art: %s\n", kv::SjisToUtf8(result.error->Message()).c_str());
    std::exit(1);
  }
  return result.config;
}

void Require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "make_art: the configuration lacks %s\n", what);
  std::exit(1);
}

// The message window's pictures, sized from the configuration.
void WindowPictures(const std::string& dir, const kv::GameConfig& config) {
  Require(config.txwSizeX > 0 && config.txwSizeY > 0, "TXW_SIZE_X and TXW_SIZE_Y");
  Require(config.clickWaitSizeX > 0 && config.clickWaitSizeY > 0 && config.clickWaitPat > 0,
          "CLICK_WAIT_SIZE_X, CLICK_WAIT_SIZE_Y and CLICK_WAIT_PAT");
  Require(config.npSzX > 0 && config.npSzY > 0, "NP_SZ_X and NP_SZ_Y");
  Bitmap skin, tint;
  WindowSkin(config.txwSizeX, config.txwSizeY, skin, tint);
  QuickButtonFaces(skin, tint, config.txwOfsX, config.txwOfsY);
  Save(dir, "sys_tw", skin);
  Save(dir, "sys_tw1", tint);
  Save(dir, "sys_clickw", ClickWaitMark(config.clickWaitSizeX, config.clickWaitSizeY, config.clickWaitPat));

  // The engine loads plates from np01 upward until one is missing, so a gap
  // in the table still gets a (blank) plate.
  int last = 0;
  for (int i = 1; i < kv::kSpeakerCount; ++i)
    if (config.speakers[i].defined) last = i;
  kv::GlyphRenderer font(kv::FontSpec{"IPAPGothic", std::max(12, config.fontSize - 4), true});
  if (!font.ready()) std::fprintf(stderr, "make_art: no font found; the name plates carry no names\n");
  for (int i = 1; i <= last; ++i) {
    const kv::Speaker& speaker = config.speakers[i];
    char name[16];
    std::snprintf(name, sizeof name, "np%02d", i);
    Save(dir, name, NamePlate(config.npSzX, config.npSzY, speaker.defined ? speaker.name : "", speaker.colour, font));
  }
}

// --- Choices -----------------------------------------------------------------

// "sys_sw" and its lit twin "sys_sw2": the plate of one option row in the
// window layout, w x h over its mask. A rounded night-blue bar with a light
// edge; lit, a bar of warm paper (the engine writes the lit label in red)
// with an edge of lamp-light gold.
Bitmap ChoicePlate(int w, int h, bool lit) {
  constexpr double kRadius = 10;
  Layer layer(w, h);
  const Colour top = lit ? Colour{252, 244, 222} : Colour{44, 58, 116};
  const Colour bottom = lit ? Colour{232, 212, 172} : Colour{16, 22, 54};
  const Colour edge = lit ? Colour{255, 214, 140} : kFrameLight;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double d = RoundRectDistance(x + 0.5, y + 0.5, w, h, kRadius);
      const double t = (y + 0.5) / h;
      layer.Set(x, y, Mix(top, bottom, t), (lit ? 0.94 : 0.86) * Inside(d));
      layer.Over(x, y, {255, 255, 255}, 0.10 * std::clamp(1 - t / 0.5, 0.0, 1.0) * Inside(d + 2));
      layer.Over(x, y, kFrameRim, 0.7 * OnLine(d + 0.5, 1.0));
      layer.Over(x, y, edge, 0.9 * OnLine(d + 1.6, lit ? 1.8 : 1.2));
      if (lit) layer.Over(x, y, {255, 200, 120}, 0.25 * std::exp(-std::abs(d + 4) / 3));
    }
  Bitmap plate(w, 2 * h);
  layer.Export(plate, 0, 0, plate, 0, h);
  return plate;
}

// "sys_sw_m1" and "sys_sw_m1om": an option on a text row of the full-screen
// layout, w x h over its mask: a faint band with a thin rule below it; lit,
// the band glows gold from the left.
Bitmap PagePlate(int w, int h, bool lit) {
  Layer layer(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double u = (x + 0.5) / w;
      const double fade = std::clamp(std::min(u, 1 - u) / 0.08, 0.0, 1.0);
      const Colour band = lit ? Mix({120, 80, 24}, {50, 34, 20}, u) : Colour{20, 26, 50};
      layer.Set(x, y, band, (lit ? 0.75 : 0.45) * fade);
      if (y >= h - 2) layer.Over(x, y, lit ? Colour{255, 214, 140} : Colour{170, 180, 210}, 0.8 * fade);
    }
  Bitmap plate(w, 2 * h);
  layer.Export(plate, 0, 0, plate, 0, h);
  return plate;
}

// The town map Ren carries: paper, the sea on the left and along the bottom,
// streets climbing to the lighthouse, and the places the click map offers.
// `lit` draws the parts sheet: the same map with every place lit up, the sea
// a flat key colour (the click map finds the sea by its colour) and the
// lighthouse's plaque in a spare corner.
struct Place {
  const char* name;
  int x0, y0, x1, y1;
};
constexpr Place kPlaces[] = {{"Church", 340, 50, 460, 170},   {"Market", 130, 130, 290, 250},
                             {"Harbour", 170, 270, 310, 345}, {"Well", 470, 215, 530, 275},
                             {"Lighthouse", 580, 40, 720, 190}};
const Colour kSeaKey{0x68, 0x98, 0xB8};  // "$69B" in the map definition

bool IsSea(int x, int y) {
  const double shore = 372 + 18 * std::sin(x * 0.015);
  const double coast = 96 + 30 * std::sin(y * 0.021);
  return y > shore || (y > 120 && x < coast);
}

Bitmap TownMap(bool lit, kv::GlyphRenderer& font) {
  Bitmap bmp(800, 600);
  kv::Random random(31);
  const Colour paper{232, 218, 184}, ink{88, 64, 44};
  Shade(bmp, [&](int x, int y) {
    const double vignette = std::pow(std::hypot(x - 400.0, y - 300.0) / 500.0, 2);
    if (IsSea(x, y)) {
      if (lit) return kSeaKey;
      const double wave = std::sin(x * 0.09 + std::sin(y * 0.05) * 3) > 0.93 ? 1.0 : 0.0;
      return Mix(Mix(kSeaKey, {40, 70, 110}, 0.3 * vignette), {210, 225, 235}, 0.35 * wave);
    }
    return Mix(paper, {170, 140, 100}, 0.45 * vignette);
  });
  if (!lit) PaperGrain(bmp, random, 5000, IsSea);
  // Streets: from the harbour up through the market and past the church to the hill.
  auto street = [&](double x0, double y0, double x1, double y1) {
    Street(bmp, x0, y0, x1, y1, 200, 6, 6, 3.2, {196, 170, 130});
  };
  street(240, 300, 210, 190);
  street(210, 190, 400, 130);
  street(400, 130, 500, 245);
  street(400, 130, 650, 120);
  for (const Place& p : kPlaces) {
    const double cx = (p.x0 + p.x1) / 2.0, cy = (p.y0 + p.y1) / 2.0;
    const std::string name = p.name;
    if (name == "Church") {
      Box(bmp, int(cx) - 22, int(cy) - 10, int(cx) + 22, int(cy) + 26, {168, 120, 96});
      Box(bmp, int(cx) - 6, int(cy) - 40, int(cx) + 6, int(cy) - 10, {150, 104, 84});
      Box(bmp, int(cx) - 1, int(cy) - 50, int(cx) + 1, int(cy) - 38, ink);
      Box(bmp, int(cx) - 5, int(cy) - 46, int(cx) + 5, int(cy) - 44, ink);
    } else if (name == "Market") {
      for (int i = 0; i < 6; ++i)
        Box(bmp, p.x0 + 20 + (i % 3) * 42, p.y0 + 22 + (i / 3) * 36, p.x0 + 50 + (i % 3) * 42, p.y0 + 46 + (i / 3) * 36,
            i % 2 ? Colour{200, 90, 70} : Colour{90, 130, 170});
    } else if (name == "Harbour") {
      Box(bmp, p.x0 + 10, p.y1 - 24, p.x1 - 10, p.y1 - 14, {120, 100, 80});
      for (int i = 0; i < 5; ++i) Box(bmp, p.x0 + 18 + i * 24, p.y1 - 14, p.x0 + 22 + i * 24, p.y1 - 2, {90, 74, 60});
      Disc(bmp, cx - 20, p.y0 + 16, 9, {200, 90, 70});
      Disc(bmp, cx + 22, p.y0 + 19, 9, {200, 90, 70});
    } else if (name == "Well") {
      Disc(bmp, cx, cy, 16, {120, 110, 100});
      Disc(bmp, cx, cy, 10, {40, 50, 70});
    } else if (name == "Lighthouse") {
      Disc(bmp, cx, p.y1 - 10, 60, {160, 150, 110}, 0.6);  // the hill
      Box(bmp, int(cx) - 10, p.y0 + 40, int(cx) + 10, p.y1 - 26, {240, 236, 228});
      Box(bmp, int(cx) - 10, p.y0 + 70, int(cx) + 10, p.y0 + 82, {200, 70, 60});
      Box(bmp, int(cx) - 14, p.y0 + 28, int(cx) + 14, p.y0 + 40, {70, 60, 60});
      Disc(bmp, cx, p.y0 + 34, 6, {255, 226, 120});
    }
    const bool labelled = name != "Well";  // the well's name shows in a box when pointed at
    const int labelTop = name == "Harbour" ? p.y0 + 26 : p.y1 - 24;
    if (labelled) WriteName(font, name, 0x2C4058, bmp, int(cx) - 100, int(cx) + 100, labelTop);
  }
  if (!lit) return bmp;
  // Lit places: warm light over each place and a gold rim round it.
  for (const Place& p : kPlaces) {
    if (std::string(p.name) == "Well") continue;
    const int w = p.x1 - p.x0, h = p.y1 - p.y0;
    for (int y = p.y0; y < p.y1; ++y)
      for (int x = p.x0; x < p.x1; ++x) {
        const double d = RoundRectDistance(x - p.x0 + 0.5, y - p.y0 + 0.5, w, h, 12);
        Colour c = Mix(Get(bmp, x, y), {255, 236, 190}, 0.28 * Inside(d + 2));
        c = Mix(c, {214, 150, 40}, 0.9 * OnLine(d + 2.5, 2.4));
        Put(bmp, x, y, c);
      }
  }
  // The lighthouse's plaque, shown under it while it is pointed at.
  const int px = 560, py = 520, pw = 220, ph = 40;
  for (int y = 0; y < ph; ++y)
    for (int x = 0; x < pw; ++x) {
      const double d = RoundRectDistance(x + 0.5, y + 0.5, pw, ph, 8);
      Put(bmp, px + x, py + y, Mix(Mix({250, 240, 214}, {214, 150, 40}, OnLine(d + 2, 2.0)), paper, 1 - Inside(d)));
    }
  WriteName(font, "North Point Light", 0x2C4058, bmp, px, px + pw, py + 2);
  return bmp;
}

}  // namespace

// A triangle pointing up (dir -1) or down (dir 1) centred at (cx, cy).
double Arrow(double px, double py, double cx, double cy, double half, int dir) {
  const double top = cy - dir * half * 0.6, tip = cy + dir * half * 0.6;
  const double t = std::clamp((py - top) / (tip - top), 0.0, 1.0);
  const double width = half * (1 - t);
  const double across = std::abs(px - cx) - width;
  const double along = std::max(dir * (top - py), dir * (py - tip));
  return std::max(across, along);
}

// The backlog's pictures. "sys_bl_bar": the scroll bar (columns 0-31: a
// rounded track with an arrow at each end; columns 32-63: the arrows drawn
// pressed; columns 96-127: the bar's mask). "sys_bl_cur": the knob;
// "sys_blVR" and "sys_blVR2": a voice icon, plain and lit. The last three
// stack their mask under the picture.
void BacklogPictures(const std::string& dir) {
  constexpr int kBarH = 580;
  Bitmap bar(128, kBarH);
  Layer track(32, kBarH), pressed(32, kBarH);
  for (int y = 0; y < kBarH; ++y)
    for (int x = 0; x < 32; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      const double d = RoundRectDistance(px - 6, py - 22, 20, kBarH - 44, 10);
      track.Set(x, y, {18, 24, 52}, 0.55 * Inside(d));
      track.Over(x, y, kFrameLight, 0.7 * OnLine(d + 0.5, 1.0));
      for (const auto& [cy, dirn] : {std::pair{10.0, -1}, std::pair{562.0, 1}}) {
        const double a = Arrow(px, py, 16, cy, 9, dirn);
        track.Over(x, y, {200, 212, 240}, Inside(a));
      }
      // Pressed: the arrows in gold, on the rows the viewer copies them from.
      if (y < 14) pressed.Set(x, y, Mix({255, 220, 130}, {30, 30, 50}, Inside(-Arrow(px, py, 16, 7, 9, -1))), 1);
      if (y >= 558 && y < 574)
        pressed.Set(x, y, Mix({255, 220, 130}, {30, 30, 50}, Inside(-Arrow(px, py, 16, 566, 9, 1))), 1);
    }
  track.Export(bar, 0, 0, bar, 96, 0);
  Bitmap unusedMask(32, kBarH);
  pressed.Export(bar, 32, 0, unusedMask, 0, 0);
  Save(dir, "sys_bl_bar", bar);

  Bitmap knob(16, 40);
  Layer knobLayer(16, 20);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 16; ++x) {
      const double d = RoundRectDistance(x + 0.5, y + 0.5, 16, 20, 6);
      knobLayer.Set(x, y, Mix({240, 228, 190}, {190, 160, 100}, (y + 0.5) / 20), Inside(d));
      knobLayer.Over(x, y, {60, 50, 30}, 0.8 * OnLine(d + 0.5, 1.0));
    }
  knobLayer.Export(knob, 0, 0, knob, 0, 20);
  Save(dir, "sys_bl_cur", knob);

  // A small speaker with two sound waves.
  for (const auto& [name, colour] : {std::pair{"sys_blVR", Colour{200, 212, 240}},
                                     std::pair{"sys_blVR2", Colour{255, 214, 120}}}) {
    Bitmap icon(16, 32);
    Layer layer(16, 16);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const double px = x + 0.5, py = y + 0.5;
        const double body = std::max(std::abs(py - 8) - (px < 4.5 ? 2.5 : 2.5 + (px - 4.5) * 0.9), std::max(1.5 - px, px - 8.5));
        layer.Over(x, y, colour, Inside(body));
        const double r = std::hypot(px - 8, py - 8);
        for (double wave : {4.5, 7.0}) layer.Over(x, y, colour, (px > 9.5 ? 0.9 : 0.0) * OnLine(r - wave, 1.2));
      }
    layer.Export(icon, 0, 0, icon, 0, 16);
    Save(dir, name, icon);
  }
}

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: make_art OUT_DIR CONFIG [PANIC_BMP]\n");
    return 2;
  }
  const std::string dir = argv[1];
  const kv::GameConfig config = ReadConfig(argv[2]);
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
  WindowPictures(dir, config);
  BacklogPictures(dir);
  Save(dir, "sys_sw", ChoicePlate(416, 44, false));
  Save(dir, "sys_sw2", ChoicePlate(416, 44, true));
  Save(dir, "sys_sw_m1", PagePlate(600, 28, false));
  Save(dir, "sys_sw_m1om", PagePlate(600, 28, true));
  kv::GlyphRenderer mapFont(kv::FontSpec{"IPAPGothic", 16, false});
  Save(dir, "Atownmap", TownMap(false, mapFont));
  Save(dir, "townmap_lit", TownMap(true, mapFont));
  SystemScreenPictures(dir);
  GalleryPictures(dir);
  // The scenario tree's plates: the title and its rows, plain and lit.
  Save(dir, "tree1a", ChoicePlate(262, 36, false));
  Save(dir, "tree1b", ChoicePlate(262, 36, true));
  Save(dir, "tree2a", PagePlate(262, 36, false));
  Save(dir, "tree2b", PagePlate(262, 36, true));
  MapAndPlatePictures(dir);
  demo_art::ConfigScreenPictures(dir, config);
  if (argc == 4) WritePanicPicture(argv[3]);
  return 0;
}
