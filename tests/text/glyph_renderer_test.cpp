#include "text/glyph_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cctype>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "graphics/blend.h"
#include "test_support.h"

namespace kv {
namespace {

const std::string kA = "\x82\xA0";           // あ
const std::string kI = "\x82\xA2";           // い
const std::string kWideSpace = "\x81\x40";   // full-width space
const std::string kKanji = "\x88\x9F";       // 亜, not pre-filled
const std::string kOtherKanji = "\x88\xA0";  // 唖

std::string Sjis(uint16_t code) {
  return code > 0xFF ? std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)}
                     : std::string(1, static_cast<char>(code));
}

// Level-1 kanji codes in order: none of them is pre-filled.
std::vector<uint16_t> KanjiCodes() {
  std::vector<uint16_t> codes;
  for (int lead = 0x88; lead <= 0x98; ++lead) {
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F || (lead == 0x88 && trail < 0x9F)) continue;
      codes.push_back(static_cast<uint16_t>(lead << 8 | trail));
    }
  }
  return codes;
}

Bitmap Noise(int width, int height, unsigned seed) {
  Bitmap bitmap(width, height);
  std::mt19937 rng(seed);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width * 3; ++x) bitmap.Row(y)[x] = static_cast<uint8_t>(rng());
  }
  return bitmap;
}

bool SamePixels(const Bitmap& a, const Bitmap& b) {
  return a.Width() == b.Width() && a.Height() == b.Height() &&
         std::equal(a.Data(), a.Data() + size_t(a.Stride()) * a.Height(), b.Data());
}

bool HasInk(const GlyphCell& cell) {
  return std::any_of(cell.begin(), cell.end(), [](uint8_t v) { return v != 0; });
}

class GlyphRendererTest : public ::testing::Test {
 protected:
  GlyphRenderer renderer{FontSpec{"IPAGothic"}};
};

// ---- Faces and the cache ----

