/*
 * Turns characters of the configured code page into antialiased cells 32 pixels wide and blends
 * them, with a soft black shadow, into bitmaps. A face is found through fontconfig and opened with
 * FreeType, or else the built-in fallback face is used. SetFont does this on a worker thread, and
 * the public entry points first call Settle, which waits for that work and prints the notes it
 * left. PrepareGlyph fetches a cached cell or rasterises one, then builds the glyph and shadow
 * masks that DrawGlyph blends. DrawText instead rasterises each character afresh and places it by
 * its own advance.
 */
#include "text/glyph_renderer.h"

#include <mutex>

#include "text/fallback_face.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <utility>

#include "base/diag.h"
#include "base/sjis.h"
#include "graphics/blend.h"
#include "text/font_list.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports AddressSanitizer through __has_feature.
#define KV_GLYPHS_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(KV_GLYPHS_UNDER_ASAN)
// GCC defines __SANITIZE_ADDRESS__ instead; the guard keeps the macro from being defined twice.
#define KV_GLYPHS_UNDER_ASAN 1
#endif

#ifdef KV_GLYPHS_UNDER_ASAN
// fontconfig drops two small blocks of its own while loading its
// configuration (288 bytes, once per process, whatever the engine does);
// sanitizer builds must not count them as the engine's leaks.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

