/*
 * Draws the system screens' art: the title picture, the replay menu in plain and lit forms, its
 * page buttons, the quick-button sheet, the quick-button panel painted into a window skin, and a
 * standalone spreadsheet-like picture. Most pictures go out through Save. The panic picture is
 * written here directly as a 24-bit BMP. ButtonFace draws both the sheet and the panel from the
 * same kQuickButtonTable entries. The sheet uses each entry's spriteX, and the panel uses its x
 * and y. The label for button b is always kButtonLabels[b - 1].
 */
#include "system_art.h"

#include <cstdint>
#include <filesystem>
#include <vector>

#include "art_common.h"
#include "base/files.h"
#include "text/glyph_renderer.h"
#include "text/quick_buttons.h"

namespace demo_art {

namespace {

constexpr char kFace[] = "IPAPGothic";
// Indexed by button number minus one, so the order must match kQuickButtonTable.
const char* const kButtonLabels[kv::kQuickButtons] = {"Skip", "Auto",  "Hide",  "Q.Save", "Q.Load", "Log",
                                                      "Voice", "Config", "Auto+", "Auto-", "Save", "Load"};

// A rounded button face: 0 plain, 1 lit, 2 pressed.
void ButtonFace(kv::GlyphRenderer& font, Bitmap& bmp, int x0, int y0, int w, int h, std::string_view text, int look) {
  // Any look other than 0 or 1 takes the pressed colours.
  const Colour top = look == 0 ? Colour{44, 58, 112} : look == 1 ? Colour{96, 120, 200} : Colour{200, 150, 60};
  const Colour bottom = look == 0 ? Colour{20, 26, 60} : look == 1 ? Colour{40, 56, 120} : Colour{120, 80, 24};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // A one-pixel light rim on all four sides; the gradient fills only the inside.
      const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
      // Sampling at y + 0.5 keeps the gradient symmetric, so row 0 and row h - 1 sit half a row
      // inside the two end colours.
      Put(bmp, x0 + x, y0 + y, edge ? Colour{200, 210, 240} : Mix(top, bottom, (y + 0.5) / h));
    }
  Label(font, text, bmp, x0, y0, w, h, look == 2 ? Colour{255, 240, 200} : Colour{235, 240, 255}, 13);
}

Bitmap TitlePicture() {
  Bitmap bmp(800, 600);
  Shade(bmp, [](int x, int y) {
    // A Gaussian glow centred on the lamp at (600, 140), which fades to near zero a few hundred
    // pixels away.
    const double glow = std::exp(-(std::pow(x - 600, 2) + std::pow(y - 140, 2)) / 30000.0);
    return Mix(Mix({8, 12, 40}, {40, 52, 110}, y / 600.0), {255, 230, 160}, 0.6 * glow);
  });
  Box(bmp, 590, 150, 612, 420, {220, 216, 208});  // the lighthouse
  Box(bmp, 584, 132, 618, 152, {60, 50, 50});
  Disc(bmp, 601, 142, 10, {255, 244, 190});
  Box(bmp, 0, 420, 800, 600, {12, 16, 40});
  kv::GlyphRenderer big({kFace, 30, true}), small({kFace, 18, false});
  // The black copy, offset by two pixels, is drawn first so the light text on top leaves it
  // showing as a drop shadow.
  big.DrawText("The Lighthouse Town", 62, 462, bmp, 0x000000);
  big.DrawText("The Lighthouse Town", 60, 460, bmp, 0xF0F4FF);
  small.DrawText("a kvengine demo", 64, 520, bmp, 0xC8D2F0);
  return bmp;
}

// The replay menu, plain or with every control lit.
Bitmap ReplayMenu(bool lit) {
  Bitmap bmp(800, 600);
  Shade(bmp, [](int, int y) { return Mix({18, 22, 52}, {6, 8, 24}, y / 600.0); });
  kv::GlyphRenderer font({kFace, 14, false}), big({kFace, 18, true});
  const Colour panel{30, 38, 84}, litPanel{90, 110, 190};
  // Category tabs.
  const char* const tabs[] = {"Harbour", "Lighthouse"};
  // Four tab boxes, but only the first two get a label from tabs.
  for (int c = 0; c < 4; ++c) {
    // The lit version changes only the panel colour; the layout is identical, so the engine can
    // cut matching regions from either picture.
    Box(bmp, 20, 20 + 30 * c, 198, 48 + 30 * c, lit ? litPanel : panel);
    if (c < 2) Label(font, tabs[c], bmp, 20, 20 + 30 * c, 178, 29, {235, 240, 255}, 14);
  }
  // Preview frame, grid panel, playlist panel.
  Box(bmp, 208, 18, 374, 144, {90, 100, 150});
  Box(bmp, 211, 21, 371, 141, {4, 6, 16});
  Box(bmp, 20, 150, 526, 580, {14, 18, 44});
  Box(bmp, 570, 152, 782, 514, {14, 18, 44});
  Box(bmp, 420, 100, 780, 140, {24, 30, 70});
  // Playlist buttons 1..10.
  for (int n = 0; n < 10; ++n) {
    const int x = 420 + 36 * (n % 5), y = 20 + 40 * (n / 5);
    Box(bmp, x + 1, y + 1, x + 35, y + 39, lit ? litPanel : panel);
    Label(font, std::to_string(n + 1), bmp, x, y, 36, 40, {235, 240, 255}, 14);
  }
  // Leave, play, clear, rename.
  struct Control {
    int x, y, w, h;
    const char* text;
  };
  for (const Control& c : {Control{718, 0, 82, 32, "Back"}, Control{705, 517, 80, 80, "Play"},
                           Control{558, 545, 128, 45, "Clear"}, Control{609, 38, 125, 46, "Rename"}}) {
    Box(bmp, c.x + 1, c.y + 1, c.x + c.w - 1, c.y + c.h - 1, lit ? litPanel : panel);
    Label(font, c.text, bmp, c.x, c.y, c.w, c.h, {235, 240, 255}, 14);
  }
  return bmp;
}

// Page buttons: a column of 20 x 46 buttons, plain on the left, lit on the right.
Bitmap PageButtons(int pages) {
  Bitmap bmp(40, 46 * pages);
  kv::GlyphRenderer font({kFace, 13, true});
  for (int k = 0; k < pages; ++k)
    for (int lit = 0; lit < 2; ++lit) {
      // Each button is a light outline box with the fill inset by one pixel. The lit copy sits 20
      // pixels to the right of the plain one, in the same row.
      Box(bmp, 20 * lit, 46 * k, 20 * lit + 20, 46 * k + 46, {200, 210, 240});
      Box(bmp, 20 * lit + 1, 46 * k + 1, 20 * lit + 19, 46 * k + 45, lit ? Colour{200, 150, 60} : Colour{30, 38, 84});
      Label(font, std::to_string(k + 1), bmp, 20 * lit, 46 * k, 20, 46, {255, 255, 255}, 13);
    }
  return bmp;
}

// "sys_qbtn": each button's column holds its plain face (rows 0-23), lit
// face (24-47) and pressed face (48-71).
Bitmap QuickButtonSheet() {
  // Three strips stacked vertically, one per look, each kQuickButtonStripHeight tall.
  Bitmap bmp(718, 3 * kv::kQuickButtonStripHeight);
  kv::GlyphRenderer font({kFace, 13, false});
  // Buttons whose columns overlap others (the save and load screens, not on
  // the panel) are drawn first, so the panel's own faces win.
  for (int b : {11, 12, 2, 3, 7, 9, 10, 8, 4, 5, 6, 1}) {
    // Later buttons overwrite earlier ones where columns overlap, so button 1, drawn last, is
    // never covered.
    const kv::QuickButtonPlace& s = kv::kQuickButtonTable[b - 1];
    for (int look = 0; look < 3; ++look)
      ButtonFace(font, bmp, s.spriteX, look * kv::kQuickButtonStripHeight, s.width, kv::kQuickButtonStripHeight,
                 kButtonLabels[b - 1], look);
  }
  return bmp;
}

}  // namespace

