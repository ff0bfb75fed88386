#pragma once
// The glyph renderer: turns one Shift-JIS character at a time into a 32 x 35
// coverage cell, keeps the cells of characters already drawn, and blends a
// prepared glyph with its drop shadow into a 24-bit bitmap.
//
// Faces are found with fontconfig and rasterised with FreeType. The font size
// is the character height in pixels (FT_Set_Pixel_Sizes(0, size)), the height
// of the character cell a Windows font of that size was asked for.
//
// The cell holds one byte per pixel: 0 is transparent, 255 opaque. FreeType's
// grey levels 0..255 are first brought down to 65 levels (0..64), then each
// non-zero level m becomes min(255, 3m + 90), so the faintest edge pixel is
// already 93 and everything from level 55 up is fully opaque: the engine's
// text is heavier than a plain grey ramp.
//
// The cell is placed with its baseline at row (ascent + 2). The shadow is the
// mean of the four neighbours of each cell pixel, moved one row down and one
// column right, and drawn one more pixel to the right in black under the
// glyph.
//
// Finding a face (fontconfig's start alone takes tens of milliseconds) and
// pre-filling the cache run on a worker thread of the renderer's own after
// SetFont, so that the engine's first frame does not wait for them; every
// call that needs the face or the cache waits for that work to end first.
// Diagnostics of the work are told on the caller's thread when it is waited
// for.
//
// The cache keeps up to 1000 cells in first-use order and never evicts; after
// that, new characters are rasterised on every use. It is emptied and
// pre-filled with the kana, the full-width digits and common punctuation when
// the renderer is made and on every font change. Characters that render
// nothing (spaces, codes without a character or without a glyph in the face)
// are never stored.

#include <array>
#include <cstddef>
#include <cstdint>
#include <future>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/bitmap.h"
#include "base/text_encoding.h"

namespace kv {

struct FontSpec {
  std::string face;  // family name, UTF-8
  int size = 19;     // character height in pixels
  bool bold = false;
  // The code page of the text drawn: it splits the bytes into characters
  // and maps them to Unicode, and the face must cover its characters.
  TextEncoding encoding{};
  bool operator==(const FontSpec&) const = default;
};

inline constexpr int kGlyphCellWidth = 32;
inline constexpr int kGlyphCellHeight = 35;
inline constexpr size_t kGlyphCacheCapacity = 1000;

using GlyphCell = std::array<uint8_t, kGlyphCellWidth * kGlyphCellHeight>;

// The cell value for one FreeType grey level (0..255).
constexpr uint8_t GlyphCellValue(int grey) {
  const int level = (grey * 64 + 127) / 255;
  if (level <= 0) return 0;
  const int value = 3 * level + 90;
  return static_cast<uint8_t>(value > 255 ? 255 : value);
}

// The colours text index 1..7 stands for (index 0 is the game's default
// colour, S037), 0x00BBGGRR.
inline constexpr std::array<uint32_t, 8> kTextPalette = {
    0x000000, 0x008000, 0x0000FF, 0x800080, 0x00FFFF, 0xFF0000, 0xFFFF00, 0xC0C0C0};

class GlyphRenderer {
 public:
  // A renderer without a face draws nothing until SetFont gives it one.
  GlyphRenderer() = default;
  explicit GlyphRenderer(FontSpec font);
  ~GlyphRenderer();
  GlyphRenderer(const GlyphRenderer&) = delete;
  GlyphRenderer& operator=(const GlyphRenderer&) = delete;

  // False when no usable face was found: then every glyph is blank.
  bool ready() const;
  // True when no face could be found and the built-in one draws instead.
  bool usingFallback() const {
    Settle();
    return fallback_;
  }
  // The font file in use (empty when not ready).
  std::string faceFile() const;

  // Changes the face, size or weight and rebuilds the cache; the same font
  // again changes nothing.
  void SetFont(FontSpec font);
  // Empties the cache and pre-fills it.
  void RebuildCache();

  // The advance of `character` in pixels (0 when the face has no glyph for
  // it or there is no face).
  int Advance(std::string_view character);
  // The width DrawText would draw `text` with.
  int TextWidth(std::string_view text);
  const TextEncoding& encoding() const { return font_.encoding; }

  // Makes `character` (one or two Shift-JIS bytes) the glyph DrawGlyph draws.
  void PrepareGlyph(std::string_view character);
  // Blends the prepared glyph's shadow, then the glyph in the text colour,
  // with the cell's top-left corner at (x, y). Clipped to the target.
  void DrawGlyph(Bitmap& target, int x, int y) const;

  // Picks the text colour: index modulo 8, 0 meaning `defaultColour`.
  void SetTextColour(int index, uint32_t defaultColour);

  // Draws each character at x + i * pitchX, i being its 1-based byte position.
  void DrawString(std::string_view text, int x, int y, Bitmap& target, int colourIndex,
                  uint32_t defaultColour, int pitchX);
  // As DrawString, every character moved left by (bytes * pitchX) / 2.
  void DrawStringCentred(std::string_view text, int x, int y, Bitmap& target, int colourIndex,
                         uint32_t defaultColour, int pitchX);

  // Plain text (ruby, labels): each character at its own advance, in
  // `colour` (0x00BBGGRR), without shadow and without the cache. Returns the
  // width drawn.
  int DrawText(std::string_view text, int x, int y, Bitmap& target, uint32_t colour);

  size_t cacheSize() const;
  const GlyphCell& glyphCell() const;

 private:
  struct CacheEntry {
    uint16_t code;
    GlyphCell cell;
  };
  static constexpr int kRowBytes = kGlyphCellWidth * 3;
  using MaskRows = std::array<uint8_t, kRowBytes * kGlyphCellHeight>;

  void OpenFace();
  void CloseFace();
  void UseFallbackFace();
  void FillCache();
  // Waits for a face still loading and tells what its loading diagnosed.
  void Settle() const;
  // A diagnostic of the loading, kept for Settle.
  void Note(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Rasterises `code` into cell_; false when it renders nothing.
  bool Rasterise(uint16_t code);
  void Prepare(uint16_t code);
  void BuildMasks();
  void FillColourRow(uint32_t colour);
  static void BlendRow(uint8_t* row, int width, int x, const uint8_t* colour, const uint8_t* mask);

  FontSpec font_;
  mutable std::future<void> loading_;  // the face being found and the cache filled
  mutable std::vector<std::string> notes_;
  void* library_ = nullptr;  // FT_Library
  void* face_ = nullptr;     // FT_Face
  std::string faceFile_;
  bool embolden_ = false;
  bool fallback_ = false;  // no face: the built-in one draws
  int ascent_ = 0;
  int advance_ = 0;  // the advance of the last rasterised character

  std::vector<CacheEntry> cache_;
  std::unordered_map<uint16_t, uint16_t> cacheIndex_;
  std::unordered_map<uint16_t, int> advances_;  // Advance's answers for this face

  GlyphCell cell_{};
  bool ink_ = false;  // whether the prepared glyph has any non-zero pixel
  int inkTop_ = 0, inkBottom_ = -1;  // its first and last inked cell rows
  MaskRows glyphMask_{};
  MaskRows shadowMask_{};

  uint32_t textColour_ = 0;
  bool colourSet_ = false;
  std::array<uint8_t, kRowBytes> colourRow_{};
};

}  // namespace kv