namespace kv {

namespace {

// 32 pixels of three bytes each make 96 bytes, which BlendMask takes as 12 groups.
constexpr int kMaskGroups = 32 * 3 / 8;  // one 32-pixel row of BGR bytes

// The characters every font change pre-renders: the kana, the full-width
// digits and the punctuation that fills most lines; for a single-byte code
// page its letters and digits.
std::vector<uint16_t> PrefillCodes(const TextEncoding& encoding) {
  std::vector<uint16_t> codes;
  if (!encoding.doubleByte()) {
    // For a single-byte code page this is the 94 printable ASCII codes, space excluded.
    for (int c = 0x21; c <= 0x7E; ++c) codes.push_back(static_cast<uint16_t>(c));
    return codes;
  }
  for (int c = 0x829F; c <= 0x82F1; ++c) codes.push_back(static_cast<uint16_t>(c));
  for (int c = 0x8340; c <= 0x8396; ++c) codes.push_back(static_cast<uint16_t>(c));
  for (int c = 0x824F; c <= 0x8258; ++c) codes.push_back(static_cast<uint16_t>(c));
  for (uint16_t c : {0x8140, 0x8175, 0x8176, 0x8169, 0x816A, 0x8163, 0x8142, 0x8141, 0x8145,
                     0x8149, 0x8148, 0x93FA, 0x8177, 0x8178}) {
    codes.push_back(c);
  }
  return codes;
}

// The Unicode code point of a character code, 0 when there is none.
char32_t CodeToUnicode(uint16_t code, const TextEncoding& encoding) {
  std::string bytes;
  // A two-byte code reaches the encoding lead byte first, so 0x1234 becomes 0x12 then 0x34. A code
  // up to 0xFF is a single byte.
  if (code > 0xFF) bytes.push_back(static_cast<char>(code >> 8));
  bytes.push_back(static_cast<char>(code & 0xFF));
  return encoding.CodePoint(bytes);
}

// The code of a character's bytes: both bytes for a lead byte followed by a
// trail byte, else the first byte alone.
uint16_t CharacterCode(std::string_view character, const TextEncoding& encoding) {
  if (character.empty()) return 0;
  const auto first = static_cast<uint8_t>(character[0]);
  // A lead byte without its trail byte falls back to the single byte, so a cut-off character still
  // gets a code.
  if (encoding.IsLeadByte(first) && character.size() >= 2) {
    return static_cast<uint16_t>(first << 8 | static_cast<uint8_t>(character[1]));
  }
  return first;
}


}  // namespace

// Here the face is loaded synchronously. loading_ holds no future yet, so Settle only prints the
// notes.
GlyphRenderer::GlyphRenderer(FontSpec font) : font_(std::move(font)) {
  cache_.reserve(kGlyphCacheCapacity);
  OpenFace();
  FillCache();
  Settle();
}

GlyphRenderer::~GlyphRenderer() {
  // Waiting first keeps a load still running on the worker from using a face closed under it.
  Settle();
  CloseFace();
}

void GlyphRenderer::Note(const char* format, ...) {
  // Messages longer than 1023 bytes are cut by vsnprintf.
  char buffer[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  // Notes are queued rather than printed because OpenFace may run on the loading thread. Settle
  // prints them on the caller's thread once that thread has been joined.
  notes_.emplace_back(buffer);
}

void GlyphRenderer::Settle() const {
  // get() blocks until the worker's OpenFace and FillCache are done, and makes their writes
  // visible here. A future can be read only once, so later calls skip this.
  if (loading_.valid()) loading_.get();
  for (const std::string& note : notes_) Diagnostic(note);
  notes_.clear();
}

bool GlyphRenderer::ready() const {
  Settle();
  return face_ != nullptr;
}

std::string GlyphRenderer::faceFile() const {
  Settle();
  return faceFile_;
}

size_t GlyphRenderer::cacheSize() const {
  Settle();
  return cache_.size();
}

const GlyphCell& GlyphRenderer::glyphCell() const {
  Settle();
  return cell_;
}

void GlyphRenderer::UseFallbackFace() {
  fallback_ = true;
  // Said once a process, whatever the number of renderers: the player is to
  // know why the text looks as it does, and what mends it.
  static std::once_flag told;
  // The once flag is shared by every renderer in the process.
  std::call_once(told, [] {
    std::fprintf(stderr,
                 "kvengine: no usable font was found; install the package %s (the text is drawn with a small "
                 "built-in face meanwhile)\n",
                 kFontPackage);
  });
}

void GlyphRenderer::CloseFace() {
  fallback_ = false;
  // The face goes before its library, which owns it.
  if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
  if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
  face_ = nullptr;
  library_ = nullptr;
  faceFile_.clear();
}

void GlyphRenderer::OpenFace() {
  // CloseFace also clears fallback_, so each attempt starts with neither a face nor the fallback.
  CloseFace();
  const std::optional<FaceFile> found = FindFaceFile(font_.face, font_.bold, font_.encoding);
  if (!found) {
    Note("glyphs: no font for '%s'; the built-in face draws the text", font_.face.c_str());
    UseFallbackFace();
    return;
  }
  const std::string& path = found->path;
  const int index = found->index;
  const int weight = found->weight;
  // A bold request the face has no bold weight for is drawn emboldened.
  embolden_ = font_.bold && weight < FC_WEIGHT_DEMIBOLD;

  FT_Library library = nullptr;
  FT_Face face = nullptr;
  // The path is empty when fontconfig's match named no file.
  if (path.empty() || FT_Init_FreeType(&library) != 0) {
    Note("glyphs: cannot start FreeType for '%s'", font_.face.c_str());
    UseFallbackFace();
    return;
  }
  // library_ is kept from here on, so the failure paths below leave it for the next CloseFace to
  // free.
  library_ = library;
  if (FT_New_Face(library, path.c_str(), index, &face) != 0) {
    Note("glyphs: cannot load %s", path.c_str());
    UseFallbackFace();
    return;
  }
  const int size = std::clamp(font_.size, 1, 1000);
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)) != 0) {
    Note("glyphs: %s has no size %d", path.c_str(), size);
    FT_Done_Face(face);
    UseFallbackFace();
    return;
  }
  face_ = face;
  faceFile_ = path;
  // FreeType gives the ascender in 26.6 fixed point; shifting by 6 drops the fraction, so 1280
  // becomes 20 pixels.
  ascent_ = static_cast<int>(face->size->metrics.ascender >> 6);
  Note("glyphs: '%s' size %d%s -> %s", font_.face.c_str(), size,
              font_.bold ? (embolden_ ? " bold (emboldened)" : " bold") : "", path.c_str());
}