void QuickButtonFaces(Bitmap& skin, Bitmap& tint, int windowX, int windowY) {
  kv::GlyphRenderer font({kFace, 13, false});
  // The skin's lower half is its mask, so opacity for a pixel at row y goes at half + y.
  const int half = skin.Height() / 2;
  // The panel is opaque and keeps its own colours: the engine cuts its base
  // image from the skin and pastes it as it is.
  const int px = kv::kPanelX - windowX, py = kv::kPanelY - windowY;
  for (int y = 0; y < kv::kPanelHeight; ++y)
    for (int x = 0; x < kv::kPanelWidth; ++x) {
      Put(skin, px + x, py + y, Mix({24, 32, 72}, {12, 16, 42}, (y + 0.5) / kv::kPanelHeight));
      // A white mask makes the whole panel opaque, and black in the tint keeps its colours
      // unchanged.
      Put(skin, px + x, half + py + y, {255, 255, 255});
      Put(tint, px + x, py + y, {0, 0, 0});
    }
  for (int b = 1; b <= kv::kQuickButtons; ++b) {
    const kv::QuickButtonPlace& s = kv::kQuickButtonTable[b - 1];
    // Buttons with a negative x are not on the panel and appear only in the sheet.
    if (s.x < 0) continue;
    // The panel shows only the plain face; the lit and pressed faces come from the sheet.
    ButtonFace(font, skin, px + s.x, py + s.y, s.width, s.height, kButtonLabels[b - 1], 0);
  }
}