TEST(GlyphFace, MissingOrLatinOnlyFacesFallBackToAJapaneseFace) {
  for (const char* face : {"No Such Face 123", "DejaVu Sans", ""}) {
    SCOPED_TRACE(face);
    GlyphRenderer renderer(FontSpec{face});
    ASSERT_TRUE(renderer.ready());
    std::string file = renderer.faceFile();
    std::transform(file.begin(), file.end(), file.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_TRUE(file.find("ipa") != std::string::npos || file.find("japanese") != std::string::npos)
        << file;
    renderer.PrepareGlyph(kKanji);
    EXPECT_TRUE(HasInk(renderer.glyphCell()));
  }
}

// SetFont returns while the face is looked for and the cache filled on a
// worker thread; the first use waits for them, and what the loading had to
// say is told on the caller's thread.
TEST(GlyphFace, AFaceLoadedInTheBackgroundDrawsAsOneLoadedAtOnce) {
  test::CapturedDiagnostics captured;
  GlyphRenderer atOnce(FontSpec{"IPAGothic", 24});
  GlyphRenderer later;
  later.SetFont(FontSpec{"IPAGothic", 24});
  later.PrepareGlyph(kKanji);
  atOnce.PrepareGlyph(kKanji);
  EXPECT_EQ(later.glyphCell(), atOnce.glyphCell());
  EXPECT_EQ(later.cacheSize(), atOnce.cacheSize());
  const auto told = std::count_if(captured.messages.begin(), captured.messages.end(), [](const std::string& m) {
    return m.find("glyphs: 'IPAGothic' size 24") != std::string::npos;
  });
  EXPECT_EQ(told, 2);
}

TEST_F(GlyphRendererTest, CachePreFillsOnlyTheCodesThatRender) {
  // 83 hiragana + 86 katakana (0x837F is no character) + 10 digits + 13 marks
  // (the full-width space renders nothing).
  EXPECT_EQ(renderer.cacheSize(), 192u);
  renderer.PrepareGlyph(kWideSpace);
  renderer.PrepareGlyph(" ");
  renderer.PrepareGlyph("\x83\x7F");
  EXPECT_EQ(renderer.cacheSize(), 192u);
  renderer.PrepareGlyph(kKanji);
  renderer.PrepareGlyph(kKanji);
  EXPECT_EQ(renderer.cacheSize(), 193u);

  // A font change starts over, and the new size shows in the cells.
  renderer.PrepareGlyph(kA);
  const GlyphCell small = renderer.glyphCell();
  renderer.SetFont(FontSpec{"IPAGothic", 28});
  EXPECT_EQ(renderer.cacheSize(), 192u);
  renderer.PrepareGlyph(kA);
  EXPECT_NE(renderer.glyphCell(), small);
  renderer.RebuildCache();
  EXPECT_EQ(renderer.cacheSize(), 192u);
}

TEST_F(GlyphRendererTest, CachedAndFreshlyRasterisedGlyphsDrawTheSame) {
  const size_t before = renderer.cacheSize();
  Bitmap first = Noise(60, 50, 1), second = Noise(60, 50, 1);
  renderer.SetTextColour(0, 0xFFFFFF);
  renderer.PrepareGlyph(kKanji);  // rasterised
  renderer.DrawGlyph(first, 10, 5);
  EXPECT_EQ(renderer.cacheSize(), before + 1);
  renderer.PrepareGlyph(kKanji);  // from the cache
  renderer.DrawGlyph(second, 10, 5);
  EXPECT_TRUE(SamePixels(first, second));

  // Nothing of an earlier glyph stays behind in the next one.
  GlyphRenderer other(FontSpec{"IPAGothic"});
  other.PrepareGlyph(kOtherKanji);
  other.PrepareGlyph(kKanji);
  EXPECT_EQ(other.glyphCell(), renderer.glyphCell());
}

TEST_F(GlyphRendererTest, FullCacheKeepsItsEntriesAndStillDrawsNewCharacters) {
  const std::vector<uint16_t> kanji = KanjiCodes();
  size_t next = 0;
  while (renderer.cacheSize() < kGlyphCacheCapacity) renderer.PrepareGlyph(Sjis(kanji.at(next++)));
  for (int pass = 0; pass < 2; ++pass) {
    for (uint16_t code : {kanji.at(next), kanji.at(next + 1), uint16_t{0x82A0}, kanji.at(0)}) {
      SCOPED_TRACE(code);
      GlyphRenderer fresh(FontSpec{"IPAGothic"});
      fresh.PrepareGlyph(Sjis(code));
      renderer.PrepareGlyph(Sjis(code));
      ASSERT_TRUE(HasInk(fresh.glyphCell()));
      EXPECT_EQ(renderer.glyphCell(), fresh.glyphCell());

      Bitmap a = Noise(50, 50, 2), b = Noise(50, 50, 2);
      fresh.SetTextColour(2, 0);
      renderer.SetTextColour(2, 0);
      fresh.DrawGlyph(a, 3, 4);
      renderer.DrawGlyph(b, 3, 4);
      EXPECT_TRUE(SamePixels(a, b));
      EXPECT_EQ(renderer.cacheSize(), kGlyphCacheCapacity);
    }
  }
}

// ---- Cells ----

TEST(GlyphCells, CoverageLevelsMapToTheEngineRamp) {
  // grey -> level (grey * 64 + 127) / 255 -> 0 or min(255, 3 * level + 90)
  const std::pair<int, int> cases[] = {{0, 0},     {1, 0},     {2, 93},    {5, 93},
                                       {6, 96},    {128, 186}, {217, 252}, {218, 255},
                                       {254, 255}, {255, 255}};
  for (auto [grey, value] : cases) EXPECT_EQ(GlyphCellValue(grey), value) << grey;
}

TEST_F(GlyphRendererTest, CellsHoldOnlyValuesOfTheRamp) {
  std::set<int> ramp{0};
  for (int level = 1; level <= 64; ++level) ramp.insert(std::min(255, 3 * level + 90));
  std::set<int> seen;
  for (const std::string& c : {kA, kI, kKanji, std::string("W"), std::string("g")}) {
    renderer.PrepareGlyph(c);
    seen.insert(renderer.glyphCell().begin(), renderer.glyphCell().end());
  }
  for (int v : seen) EXPECT_TRUE(ramp.count(v)) << v;
  EXPECT_TRUE(seen.count(93)) << "the faintest edge level";
  EXPECT_TRUE(seen.count(255));
  EXPECT_GT(seen.size(), 10u) << "edges are grey, not one bit";
}

TEST_F(GlyphRendererTest, GlyphsSitOnTheBaselineInsideTheCell) {
  // 'g' descends below the baseline, 'W' does not; both start in the top rows
  // of the cell and neither reaches its last rows at size 19.
  auto inkRows = [&](const std::string& c) {
    renderer.PrepareGlyph(c);
    int top = -1, bottom = -1;
    for (int r = 0; r < kGlyphCellHeight; ++r) {
      for (int col = 0; col < kGlyphCellWidth; ++col) {
        if (renderer.glyphCell()[r * kGlyphCellWidth + col]) {
          if (top < 0) top = r;
          bottom = r;
        }
      }
    }
    return std::pair{top, bottom};
  };
  auto [wTop, wBottom] = inkRows("W");
  auto [gTop, gBottom] = inkRows("g");
  EXPECT_GE(wTop, 2);
  EXPECT_LT(wTop, 8);
  EXPECT_GT(gBottom, wBottom);
  EXPECT_LT(gBottom, kGlyphCellHeight - 8);

  // An overlarge size is cut at the cell's edges.
  renderer.SetFont(FontSpec{"IPAGothic", 90, true});
  renderer.PrepareGlyph(kKanji);
  EXPECT_TRUE(HasInk(renderer.glyphCell()));
}

// ---- Drawing ----

// The drawing as the engine defines it, from the prepared cell: the shadow
// (four-neighbour mean, one row down and one column right) blended in black
// one pixel right of x, then the glyph in the text colour at x.
Bitmap ExpectedDrawing(Bitmap target, const GlyphCell& cell, int x, int y, uint32_t colour) {
  auto at = [&](int r, int c) { return int{cell[r * 32 + c]}; };
  uint8_t shadow[35][96] = {}, glyph[35][96] = {}, black[96] = {}, paint[96];
  for (int c = 0; c < 32; ++c) {
    paint[3 * c] = colour >> 16;
    paint[3 * c + 1] = colour >> 8 & 0xFF;
    paint[3 * c + 2] = colour & 0xFF;
  }
  for (int r = 0; r < 35; ++r) {
    for (int c = 0; c < 32; ++c) glyph[r][3 * c] = glyph[r][3 * c + 1] = glyph[r][3 * c + 2] = at(r, c);
  }
  for (int r = 1; r <= 33; ++r) {
    for (int c = 1; c <= 30; ++c) {
      const int mean = (at(r - 1, c) + at(r, c - 1) + at(r, c + 1) + at(r + 1, c)) >> 2;
      for (int k = 0; k < 3; ++k) shadow[r + 1][3 * (c + 1) + k] = mean;
    }
  }
  for (int r = 0; r < 35; ++r) {
    uint8_t* p = target.Row(y + r) + 3 * (x + 1);
    reference::BlendMask(p, black, 12, shadow[r], p);
  }
  for (int r = 0; r < 35; ++r) {
    uint8_t* p = target.Row(y + r) + 3 * x;
    reference::BlendMask(p, paint, 12, glyph[r], p);
  }
  return target;
}

TEST_F(GlyphRendererTest, DrawsTheShadowThenTheGlyph) {
  for (const std::string& c : {kA, kKanji, std::string("Q")}) {
    SCOPED_TRACE(c);
    Bitmap target = Noise(64, 48, 3);
    renderer.SetTextColour(0, 0x4080C0);
    renderer.PrepareGlyph(c);
    const Bitmap expected = ExpectedDrawing(target, renderer.glyphCell(), 9, 6, 0x4080C0);
    renderer.DrawGlyph(target, 9, 6);
    EXPECT_TRUE(SamePixels(target, expected));
  }
}

TEST_F(GlyphRendererTest, ClippedDrawingEqualsTheMatchingPartOfAnUnclippedOne) {
  // A 37 x 41 target (rows padded to 112 bytes) cut out of a larger one; the
  // padding bytes must stay zero.
  constexpr int kW = 37, kH = 41, kMargin = 64;
  const std::pair<int, int> positions[] = {{-10, -10}, {-31, 5},  {20, 30},  {30, 20}, {36, 40},
                                           {5, -34},   {-40, 0},  {0, 45},   {-1, -1}, {6, 6},
                                           {kW - 1, 0}, {kW - 32, kH - 35}};
  renderer.SetTextColour(4, 0);
  for (const std::string& c : {kKanji, kA}) {
    renderer.PrepareGlyph(c);
    for (auto [x, y] : positions) {
      SCOPED_TRACE(testing::Message() << x << "," << y);
      Bitmap whole = Noise(kW + 2 * kMargin, kH + 2 * kMargin, 4);
      Bitmap part(kW, kH);
      for (int row = 0; row < kH; ++row) {
        std::copy_n(whole.Row(row + kMargin) + 3 * kMargin, 3 * kW, part.Row(row));
      }
      renderer.DrawGlyph(whole, x + kMargin, y + kMargin);
      renderer.DrawGlyph(part, x, y);
      Bitmap expected(kW, kH);
      for (int row = 0; row < kH; ++row) {
        std::copy_n(whole.Row(row + kMargin) + 3 * kMargin, 3 * kW, expected.Row(row));
      }
      EXPECT_TRUE(SamePixels(part, expected));
    }
  }
}

TEST_F(GlyphRendererTest, BlankCharactersDrawNothing) {
  Bitmap withBlanks = Noise(160, 50, 5), without = withBlanks;
  const Bitmap untouched = withBlanks;
  renderer.DrawString(kWideSpace + " \t", 0, 0, withBlanks, 0, 0xFFFFFF, 20);
  EXPECT_TRUE(SamePixels(withBlanks, untouched));
  // After a glyph, a blank must not repeat it.
  renderer.DrawString(kA + kWideSpace + " ", 0, 0, withBlanks, 0, 0xFFFFFF, 20);
  renderer.DrawString(kA, 0, 0, without, 0, 0xFFFFFF, 20);
  EXPECT_TRUE(SamePixels(withBlanks, without));
}

TEST_F(GlyphRendererTest, TextColoursComeFromTheIndexModuloEight) {
  // On black the shadow changes nothing, and a fully covered pixel becomes
  // floor(255 * channel / 256).
  struct Case {
    int index;
    uint32_t defaultColour;
    uint8_t b, g, r;
  };
  const Case cases[] = {
      {0, 0x00FFFF, 0, 254, 254},   // yellow
      {0, 0x123456, 17, 51, 85},    // the default again, now another colour
      {9, 0x00FFFF, 0, 127, 0},     // entry 1
      {-7, 0x00FFFF, 0, 127, 0},    // entry 1
      {2, 0x00FFFF, 0, 0, 254},
      {5, 0x00FFFF, 254, 0, 0},
      {7, 0x00FFFF, 191, 191, 191},
      {8, 0xFFFFFF, 254, 254, 254}, // the default
  };
  renderer.PrepareGlyph(kKanji);
  const GlyphCell& cell = renderer.glyphCell();
  const auto full = std::find(cell.begin(), cell.end(), 255);
  ASSERT_NE(full, cell.end());
  const int row = int(full - cell.begin()) / 32, column = int(full - cell.begin()) % 32;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    Bitmap target(40, 40);
    renderer.SetTextColour(c.index, c.defaultColour);
    renderer.DrawGlyph(target, 2, 1);
    const uint8_t* p = target.Row(1 + row) + 3 * (2 + column);
    EXPECT_EQ(p[0], c.b);
    EXPECT_EQ(p[1], c.g);
    EXPECT_EQ(p[2], c.r);
  }
}