void GlyphRenderer::SetFont(FontSpec font) {
  Settle();
  // The same spec with a face already open costs nothing. A renderer on the fallback face tries
  // again, because face_ is null.
  if (face_ && font == font_) return;
  font_ = std::move(font);
  auto load = [this] {
    OpenFace();
    FillCache();
  };
  try {
    // Settle above consumed any earlier future, so no previous load can still be writing when this
    // one starts.
    loading_ = std::async(std::launch::async, load);
  } catch (const std::system_error&) {
    // std::async throws system_error when it cannot start a thread.
    load();  // no thread to be had: load here
  }
}

void GlyphRenderer::RebuildCache() {
  // Waits for a running load so FillCache does not race the worker over the cache.
  Settle();
  FillCache();
}

void GlyphRenderer::FillCache() {
  // Advances belong to the face, so they are dropped along with the cells.
  cache_.clear();
  cacheIndex_.clear();
  advances_.clear();
  for (uint16_t code : PrefillCodes(font_.encoding)) Prepare(code);
}

bool GlyphRenderer::Rasterise(uint16_t code) {
  // The cell and advance are cleared first, so any failed return leaves nothing stale.
  cell_.fill(0);
  advance_ = 0;
  if (!face_ && !fallback_) return false;
  const char32_t cp = CodeToUnicode(code, font_.encoding);
  if (cp == 0) return false;
  if (!face_) return FallbackGlyph(cp, font_.size, cell_, advance_);
  auto face = static_cast<FT_Face>(face_);
  const FT_UInt index = FT_Get_Char_Index(face, cp);
  // FreeType uses index 0 for a character the face lacks.
  if (index == 0) return false;
  // Outlines only: the embedded bitmaps of some Japanese faces are one bit
  // deep and would lose the grey edges.
  if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return false;
  FT_GlyphSlot slot = face->glyph;
  if (embolden_) FT_GlyphSlot_Embolden(slot);
  // Outlines must be rendered; a slot already holding a bitmap is used as it is.
  if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
      FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) {
    return false;
  }
  // The advance is set before the ink checks, so a space still reports its width.
  advance_ = static_cast<int>(slot->advance.x >> 6);
  const FT_Bitmap& bitmap = slot->bitmap;
  if (bitmap.rows == 0 || bitmap.width == 0 || !bitmap.buffer) return false;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.pixel_mode != FT_PIXEL_MODE_MONO) {
    return false;
  }

  // With ascent 20 and bitmap_top 17, the glyph starts at cell row 5. Rows falling outside the
  // cell are skipped.
  const int top = ascent_ - slot->bitmap_top + 2;
  // A negative left bearing is drawn from column 0, which moves the glyph right instead of
  // clipping it.
  const int left = std::max(0, slot->bitmap_left);
  const int rows = static_cast<int>(bitmap.rows), width = static_cast<int>(bitmap.width);
  const int pitch = bitmap.pitch;
  bool ink = false;
  for (int i = 0; i < rows; ++i) {
    const int r = top + i;
    if (r < 0 || r >= kGlyphCellHeight) continue;
    // A negative pitch means the rows are stored bottom-up, so row i is read from the other end.
    const uint8_t* src =
        pitch >= 0 ? bitmap.buffer + static_cast<ptrdiff_t>(i) * pitch
                   : bitmap.buffer + static_cast<ptrdiff_t>(rows - 1 - i) * -pitch;
    uint8_t* dst = cell_.data() + r * kGlyphCellWidth;
    for (int j = 0; j < width; ++j) {
      const int c = left + j;
      if (c >= kGlyphCellWidth) break;
      int grey;
      if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
        // Mono bitmaps pack 8 pixels per byte, high bit first: j = 10 reads byte 1 with mask 0x20.
        grey = (src[j >> 3] & (0x80 >> (j & 7))) ? 255 : 0;
      } else {
        grey = src[j];
      }
      dst[c] = GlyphCellValue(grey);
      ink |= dst[c] != 0;
    }
  }
  return ink;
}

