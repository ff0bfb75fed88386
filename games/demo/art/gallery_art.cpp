#include "gallery_art.h"

#include <cmath>
#include <string>
#include <string_view>

#include "art_common.h"
#include "base/random.h"
#include "text/glyph_renderer.h"

namespace demo_art {

namespace {

constexpr char kFace[] = "IPAPGothic";

// The extras screen's layout; games/demo/scripts/view.txt gives the same numbers.
constexpr int kThumbW = 240, kThumbH = 180;
constexpr int kThumbX[4] = {120, 440, 120, 440}, kThumbY[4] = {90, 90, 310, 310};
constexpr int kTabX[3] = {40, 220, 400}, kTabY = 16, kTabW = 160, kTabH = 40;
constexpr int kExitX = 640, kExitY = 540, kExitW = 140, kExitH = 44;
constexpr int kRowX = 150, kRowY = 100, kRowPitch = 60, kRowW = 500, kRowH = 48;
constexpr int kDigitW = 24, kDigitH = 32;

void CopyInto(Bitmap& to, const Bitmap& from, int x0, int y0) {
  for (int y = 0; y < from.Height(); ++y)
    for (int x = 0; x < from.Width(); ++x) Put(to, x0 + x, y0 + y, Get(from, x, y));
}

void Frame(Bitmap& bmp, int x0, int y0, int w, int h, Colour c, int thickness) {
  Box(bmp, x0 - thickness, y0 - thickness, x0 + w + thickness, y0, c);
  Box(bmp, x0 - thickness, y0 + h, x0 + w + thickness, y0 + h + thickness, c);
  Box(bmp, x0 - thickness, y0, x0, y0 + h, c);
  Box(bmp, x0 + w, y0, x0 + w + thickness, y0 + h, c);
}

// --- Event pictures ----------------------------------------------------------------

// The empty quay at night, the ferry's lights far out on the water.
Bitmap Quay() {
  Bitmap bmp(800, 600);
  kv::Random random(31);
  Shade(bmp, [](int x, int y) {
    if (y < 330) return Mix({10, 14, 44}, {54, 50, 98}, y / 330.0);
    return Mix({20, 30, 70}, {6, 10, 28}, (y - 330) / 270.0);
  });
  for (int i = 0; i < 120; ++i) Disc(bmp, random.Next() % 800, random.Next() % 300, 0.9, {255, 250, 230}, 0.7);
  Box(bmp, 0, 470, 800, 600, {58, 52, 50});  // the quay's stones
  for (int x = 0; x < 800; x += 64) Box(bmp, x, 470, x + 2, 600, {40, 36, 34});
  for (int x : {120, 330, 560}) {  // bollards with the ferry's ropes still on them
    Box(bmp, x, 440, x + 26, 474, {30, 28, 30});
    Disc(bmp, x + 13, 440, 14, {40, 36, 40});
  }
  Disc(bmp, 640, 338, 4, {255, 230, 150});  // the ferry, far out
  Disc(bmp, 652, 338, 3, {255, 90, 70});
  for (int i = 0; i < 40; ++i) Box(bmp, 630 - i / 2, 344 + i * 3, 660 + i / 2, 345 + i * 3, {90, 80, 60});
  return bmp;
}

// Mina at the lighthouse gate with her ring of keys; `open`: the gate swung open.
Bitmap Gate(bool open) {
  Bitmap bmp(800, 600);
  Shade(bmp, [](int, int y) { return Mix({14, 18, 52}, {70, 60, 110}, y / 600.0); });
  Box(bmp, 0, 460, 800, 600, {34, 40, 36});
  Box(bmp, 200, 200, 226, 470, {50, 50, 58});  // the posts
  Box(bmp, 574, 200, 600, 470, {50, 50, 58});
  Disc(bmp, 213, 196, 16, {255, 220, 140}, 0.9);  // the lantern
  const int leafW = 174;
  for (int side = 0; side < 2; ++side) {
    const int x0 = side == 0 ? 226 : 400, width = open ? 40 : leafW;
    const int left = side == 0 ? x0 : (open ? 574 - width : x0);
    for (int bar = 0; bar <= width; bar += 14) Box(bmp, left + bar, 240, left + bar + 4, 460, {26, 26, 32});
    Box(bmp, left, 240, left + width, 248, {26, 26, 32});
    Box(bmp, left, 350, left + width, 356, {26, 26, 32});
  }
  // Mina: coat, hair, and the keys glinting in her hand.
  const int mx = open ? 400 : 470;
  Box(bmp, mx - 30, 330, mx + 30, 470, {220, 160, 200});
  Disc(bmp, mx, 300, 28, {250, 220, 200});
  Box(bmp, mx - 30, 268, mx + 30, 292, {90, 50, 40});
  Disc(bmp, mx + 40, 400, 9, {255, 230, 120});
  return bmp;
}

// The lamp room and the tower below it, 800 x 1200: the lens at the top,
// the spiral stair down to the door.
Bitmap Lens() {
  Bitmap bmp(800, 1200);
  Shade(bmp, [](int x, int y) {
    const double glow = std::exp(-(std::pow(x - 400, 2) + std::pow(y - 220, 2)) / 40000.0);
    return Mix(Mix({16, 20, 50}, {60, 48, 40}, y / 1200.0), {255, 236, 170}, 0.8 * glow);
  });
  for (int ring = 0; ring < 6; ++ring) Disc(bmp, 400, 220, 150 - ring * 22, ring % 2 ? Colour{255, 244, 200} : Colour{200, 190, 150}, 0.5);
  for (int step = 0; step < 24; ++step) {
    const int y = 440 + step * 30;
    const int x = 400 + int(220 * std::sin(step * 0.6));
    Box(bmp, x - 60, y, x + 60, y + 10, {120, 100, 80});
  }
  Box(bmp, 340, 1080, 460, 1200, {70, 40, 30});  // the door at the foot
  return bmp;
}

// The sea from the gallery, 1400 x 600: the ship answering far to the right.
Bitmap Ship() {
  Bitmap bmp(1400, 600);
  kv::Random random(47);
  Shade(bmp, [](int x, int y) {
    if (y < 300) return Mix({8, 10, 36}, {30, 36, 84}, y / 300.0);
    const double wave = 0.5 + 0.5 * std::sin(x * 0.03 + y * 0.3);
    return Mix(Mix({18, 26, 64}, {6, 8, 24}, (y - 300) / 300.0), {120, 130, 170}, 0.1 * wave);
  });
  for (int i = 0; i < 200; ++i) Disc(bmp, random.Next() % 1400, random.Next() % 280, 0.8, {255, 250, 230}, 0.6);
  Box(bmp, 1180, 286, 1260, 300, {20, 20, 24});  // the ship
  Box(bmp, 1214, 256, 1218, 288, {20, 20, 24});
  Disc(bmp, 1216, 252, 6, {255, 240, 180});
  for (int i = 0; i < 5; ++i) Disc(bmp, 200 + i * 10, 300, 80 - i * 14, {255, 240, 190}, 0.08);  // the beam
  return bmp;
}

// The top left 800 x 600 of a picture shrunk to a thumbnail (box filter).
Bitmap Thumbnail(const Bitmap& picture) {
  Bitmap thumb(kThumbW, kThumbH);
  const int sx = std::min(800, picture.Width()) / kThumbW, sy = std::min(600, picture.Height()) / kThumbH;
  for (int y = 0; y < kThumbH; ++y)
    for (int x = 0; x < kThumbW; ++x) {
      Colour sum{0, 0, 0};
      const int fx = x * std::min(800, picture.Width()) / kThumbW, fy = y * std::min(600, picture.Height()) / kThumbH;
      for (int j = 0; j < std::max(sy, 1); ++j)
        for (int i = 0; i < std::max(sx, 1); ++i) {
          const Colour c = Get(picture, fx + i, fy + j);
          sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
        }
      const double n = std::max(sx, 1) * std::max(sy, 1);
      Put(thumb, x, y, {sum.r / n, sum.g / n, sum.b / n});
    }
  return thumb;
}

// --- The extras pages ----------------------------------------------------------------

// The common ground of every page: night gradient, the three tabs (the
// current one marked), the leave button; `lit` lights every control.
Bitmap PageGround(int tab, bool lit, kv::GlyphRenderer& font) {
  Bitmap bmp(800, 600);
  Shade(bmp, [](int, int y) { return Mix({20, 24, 58}, {6, 8, 24}, y / 600.0); });
  const char* const tabs[3] = {"Gallery", "Scenes", "Music room"};
  const Colour panel{30, 38, 84}, litPanel{90, 110, 190}, current{200, 150, 60};
  for (int t = 0; t < 3; ++t) {
    Box(bmp, kTabX[t], kTabY, kTabX[t] + kTabW, kTabY + kTabH, t == tab ? current : panel);
    Label(font, tabs[t], bmp, kTabX[t], kTabY, kTabW, kTabH, {235, 240, 255}, 16);
  }
  Box(bmp, kExitX, kExitY, kExitX + kExitW, kExitY + kExitH, lit ? litPanel : panel);
  Label(font, "Back", bmp, kExitX, kExitY, kExitW, kExitH, {235, 240, 255}, 16);
  return bmp;
}

Bitmap GalleryPage(const Bitmap* thumbs[4], bool lit, kv::GlyphRenderer& font) {
  Bitmap bmp = PageGround(0, lit, font);
  for (int n = 0; n < 4; ++n) {
    CopyInto(bmp, *thumbs[n], kThumbX[n], kThumbY[n]);
    Frame(bmp, kThumbX[n], kThumbY[n], kThumbW, kThumbH, lit ? Colour{255, 214, 140} : Colour{90, 100, 150}, lit ? 4 : 2);
  }
  Label(font, "%", bmp, 60 + 3 * kDigitW, 540, 24, 36, {235, 240, 255}, 16);
  return bmp;
}

const char* const kSceneNames[4] = {"The ferry is gone", "Mina at the gate", "The lamp room", "The signal"};
const char* const kPieceNames[2] = {"1. The harbour at dusk", "2. The keeper's waltz"};

Bitmap RowsPage(int tab, const char* const* names, int count, bool lit, kv::GlyphRenderer& font, bool player) {
  Bitmap bmp = PageGround(tab, lit, font);
  for (int k = 0; k < count; ++k) {
    const int y = kRowY + kRowPitch * k;
    Box(bmp, kRowX, y, kRowX + kRowW, y + kRowH, lit ? Colour{90, 110, 190} : Colour{30, 38, 84});
    Label(font, names[k], bmp, kRowX, y, kRowW, kRowH, {235, 240, 255}, 16);
  }
  if (player) {
    // Play and stop.
    for (int b = 0; b < 2; ++b) {
      const int x = 250 + 170 * b;
      Box(bmp, x, 400, x + 130, 450, lit ? Colour{90, 110, 190} : Colour{30, 38, 84});
      Label(font, b == 0 ? "Play" : "Stop", bmp, x, 400, 130, 50, {235, 240, 255}, 16);
    }
  } else {
    Box(bmp, kRowX, 440, kRowX + kRowW, 490, {14, 18, 44});  // the caption box
  }
  return bmp;
}

// A cover, side by side with its mask: dark glass with a question mark
// (`half`: a veil that lets the picture show through).
Bitmap Cover(int w, int h, bool half, kv::GlyphRenderer& font) {
  Bitmap bmp(2 * w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Put(bmp, x, y, half ? Colour{40, 50, 110} : Mix({34, 40, 80}, {12, 14, 34}, double(y) / h));
      const double m = half ? 150 : 255;
      Put(bmp, w + x, y, {m, m, m});
    }
  if (!half) {
    Label(font, "?", bmp, 0, 0, w, h, {150, 160, 210}, 16);
  } else {
    Label(font, "...", bmp, 0, 0, w, h, {235, 240, 255}, 16);
  }
  return bmp;
}

// Ten digits stacked, 24 x 32 each, their masks in the right column.
Bitmap Digits(kv::GlyphRenderer& font) {
  Bitmap bmp(2 * kDigitW, 10 * kDigitH);
  for (int d = 0; d < 10; ++d) {
    Bitmap cell(kDigitW, kDigitH);
    Label(font, std::to_string(d), cell, 0, 0, kDigitW, kDigitH, {255, 255, 255}, 24);
    for (int y = 0; y < kDigitH; ++y)
      for (int x = 0; x < kDigitW; ++x) {
        const Colour c = Get(cell, x, y);
        Put(bmp, x, d * kDigitH + y, {255, 230, 170});
        Put(bmp, kDigitW + x, d * kDigitH + y, c);
      }
  }
  return bmp;
}

// The tree's background: a veil of night over the stage, stacked over its mask.
Bitmap TreeBackground() {
  const int w = 722, h = 578;
  Bitmap bmp(w, 2 * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Put(bmp, x, y, Mix({20, 26, 64}, {8, 10, 30}, double(y) / h));
      const bool edge = x < 3 || y < 3 || x >= w - 3 || y >= h - 3;
      const double m = edge ? 255 : 235;
      if (edge) Put(bmp, x, y, {200, 180, 120});
      Put(bmp, x, h + y, {m, m, m});
    }
  return bmp;
}

}  // namespace

void GalleryPictures(const std::string& dir) {
  kv::GlyphRenderer font({kFace, 16, true}), big({kFace, 24, true});
  const Bitmap quay = Quay(), gate = Gate(false), gate2 = Gate(true), lens = Lens(), ship = Ship();
  Save(dir, "Aev_quay", quay);
  Save(dir, "Aev_gate", gate);
  Save(dir, "Aev_gate2", gate2);
  Save(dir, "Aev_lens", lens);
  Save(dir, "Aev_ship", ship);
  const Bitmap t0 = Thumbnail(quay), t1 = Thumbnail(gate), t2 = Thumbnail(lens), t3 = Thumbnail(ship);
  const Bitmap* thumbs[4] = {&t0, &t1, &t2, &t3};
  Save(dir, "gl_page", GalleryPage(thumbs, false, font));
  Save(dir, "gl_page_lit", GalleryPage(thumbs, true, font));
  Save(dir, "gl_plate", Cover(kThumbW, kThumbH, false, big));
  Save(dir, "gl_plate2", Cover(kThumbW, kThumbH, true, big));
  Save(dir, "gl_digits", Digits(big));
  Save(dir, "sc_page", RowsPage(1, kSceneNames, 4, false, font, false));
  Save(dir, "sc_page_lit", RowsPage(1, kSceneNames, 4, true, font, false));
  Save(dir, "sc_plate", Cover(kRowW, kRowH, false, font));
  Save(dir, "mu_page", RowsPage(2, kPieceNames, 2, false, font, true));
  Save(dir, "mu_page_lit", RowsPage(2, kPieceNames, 2, true, font, true));
  Save(dir, "treelv0", TreeBackground());
}

}  // namespace demo_art
