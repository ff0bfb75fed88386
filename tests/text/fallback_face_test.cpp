// With no face at all the built-in one draws the text, and the player is
// told which package to install, on stderr and in the window.

#include <gtest/gtest.h>

#include "picture_encoder.h"
#include "test_support.h"
#include "text/fallback_face.h"

namespace kv {
namespace {

int Ink(const GlyphCell& cell) {
  int n = 0;
  for (uint8_t v : cell) n += v != 0;
  return n;
}

TEST(FallbackFace, DrawsAsciiFullWidthFormsAndBoxesForTheRest) {
  GlyphCell cell{}, other{};
  int advance = 0, otherAdvance = 0;
  ASSERT_TRUE(FallbackGlyph(U'A', 22, cell, advance));
  EXPECT_EQ(advance, 12);  // dots of two pixels at 22 pixels
  EXPECT_GT(Ink(cell), 20);
  ASSERT_TRUE(FallbackGlyph(U'\uFF21', 22, other, otherAdvance));  // full-width A
  EXPECT_EQ(cell, other);
  ASSERT_TRUE(FallbackGlyph(U'B', 22, other, otherAdvance));
  EXPECT_NE(cell, other);
  EXPECT_FALSE(FallbackGlyph(U' ', 22, cell, advance));
  EXPECT_FALSE(FallbackGlyph(U'\u3000', 22, cell, advance));
  EXPECT_EQ(advance, 12);
  ASSERT_TRUE(FallbackGlyph(U'\u6708', 22, cell, advance));  // a kanji: the box
  EXPECT_EQ(Ink(cell), 2 * 2 * (5 + 5 + 2 * 5));
  // Every size stays inside the cell.
  for (int size : {0, 1, 9, 40, 1000}) EXPECT_TRUE(FallbackGlyph(U'W', size, cell, advance)) << size;
}

TEST(FallbackFace, AGameOnAMachineWithoutFontsShowsItsTextAndSaysWhatToInstall) {
  test::TempDir game, out;
  test::MakeGame(game.path(), {{"_config", "TITLE:t\nFONT_SIZE:22\nMOJI_MAX_X:40\nMOJI_MAX_Y:4\nTX_PITCH_X:11\n"
                                           "TX_PITCH_Y:32\nTXW_OFS_Y:400\nTXW_SIZE_X:800\nTXW_SIZE_Y:200\n"},
                               {"main", "HELLO THERE\n\\\n"}});
  test::WriteText(out / "fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
  const auto r = test::RunCommand("FONTCONFIG_FILE=" + (out / "fonts.conf") + " " + KV_ENGINE_PATH + " --headless " +
                                  game.path() + " --run-ms 5000 --config-dir " + out.path() + " --dump-frame " +
                                  (out / "f.png"));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("install the package fonts-ipafont-gothic"), std::string::npos) << r.output;
  auto frame = tool::ReadPng(out / "f.png");
  ASSERT_TRUE(frame.ok());
  // The text's rows, white over the black stage, are not blank.
  int white = 0;
  for (int y = 400; y < 600; ++y)
    for (int x = 0; x < 800; ++x) white += (test::PixelAt(frame.value(), x, y) & 0xC0C0C0) == 0xC0C0C0;
  EXPECT_GT(white, 200);
}

}  // namespace
}  // namespace kv