void GlyphRenderer::Prepare(uint16_t code) {
  ink_ = false;
  // A hit copies the stored cell. Only cells with ink are ever stored, so a space is rasterised
  // again each time.
  if (auto hit = cacheIndex_.find(code); hit != cacheIndex_.end()) {
    cell_ = cache_[hit->second].cell;
  } else {
    if (!Rasterise(code)) {
      cell_.fill(0);
      return;
    }
    // Once the cache is full, a new glyph is still drawn but not kept.
    if (cache_.size() < kGlyphCacheCapacity) {
      cacheIndex_.emplace(code, static_cast<uint16_t>(cache_.size()));
      cache_.push_back({code, cell_});
    }
  }
  // ink_ tells DrawGlyph whether anything is prepared; the failure path above left it false.
  ink_ = true;
  BuildMasks();
}

void GlyphRenderer::BuildMasks() {
  // Only the rows between the first and the last inked one hold anything:
  // the masks are built, and later blended, over those rows (plus the two the
  // shadow reaches below them) alone.
  glyphMask_.fill(0);
  shadowMask_.fill(0);
  inkTop_ = kGlyphCellHeight;
  inkBottom_ = -1;
  // The ink bounds start out of range, so an all-blank cell leaves both loops below empty.
  for (int r = 0; r < kGlyphCellHeight; ++r) {
    const uint8_t* row = cell_.data() + r * kGlyphCellWidth;
    uint8_t any = 0;
    for (int c = 0; c < kGlyphCellWidth; ++c) any |= row[c];
    if (any == 0) continue;
    inkTop_ = std::min(inkTop_, r);
    inkBottom_ = r;
  }
  for (int r = inkTop_; r <= inkBottom_; ++r) {
    const uint8_t* src = cell_.data() + r * kGlyphCellWidth;
    uint8_t* dst = glyphMask_.data() + r * kRowBytes;
    // Each grey value goes into all three bytes of the pixel.
    for (int c = 0; c < kGlyphCellWidth; ++c) dst[3 * c] = dst[3 * c + 1] = dst[3 * c + 2] = src[c];
  }
  // The shadow at (row + 1, column + 1) is the mean of the four neighbours of
  // the cell at (row, column), for rows 1..33 and columns 1..30.
  auto at = [&](int r, int c) { return static_cast<int>(cell_[r * kGlyphCellWidth + c]); };
  // The clamps keep r - 1 and r + 1 inside the cell; for example, inkTop_ 0 gives first = 1.
  const int first = std::max(1, inkTop_ - 1), last = std::min(kGlyphCellHeight - 2, inkBottom_ + 1);
  for (int r = first; r <= last; ++r) {
    uint8_t* dst = shadowMask_.data() + (r + 1) * kRowBytes;
    for (int c = 1; c <= kGlyphCellWidth - 2; ++c) {
      // Neighbours of 255, 255, 0 and 0 give 510 >> 2 = 127.
      const uint8_t mean = static_cast<uint8_t>((at(r - 1, c) + at(r, c - 1) + at(r, c + 1) + at(r + 1, c)) >> 2);
      dst[3 * (c + 1)] = dst[3 * (c + 1) + 1] = dst[3 * (c + 1) + 2] = mean;
    }
  }
}

void GlyphRenderer::PrepareGlyph(std::string_view character) {
  Settle();
  // Settle first, so font_ and the cache come from a finished load.
  Prepare(CharacterCode(character, font_.encoding));
}

