/*
 * Paints the toolbar strip at any size and hit-tests its buttons. Paint works from the natural 800
 * x 24 layout that ButtonRect gives and scales each box by the ratio of the output size to the
 * natural size. Edges are drawn with FillRect and captions with DrawCaption, which blends FreeType
 * glyphs into the bitmap. The font is found through fontconfig and loaded lazily on first use.
 * LoadFace tries only once, records the attempt in faceTried_, and keeps library_ and face_ until
 * the destructor frees them. ButtonAt works in natural coordinates and never touches the font.
 */
#include "ui/toolbar_strip.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

#include "base/diag.h"
#include "base/sjis.h"

namespace kv {

namespace {
// Colours in the engine's 0x00BBGGRR order.
constexpr uint32_t kPanel = 0xC8D0D4;      // the classic dialog grey
constexpr uint32_t kShadow = 0x808080;
constexpr uint32_t kHighlight = 0xFFFFFF;
constexpr uint32_t kCaption = 0x000000;
constexpr uint32_t kDisabled = 0x808080;
constexpr int kCaptionPixels = 13;  // caption height at the natural size

// The rectangle is half-open and clipped to the bitmap, so a box with x0 >= x1 or lying wholly off
// the bitmap writes nothing.
void FillRect(Bitmap& b, int x0, int y0, int x1, int y1, uint32_t colour) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, b.Width());
  y1 = std::min(y1, b.Height());
  // With 0x00BBGGRR, colour >> 16 is blue, and it becomes byte 0 of each pixel, matching the blue,
  // green, red layout.
  const uint8_t c[3] = {static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                        static_cast<uint8_t>(colour)};
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) std::copy(c, c + 3, b.Row(y) + 3 * x);
}

// The face of the strip's captions: the desktop's sans-serif.
bool FindSansFace(std::string* file, int* index) {
  if (!FcInit()) return false;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
  if (!pattern) return false;
  // Configuration and default substitutions fill in the pattern's unset properties before
  // matching, as fontconfig requires.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* font = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!font) return false;
  FcChar8* path = nullptr;
  const bool ok = FcPatternGetString(font, FC_FILE, 0, &path) == FcResultMatch && path;
  // The path points into the font pattern, so it is copied into *file before the pattern is
  // destroyed below.
  if (ok) *file = reinterpret_cast<const char*>(path);
  // A font with no face index uses face 0.
  if (FcPatternGetInteger(font, FC_INDEX, 0, index) != FcResultMatch) *index = 0;
  FcPatternDestroy(font);
  return ok;
}
}  // namespace

Rect ToolbarStrip::ButtonRect(int index) {
  // Buttons sit 70 natural pixels apart. Index 2 gives left = 4 + 2 * 70 = 144, so its box is
  // {144, 1, 212, 23}.
  const int left = kButtonLeft + index * (kButtonWidth + kButtonGap);
  return {left, kButtonTop, left + kButtonWidth, kButtonTop + kButtonHeight};
}

// Boxes are half-open. Button 0 covers x 4 to 71 and button 1 starts at 74, so x = 72 or 73 falls
// in the gap and returns -1.
int ToolbarStrip::ButtonAt(int x, int y, int count) {
  for (int i = 0; i < count; ++i) {
    const Rect r = ButtonRect(i);
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return i;
  }
  return -1;
}

ToolbarStrip::ToolbarStrip() = default;

