/*
 * Draws the demo's settings screen twice, once with every button plain and once with every button
 * lit, plus an optional volume knob, and saves each as a PNG under the names the game
 * configuration gives. Screen paints the background, the four caption rows of paired buttons, the
 * four volume grooves and four lone buttons; Button draws each button and uses Centred for its
 * label. Knob makes a picture twice as wide as the knob, with the handle on the left and its grey
 * mask on the right.
 */
#include "config_art.h"

#include "art_common.h"
#include "text/glyph_renderer.h"

namespace demo_art {

namespace {

constexpr char kFace[] = "IPAPGothic";

// The text is first drawn into a 1x1 scratch bitmap only to learn its width, then centred in r
// taken as left, top, right, bottom; for a rect from x 100 to 300 and a width of 60, x is (100 +
// 300 - 60) / 2 = 170.
void Centred(kv::GlyphRenderer& font, const std::string& text, Bitmap& bmp, const kv::ButtonRect& r, Colour colour,
             int size) {
  Bitmap measure(1, 1);
  const int width = font.DrawText(text, 0, 0, measure, 0);
  font.DrawText(text, (r[0] + r[2] - width) / 2, (r[1] + r[3] - size) / 2 - 2, bmp, Packed(colour));
}

// A button: dark when plain, warm amber when lit (chosen or under the pointer).
void Button(kv::GlyphRenderer& font, Bitmap& bmp, const kv::ButtonRect& r, const std::string& text, bool lit) {
  const Colour top = lit ? Colour{236, 186, 92} : Colour{46, 60, 112};
  const Colour bottom = lit ? Colour{170, 112, 40} : Colour{22, 28, 62};
  const int h = r[3] - r[1];
  for (int y = r[1]; y < r[3]; ++y)
    for (int x = r[0]; x < r[2]; ++x) {
      // A one-pixel border on all four sides; the gradient fills only the inside.
      const bool edge = x == r[0] || y == r[1] || x == r[2] - 1 || y == r[3] - 1;
      Put(bmp, x, y, edge ? Colour{200, 210, 240} : Mix(top, bottom, (y - r[1] + 0.5) / h));
    }
  Centred(font, text, bmp, r, lit ? Colour{40, 24, 8} : Colour{235, 240, 255}, 16);
}

// `lit` applies to every button at once, so the lit picture holds each button's lit look.
Bitmap Screen(const kv::GameConfig& c, bool lit) {
  Bitmap bmp(800, 600);
  Shade(bmp, [](int x, int y) {
    // The glow peaks at (640, 80) and falls as exp(-d²/60000): at about 245 pixels away it is
    // about 0.37 of full.
    const double glow = std::exp(-(std::pow(x - 640, 2) + std::pow(y - 80, 2)) / 60000.0);
    return Mix(Mix({10, 14, 40}, {30, 40, 90}, y / 600.0), {120, 110, 80}, 0.35 * glow);
  });
  Box(bmp, 30, 70, 770, 580, {14, 18, 44});
  kv::GlyphRenderer title({kFace, 30, true}), label({kFace, 18, false}), font({kFace, 16, false});
  title.DrawText("Settings", 40, 22, bmp, Packed({240, 236, 220}));
  const struct {
    const char* caption;
    const kv::ButtonRect &a, &b;
    const char *textA, *textB;
  } pairs[] = {{"Screen", c.cfgWmWin, c.cfgWmFull, "Window", "Full screen"},
               {"Graphics", c.cfgGmNormal, c.cfgGmFast, "Normal", "Fast"},
               {"Text", c.cfgTmNormal, c.cfgTmFast, "Typed", "Whole lines"},
               {"Skipping", c.cfgMsStop, c.cfgMsNone, "Stops at new", "Skips all"}};
  for (const auto& p : pairs) {
    label.DrawText(p.caption, 60, (p.a[1] + p.a[3] - 18) / 2 - 2, bmp, Packed({200, 206, 230}));
    Button(font, bmp, p.a, p.textA, lit);
    Button(font, bmp, p.b, p.textB, lit);
  }
  const char* const bars[] = {"Master", "Voices", "Effects", "Music"};
  // cfgVolBar gives each bar's width and height; cfgVol[i] gives each bar's top-left corner.
  const int barW = c.cfgVolBar[0], barH = c.cfgVolBar[1];
  for (int i = 0; i < 4; ++i) {
    const int x = c.cfgVol[i][0], y = c.cfgVol[i][1];
    label.DrawText(bars[i], x - 86, y + (barH - 18) / 2 - 2, bmp, Packed({200, 206, 230}));
    // The groove the knob slides in, with its marks at the ends and middle.
    Box(bmp, x, y + barH / 2 - 3, x + barW, y + barH / 2 + 3, {70, 80, 120});
    Box(bmp, x + 1, y + barH / 2 - 2, x + barW - 1, y + barH / 2 + 2, {8, 10, 24});
    for (int m : {0, barW / 2, barW - 1}) Box(bmp, x + m, y + 2, x + m + 1, y + barH - 2, {110, 120, 160});
  }
  Button(font, bmp, c.cfgVolCvtest, "Voice test", lit);
  Button(font, bmp, c.cfgVolDefault, "Default", lit);
  Button(font, bmp, c.cfgDetail, "More settings", lit);
  Button(font, bmp, c.cfgClose, "Close", lit);
  return bmp;
}

// The knob: a rounded lamp-glass handle on the left, its mask on the right.
Bitmap Knob(int width, int height) {
  Bitmap bmp(2 * width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // A rounded box inset 4 pixels with corners of radius 4: d is the distance outside its edge,
      // negative inside.
      const double dx = std::abs(x + 0.5 - width / 2.0) - (width / 2.0 - 4);
      const double dy = std::abs(y + 0.5 - height / 2.0) - (height / 2.0 - 4);
      const double d = std::hypot(std::max(dx, 0.0), std::max(dy, 0.0)) - 4;
      const double cover = std::clamp(0.5 - d, 0.0, 1.0);
      Put(bmp, x, y, Mix({255, 236, 180}, {200, 140, 50}, (y + 0.5) / height));
      // The dark outline is the ring where d lies between -1.5 and the edge.
      if (d > -1.5 && cover > 0) Put(bmp, x, y, {120, 80, 20});
      const double w = 255 * cover;
      // The mask's grey level is the handle's coverage, so corners fade out.
      Put(bmp, width + x, y, {w, w, w});
    }
  return bmp;
}

}  // namespace

void ConfigScreenPictures(const std::string& dir, const kv::GameConfig& config) {
  // Nothing is drawn unless both screen pictures are named.
  if (config.cfgGra[0].empty() || config.cfgGra[1].empty()) return;
  Save(dir, config.cfgGra[0], Screen(config, false));
  Save(dir, config.cfgGra[1], Screen(config, true));
  if (!config.cfgVolKnob.empty()) Save(dir, config.cfgVolKnob, Knob(18, config.cfgVolBar[1]));
}

}  // namespace demo_art