int GlyphRenderer::Advance(std::string_view character) {
  Settle();
  // With neither a face nor the fallback, or with no bytes, the width is 0.
  if ((!face_ && !fallback_) || character.empty()) return 0;
  const uint16_t code = CharacterCode(character, font_.encoding);
  if (!face_) {
    GlyphCell scratch;
    int advance = 0;
    const char32_t cp = CodeToUnicode(code, font_.encoding);
    if (cp != 0) FallbackGlyph(cp, font_.size, scratch, advance);
    return advance;
  }
  // Advances are remembered per code for an opened face; the fallback path works each one out
  // again on every call.
  if (auto known = advances_.find(code); known != advances_.end()) return known->second;
  int advance = 0;
  auto face = static_cast<FT_Face>(face_);
  const char32_t cp = CodeToUnicode(code, font_.encoding);
  const FT_UInt index = cp == 0 ? 0 : FT_Get_Char_Index(face, cp);
  if (index != 0 && FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) == 0) {
    // Emboldening widens the advance, so the measure matches what Rasterise draws.
    if (embolden_) FT_GlyphSlot_Embolden(face->glyph);
    advance = static_cast<int>(face->glyph->advance.x >> 6);
  }
  advances_.emplace(code, advance);
  return advance;
}

int GlyphRenderer::TextWidth(std::string_view text) {
  int width = 0;
  for (size_t i = 0; i < text.size();) {
    const size_t length = font_.encoding.CharLength(text, i);
    const int advance = Advance(text.substr(i, length));
    // A zero advance counts as half the font size, as in DrawText: size 24 gives 12.
    width += advance > 0 ? advance : font_.size / 2;
    i += length;
  }
  return width;
}

// Blends the 32 pixels from x on: in place when they all lie inside the row,
// else through a scratch row so the part inside gets exactly the bytes the
// whole span would have.
void GlyphRenderer::BlendRow(uint8_t* row, int width, int x, const uint8_t* colour,
                             const uint8_t* mask) {
  // The fast path applies when the whole 32-pixel span fits in the row.
  if (x >= 0 && x + kGlyphCellWidth <= width) {
    uint8_t* p = row + 3 * x;
    BlendMask(p, colour, kMaskGroups, mask, p);
    return;
  }
  // With width 100 and x = -5, pixels 5 to 31 of the span are copied out and back. With x = 90,
  // only pixels 0 to 9 are.
  const int from = std::max(0, -x), to = std::min(kGlyphCellWidth, width - x);
  if (from >= to) return;
  std::array<uint8_t, kRowBytes> scratch{};
  const size_t offset = 3 * static_cast<size_t>(from), bytes = 3 * static_cast<size_t>(to - from);
  uint8_t* p = row + 3 * static_cast<ptrdiff_t>(x + from);
  std::memcpy(scratch.data() + offset, p, bytes);
  BlendMask(scratch.data(), colour, kMaskGroups, mask, scratch.data());
  std::memcpy(p, scratch.data() + offset, bytes);
}

void GlyphRenderer::DrawGlyph(Bitmap& target, int x, int y) const {
  Settle();
  if (!ink_) return;
  static constexpr std::array<uint8_t, kRowBytes> kBlack{};
  const int width = target.Width(), height = target.Height();
  // Rows outside these hold zero weights, which leave the target as it is.
  const int shadowLast = std::min(kGlyphCellHeight - 1, inkBottom_ + 2);
  // The shadow goes first so the glyph blended after it lies on top. With the mask's own
  // one-column shift, the shadow lands one row down and two columns right.
  for (int r = std::max(0, inkTop_); r <= shadowLast; ++r) {
    const int ty = y + r;
    if (ty < 0 || ty >= height) continue;
    BlendRow(target.Row(ty), width, x + 1, kBlack.data(), shadowMask_.data() + r * kRowBytes);
  }
  for (int r = std::max(0, inkTop_); r <= inkBottom_; ++r) {
    const int ty = y + r;
    if (ty < 0 || ty >= height) continue;
    BlendRow(target.Row(ty), width, x, colourRow_.data(), glyphMask_.data() + r * kRowBytes);
  }
}