TEST_F(GlyphRendererTest, StringsPlaceEachCharacterByItsBytePosition) {
  struct Case {
    std::string text;
    int pitch;
    bool centred;
    std::vector<std::pair<std::string, int>> glyphs;  // character, x
  };
  const Case cases[] = {
      {kA + kI, 20, false, {{kA, 120}, {kI, 160}}},
      {"A" + kA + "b", 12, false, {{"A", 112}, {kA, 124}, {"b", 148}}},
      {kA + kI, 20, true, {{kA, 80}, {kI, 120}}},    // 4 bytes * 20 / 2 = 40
      {"A" + kA, 15, true, {{"A", 93}, {kA, 108}}},  // 3 * 15 / 2 = 22
      {kA + "\x88", 20, false, {{kA, 120}}},         // a lone lead byte draws nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Bitmap drawn = Noise(260, 60, 6), expected = drawn;
    if (c.centred) {
      renderer.DrawStringCentred(c.text, 100, 10, drawn, 3, 0, c.pitch);
    } else {
      renderer.DrawString(c.text, 100, 10, drawn, 3, 0, c.pitch);
    }
    renderer.SetTextColour(3, 0);
    for (const auto& [character, x] : c.glyphs) {
      renderer.PrepareGlyph(character);
      renderer.DrawGlyph(expected, x, 10);
    }
    EXPECT_TRUE(SamePixels(drawn, expected));
  }
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// Plain text places each character at the previous one's advance, and every
// character is drawn alone: nothing of the one before shows through.
TEST(GlyphPlainText, EachCharacterStandsAloneAtItsAdvance) {
  GlyphRenderer renderer{FontSpec{"IPAGothic", 18}};
  ASSERT_TRUE(renderer.ready());
  Bitmap together(200, 40), apart(200, 40);
  const int width = renderer.DrawText("W\x82\xa0i", 10, 2, together, 0xFFFFFF);
  int x = 10;
  for (const char* character : {"W", "\x82\xa0", "i"}) x += renderer.DrawText(character, x, 2, apart, 0xFFFFFF);
  EXPECT_EQ(width, x - 10);
  EXPECT_EQ(std::memcmp(together.Data(), apart.Data(), static_cast<size_t>(together.Stride()) * 40), 0);
  EXPECT_GT(width, 18);
}

}  // namespace
}  // namespace kv