ToolbarStrip::~ToolbarStrip() {
  // The face is released before the library that created it.
  if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
  if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

bool ToolbarStrip::LoadFace() {
  // Only the first call searches; every later call just reports whether that search produced a
  // face.
  if (faceTried_) return face_ != nullptr;
  faceTried_ = true;
  std::string file;
  int index = 0;
  FT_Library library = nullptr;
  // FindSansFace runs first, so FreeType is started only once a font file is known.
  if (!FindSansFace(&file, &index) || FT_Init_FreeType(&library) != 0) {
    Diagnostic("toolbar: no font for the captions");
    return false;
  }
  // The library is stored before the face is opened, so the destructor still frees it when
  // FT_New_Face fails.
  library_ = library;
  FT_Face face = nullptr;
  if (FT_New_Face(library, file.c_str(), index, &face) != 0) {
    DiagnosticF("toolbar: cannot load %s", file.c_str());
    return false;
  }
  face_ = face;
  return true;
}

bool ToolbarStrip::fontFound() { return LoadFace(); }

void ToolbarStrip::DrawCaption(Bitmap& out, const std::string& utf8, int centreX, int top, int bottom, int px,
                               uint32_t colour) {
  if (!LoadFace()) return;
  auto face = static_cast<FT_Face>(face_);
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(px));
  // Measure, then draw centred on the baseline that centres the capitals.
  int width = 0;
  // The first pass sums advances, which are in 26.6 fixed point, so >> 6 turns them into whole
  // pixels. Glyphs that fail to load add nothing.
  for (char c : utf8)
    if (FT_Load_Char(face, static_cast<uint8_t>(c), FT_LOAD_DEFAULT) == 0) width += face->glyph->advance.x >> 6;
  const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
  const int descender = static_cast<int>(-face->size->metrics.descender >> 6);
  // The text's full height is centred in the box. For example, top 1, bottom 23, ascender 11 and
  // descender 3 give 1 + (22 - 14) / 2 + 11 = 16.
  const int baseline = top + (bottom - top - (ascender + descender)) / 2 + ascender;
  int penX = centreX - width / 2;
  const uint8_t cb = static_cast<uint8_t>(colour >> 16), cg = static_cast<uint8_t>(colour >> 8),
                cr = static_cast<uint8_t>(colour);
  for (char c : utf8) {
    // A glyph that fails to render is skipped without moving the pen, as in the measuring pass.
    if (FT_Load_Char(face, static_cast<uint8_t>(c), FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot g = face->glyph;
    for (unsigned row = 0; row < g->bitmap.rows; ++row) {
      const int y = baseline - g->bitmap_top + static_cast<int>(row);
      if (y < 0 || y >= out.Height()) continue;
      for (unsigned col = 0; col < g->bitmap.width; ++col) {
        const int x = penX + g->bitmap_left + static_cast<int>(col);
        if (x < 0 || x >= out.Width()) continue;
        // Coverage comes from the glyph's pitch-strided buffer. Each channel moves from the old
        // value at a = 0 to the colour at a = 255.
        const int a = g->bitmap.buffer[row * static_cast<unsigned>(g->bitmap.pitch) + col];
        uint8_t* p = out.Row(y) + 3 * x;
        p[0] = static_cast<uint8_t>((p[0] * (255 - a) + cb * a) / 255);
        p[1] = static_cast<uint8_t>((p[1] * (255 - a) + cg * a) / 255);
        p[2] = static_cast<uint8_t>((p[2] * (255 - a) + cr * a) / 255);
      }
    }
    penX += static_cast<int>(g->advance.x >> 6);
  }
}

Bitmap ToolbarStrip::Paint(const ToolbarStripLook& look, int width, int height) {
  // A zero or negative size is clamped to a 1 x 1 bitmap.
  Bitmap out(std::max(1, width), std::max(1, height));
  out.Fill(kPanel);
  // At 1600 x 48 both ratios are 2, so line becomes 2 pixels and captions become 26 pixels.
  const double sx = static_cast<double>(out.Width()) / kWidth, sy = static_cast<double>(out.Height()) / kHeight;
  auto X = [sx](int x) { return static_cast<int>(std::lround(x * sx)); };
  auto Y = [sy](int y) { return static_cast<int>(std::lround(y * sy)); };
  // Edges stay at least one pixel thick however small the strip is drawn.
  const int line = std::max(1, Y(1));
  // The shadow line that closes the strip off from the stage.
  FillRect(out, 0, out.Height() - line, out.Width(), out.Height(), kShadow);
  // The caption size never falls below 6 pixels.
  const int captionPx = std::max(6, Y(kCaptionPixels));
  for (size_t i = 0; i < look.buttons.size(); ++i) {
    const ToolbarButton& b = look.buttons[i];
    const Rect r = ButtonRect(static_cast<int>(i));
    const int x0 = X(r.left), y0 = Y(r.top), x1 = X(r.right), y1 = Y(r.bottom);
    // A disabled panel disables every button, and a disabled button shows neither hover nor press.
    const bool enabled = look.panelEnabled && b.enabled;
    const bool pressed = enabled && look.pressed == static_cast<int>(i);
    // Pressed wins over hovered, so a held button under the pointer draws sunken.
    const bool raised = enabled && !pressed && look.hovered == static_cast<int>(i);
    if (pressed || raised) {
      // A flat button shows its edge only under the pointer: raised, or sunken while held.
      const uint32_t topLeft = pressed ? kShadow : kHighlight, bottomRight = pressed ? kHighlight : kShadow;
      FillRect(out, x0, y0, x1, y0 + line, topLeft);
      FillRect(out, x0, y0, x0 + line, y1, topLeft);
      FillRect(out, x0, y1 - line, x1, y1, bottomRight);
      FillRect(out, x1 - line, y0, x1, y1, bottomRight);
    }
    const std::string caption = SjisToUtf8(b.caption);
    // A pressed button's caption moves down and right by one edge width, following the sunken
    // edge.
    const int shift = pressed ? line : 0;
    const int centre = (x0 + x1) / 2 + shift;
    if (enabled) {
      DrawCaption(out, caption, centre, y0 + shift, y1 + shift, captionPx, kCaption);
    } else {
      // Greyed text cut into the panel, as disabled buttons are drawn.
      DrawCaption(out, caption, centre + line, y0 + line, y1 + line, captionPx, kHighlight);
      DrawCaption(out, caption, centre, y0, y1, captionPx, kDisabled);
    }
  }
  return out;
}

}  // namespace kv