void GlyphRenderer::SetTextColour(int index, uint32_t defaultColour) {
  const int slot = ((index % 8) + 8) % 8;
  // Indexes wrap into 0..7, so -1 gives 7 and 9 gives 1; slot 0 takes the default colour.
  const uint32_t colour = slot == 0 ? defaultColour : kTextPalette[slot];
  // An unchanged colour skips refilling the row.
  if (colourSet_ && colour == textColour_) return;
  textColour_ = colour;
  colourSet_ = true;
  FillColourRow(colour);
}

void GlyphRenderer::FillColourRow(uint32_t colour) {
  for (int c = 0; c < kGlyphCellWidth; ++c) {
    // The top byte of the 24-bit colour goes first in each pixel.
    colourRow_[3 * c] = static_cast<uint8_t>(colour >> 16);
    colourRow_[3 * c + 1] = static_cast<uint8_t>(colour >> 8);
    colourRow_[3 * c + 2] = static_cast<uint8_t>(colour);
  }
}

void GlyphRenderer::DrawString(std::string_view text, int x, int y, Bitmap& target,
                               int colourIndex, uint32_t defaultColour, int pitchX) {
  SetTextColour(colourIndex, defaultColour);
  for (size_t i = 0; i < text.size();) {
    const size_t length = font_.encoding.CharLength(text, i);
    PrepareGlyph(text.substr(i, length));
    // Positions follow byte offsets, not advances: with pitchX 12 the first character lands at x +
    // 12, and one after a two-byte character at x + 36.
    DrawGlyph(target, x + static_cast<int>(i + 1) * pitchX, y);
    i += length;
  }
}

void GlyphRenderer::DrawStringCentred(std::string_view text, int x, int y, Bitmap& target,
                                      int colourIndex, uint32_t defaultColour, int pitchX) {
  // The shift is half the byte count times the pitch: 10 bytes at pitch 12 move the start 60 left.
  const int shift = static_cast<int>(text.size()) * pitchX / 2;
  DrawString(text, x - shift, y, target, colourIndex, defaultColour, pitchX);
}

int GlyphRenderer::DrawText(std::string_view text, int x, int y, Bitmap& target, uint32_t colour) {
  Settle();
  if (!face_ && !fallback_) return 0;
  // The shared colour row changes for this text only.
  const uint32_t savedColour = textColour_;
  const bool savedSet = colourSet_;
  FillColourRow(colour);
  const int width = target.Width(), height = target.Height();
  int pen = 0;
  for (size_t i = 0; i < text.size();) {
    const size_t length = font_.encoding.CharLength(text, i);
    // Rasterise writes straight over cell_ and bypasses the cache; no shadow is drawn for this
    // text.
    const bool ink = Rasterise(CharacterCode(text.substr(i, length), font_.encoding));
    i += length;
    if (ink) {
      BuildMasks();
      for (int r = 0; r < kGlyphCellHeight; ++r) {
        const int ty = y + r;
        if (ty < 0 || ty >= height) continue;
        BlendRow(target.Row(ty), width, x + pen, colourRow_.data(), glyphMask_.data() + r * kRowBytes);
      }
    }
    // The pen moves even for a character without ink, so spaces keep their width.
    pen += advance_ > 0 ? advance_ : font_.size / 2;
  }
  // The prepared glyph's masks were used as scratch: nothing stays prepared.
  glyphMask_.fill(0);
  shadowMask_.fill(0);
  ink_ = false;
  // Puts back the colour row that SetTextColour set, so a later DrawGlyph uses it unchanged.
  if (savedSet) FillColourRow(savedColour);
  colourSet_ = savedSet;
  textColour_ = savedColour;
  // The result is the width the text took, in pixels.
  return pen;
}

}  // namespace kv