void SystemScreenPictures(const std::string& dir) {
  Save(dir, "Atitle", TitlePicture());
  Save(dir, "ss_kaiso", ReplayMenu(false));
  Save(dir, "ss_kaiso2", ReplayMenu(true));
  Save(dir, "ss_kaiso_p", PageButtons(2));
  Save(dir, "sys_qbtn", QuickButtonSheet());
}

void WritePanicPicture(const std::string& path) {
  // A plain spreadsheet-grey page with ruled cells: nothing to see here.
  Bitmap bmp(800, 600);
  Shade(bmp, [](int x, int y) {
    if (y < 40) return Colour{220, 224, 230};
    return (x % 80 == 0 || (y - 40) % 20 == 0) ? Colour{200, 204, 210} : Colour{252, 252, 252};
  });
  kv::GlyphRenderer font({kFace, 14, false});
  font.DrawText("Quarterly figures.xls", 10, 10, bmp, 0x202020);
  // The row size is rounded up to a multiple of four bytes as BMP requires. Here 2400 is already
  // one, so stride is 2400.
  const uint32_t stride = (800 * 3 + 3) & ~3u, dataSize = stride * 600;
  std::vector<uint8_t> out;
  auto le16 = [&](uint32_t v) { out.push_back(v & 0xFF), out.push_back(v >> 8 & 0xFF); };
  auto le32 = [&](uint32_t v) { le16(v & 0xFFFF), le16(v >> 16); };
  out.push_back('B'), out.push_back('M');
  // File header: total size, reserved zero, and pixel data starting after the 54 header bytes.
  le32(54 + dataSize), le32(0), le32(54);
  // Info header: positive height means rows are stored bottom-up, 24 bits per pixel, no
  // compression, and resolution in pixels per metre.
  le32(40), le32(800), le32(600), le16(1), le16(24), le32(0), le32(dataSize), le32(2835), le32(2835), le32(0), le32(0);
  // Bottom-up order to match the positive height in the header.
  for (int y = 599; y >= 0; --y) {
    const uint8_t* row = bmp.Row(y);
    out.insert(out.end(), row, row + stride);
  }
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // A failed write is fatal for the whole tool: it prints the path and exits with status 1.
  if (!kv::WriteFileAtomically(path, out)) {
    std::fprintf(stderr, "make_art: cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

}  // namespace demo_art
