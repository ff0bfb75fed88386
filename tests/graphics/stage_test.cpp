#include <gtest/gtest.h>

#include "script_test_support.h"

namespace kv {
namespace {

using test::PixelAt;
using test::ScriptRun;
using test::Solid;

constexpr uint32_t kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00FF00, kWhite = 0xFFFFFF;

// A weight of 255 keeps one less than the picture's byte: 255 * 255 / 256.
constexpr uint32_t kRedThroughMask = 0x0000FE, kBlueThroughMask = 0xFE0000;

std::map<std::string, Bitmap> Sprites() {
  return {{"B1", Solid(40, 20, kRed)},   {"M1", Solid(40, 20, kWhite)},  {"B2", Solid(40, 20, kBlue)},
          {"M2", Solid(40, 20, kWhite)}, {"B3", Solid(40, 20, kGreen)},  {"M3", Solid(40, 20, kWhite)},
          {"Abg", Solid(800, 600, 0x404040)}};
}

// Runs a script to its end and returns the run for inspection.
std::unique_ptr<ScriptRun> RunScene(const std::string& script, const std::string& config = "") {
  auto run = std::make_unique<ScriptRun>(std::initializer_list<std::pair<const std::string, std::string>>{
                                             {"main", script}},
                                         config, Sprites());
  run->StepUntilWait(100);
  return run;
}

TEST(Stage, SolidColourBackgrounds) {
  struct Case {
    const char* command;
    uint32_t colour;
  } cases[] = {{"*gra Sg00", 0x0000FF}, {"*gra S888", 0x808080}, {"*bg s0g0", 0x00FF00}, {"*gra S", 0}};
  for (const auto& c : cases) {
    auto run = RunScene(std::string(c.command) + "\n");
    EXPECT_EQ(PixelAt(run->engine->stage.frameBitmap, 10, 10), c.colour) << c.command;
    EXPECT_EQ(PixelAt(run->backend.display.frame(), 799, 599), c.colour) << c.command;
  }
}

TEST(Stage, StandingPicturesTakeTheirLayoutsPositions) {
  auto run = RunScene("*gra Abg\n*spr B1,B2\n");
  const Bitmap& frame = run->engine->stage.frameBitmap;
  EXPECT_EQ(PixelAt(frame, 250, 10), kRedThroughMask);   // x centre S081
  EXPECT_EQ(PixelAt(frame, 230, 10), kRedThroughMask);   // left edge: 250 - 40 / 2
  EXPECT_EQ(PixelAt(frame, 229, 10), 0x404040u);
  EXPECT_EQ(PixelAt(frame, 550, 19), kBlueThroughMask);  // S082
  EXPECT_EQ(PixelAt(frame, 550, 20), 0x404040u);

  // "-" keeps a position; a trailing comma keeps an empty one.
  run = RunScene("*gra Abg\n*spr B1,B2\n*spr -,B3\n");
  EXPECT_EQ(PixelAt(run->engine->stage.frameBitmap, 250, 10), kRedThroughMask);
  EXPECT_EQ(PixelAt(run->engine->stage.frameBitmap, 550, 10), 0x00FE00u);
  run = RunScene("*gra Abg\n*spr B1,\n");
  EXPECT_EQ(run->engine->stage.spriteCount, 2);
  EXPECT_EQ(PixelAt(run->engine->stage.frameBitmap, 250, 10), kRedThroughMask);
  EXPECT_EQ(PixelAt(run->engine->stage.frameBitmap, 550, 10), 0x404040u);
  // A number in last place is the transition kind; nothing removes all.
  EXPECT_EQ(run->engine->stage.SetSprites("B1,B2,3"), 3);
  EXPECT_EQ(run->engine->stage.spriteCount, 2);
  EXPECT_EQ(run->engine->stage.SetSprites(""), 0);
  EXPECT_EQ(run->engine->stage.spriteCount, 0);
}

TEST(Stage, DrawingOrderPutsTheLastDrawnInFront) {
  // All four positions of layout 4 on one spot: order 0, 1, 3, 2 (or 3, 2, 0, 1).
  const std::string setup = "*gra Abg\n!S086=400;S087=400;S088=400;S089=400\n";
  auto run = RunScene(setup + "*spr B1,B2,B3,B1\n");
  EXPECT_EQ(PixelAt(run->engine->stage.frameBitmap, 400, 5), 0x00FE00u);  // position 2 last
  run = RunScene(setup + "!S024=1\n*spr B1,B2,B3,B1\n");
  EXPECT_EQ(PixelAt(run->engine->stage.frameBitmap, 400, 5), kBlueThroughMask);  // position 1 last
}

TEST(Stage, SideBySideStandingPictures) {
  Bitmap sheet(600, 600);
  sheet.Fill(kRed);
  for (int y = 0; y < 600; ++y) std::memset(sheet.Row(y) + 300 * 3, 0xFF, 300 * 3);  // mask half: white
  auto run = std::make_unique<ScriptRun>(
      std::initializer_list<std::pair<const std::string, std::string>>{{"main", "*gra Bwide\n"}}, "TACHI_TYPE:1\n",
      std::map<std::string, Bitmap>{{"Bwide", sheet}});
  run->StepUntilWait();
  const SpriteCacheEntry& entry = run->engine->stage.spriteCache[run->engine->stage.spriteEntry[0]];
  EXPECT_EQ(entry.picture.Width(), 300);
  EXPECT_EQ(entry.mask.Width(), 300);
  EXPECT_EQ(entry.picture.Height(), 600);
  EXPECT_EQ(PixelAt(run->engine->stage.frameBitmap, 400, 300), kRedThroughMask);
}

TEST(Stage, TheCacheEvictsTheOldestEntry) {
  auto run = RunScene("*gra Abg\n");
  Stage& stage = run->engine->stage;
  for (const char* name : {"B1", "B2", "B3", "M1", "M2", "B1", "ABG", "B1"}) stage.SetSprites(name);
  // B1 again is a hit; the sixth distinct name evicts B1, which then evicts B2.
  EXPECT_EQ(stage.spriteCache[0].name, "ABG");
  EXPECT_EQ(stage.spriteCache[1].name, "B1");
}

// The picture loader's way to make room: kept standing pictures that no
// position shows go, the oldest first; shown ones stay.
TEST(Stage, UnshownStandingPicturesAreReleasedForRoom) {
  auto run = RunScene("*gra Abg\n*spr B1\n*spr B2\n*spr B3\n");
  Stage& stage = run->engine->stage;
  const int shown = stage.spriteEntry[0];
  ASSERT_EQ(stage.spriteCache[shown].name, "B3");
  EXPECT_TRUE(stage.ReleaseUnusedSprite());  // the scratch picture
  EXPECT_EQ(stage.spriteLoadBitmap.Bytes(), 0u);
  int released = 0;
  while (stage.ReleaseUnusedSprite()) ++released;
  EXPECT_GE(released, 2);  // B1 and B2 (and the empty entries' first pictures)
  EXPECT_EQ(stage.spriteCache[shown].name, "B3");
  EXPECT_EQ(stage.spriteCache[shown].picture.Width(), 40);
  // A released picture is loaded again when a position shows it.
  stage.SetSprites("B1");
  EXPECT_EQ(stage.spriteCache[stage.spriteEntry[0]].picture.Width(), 40);
}

TEST(Stage, OverlayOrderOpacityAndMask) {
  std::map<std::string, Bitmap> pictures = Sprites();
  Bitmap mist(200, 100);  // side by side: green picture, mask white on the left half only
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) {
      uint8_t* p = mist.Row(y) + x * 3;
      if (x < 100) p[1] = 255;
      else if (x < 150) p[0] = p[1] = p[2] = 255;
    }
  pictures["mist"] = mist;
  pictures["glass"] = Solid(80, 40, 0xFFFFFF);
  struct Case {
    const char* script;
    int x, y;
    uint32_t colour;
  } cases[] = {
      {"*gra Abg\n*ovr mist,0,10,10\n", 20, 20, 0x404040},                 // S020 = 250: not drawn
      {"*gra Abg\n!S020=0\n*ovr mist,0,10,10\n", 20, 20, 0x00FE00},          // through its mask
      {"*gra Abg\n!S020=0\n*ovr mist,0,10,10\n", 80, 20, 0x404040},          // mask 0 there: unchanged
      {"*gra Abg\n!S020=0;S023=128\n*ovr glass,0,10,10\n", 20, 20, 0x9F9F9F},  // (64 + 255) / 2
      {"*gra Abg\n!S020=0;S023=128\n*ovr glass,0,780,590\n", 790, 599, 0x9F9F9F},  // clipped at the edges
      {"*gra Abg\n!S020=0\n*ovr mist,0,10,10\n*ovr OFF\n", 20, 20, 0x404040},
  };
  for (const auto& c : cases) {
    ScriptRun run({{"main", c.script}}, "", pictures);
    run.StepUntilWait(100);
    EXPECT_EQ(PixelAt(run.engine->stage.frameBitmap, c.x, c.y), c.colour) << c.script;
  }
}

TEST(Stage, ScreenFilters) {
  // The background: red 0x40, green 0x3F, blue 0x3F.
  std::map<std::string, Bitmap> pictures = {{"Abg", Solid(800, 600, 0x3F3F40)}};
  struct Case {
    const char* vars;
    uint32_t colour;
  } cases[] = {
      {"!S011=1;S013=8", 0x1F1F20},  // every byte times 8 / 16
      {"!S011=2", 0x0F2F3F},         // sepia of grey 63: 63 / 4, 3 * 63 / 4, 63
      {"!S011=3", 0x3F3F3F},         // grey
      {"!S011=7", 0x3F3F40},         // no such filter
  };
  for (const auto& c : cases) {
    ScriptRun run({{"main", std::string(c.vars) + "\n*gra Abg\n"}}, "", pictures);
    run.StepUntilWait();
    EXPECT_EQ(PixelAt(run.engine->stage.frameBitmap, 5, 5), c.colour) << c.vars;
  }
  // Turned by 180 degrees.
  ScriptRun turned({{"main", "!S011=4\n*gra Abg\n*spr B1\n"}}, "", Sprites());
  turned.StepUntilWait();
  EXPECT_EQ(PixelAt(turned.engine->stage.frameBitmap, 799 - 400, 599 - 5), kRedThroughMask);
}

TEST(Stage, PreparedScenesWaitForTheNextGra) {
  auto run = RunScene("*gra S008\n*grb Abg\n*bg S800\n");
  EXPECT_EQ(PixelAt(run->backend.display.frame(), 5, 5), 0x800000u);  // still the first colour
  run = RunScene("*gra S008\n*grb Abg\n*bg S800\n*gra B1\n");
  EXPECT_EQ(PixelAt(run->backend.display.frame(), 5, 5), 0x000080u);  // the prepared background
  EXPECT_EQ(PixelAt(run->backend.display.frame(), 400, 5), kRedThroughMask);
  // A missing background changes nothing but the name.
  run = RunScene("*gra S008\n*gra Anothere\n");
  EXPECT_EQ(PixelAt(run->backend.display.frame(), 5, 5), 0x800000u);
  EXPECT_EQ(run->engine->stage.backgroundName, "Anothere");
}

TEST(Stage, ClrbRemovesOneSideOrAll) {
  auto run = RunScene("*gra Abg\n*spr B1,B2\n*clrb R\n");
  EXPECT_EQ(PixelAt(run->engine->stage.frameBitmap, 250, 5), kRedThroughMask);
  EXPECT_EQ(PixelAt(run->engine->stage.frameBitmap, 550, 5), 0x404040u);
  EXPECT_EQ(run->engine->stage.spriteLine, "B1,");
  run = RunScene("*gra Abg\n*spr B1,B2\n*clrb 3\n");
  EXPECT_EQ(run->engine->stage.spriteCount, 0);
  EXPECT_EQ(PixelAt(run->engine->stage.frameBitmap, 250, 5), 0x404040u);
}

TEST(Stage, PtsetDrawsOnTheScreenWithCyanSeeThroughAndFixKeepsIt) {
  Bitmap parts(20, 10);
  parts.Fill(0xFFFF00);  // cyan: see-through
  std::memset(parts.Row(0), 0, 3);  // one black pixel at (0, 0)
  auto pictures = Sprites();
  pictures["sheet"] = parts;
  ScriptRun run({{"main", "*gra Abg\n*partsload sheet\n*ptset 0, 0, 20, 10, v001+790, 595\n*fix\n"}}, "", pictures);
  run.StepUntilWait();
  EXPECT_EQ(PixelAt(run.engine->stage.screen, 790, 595), 0u);
  EXPECT_EQ(PixelAt(run.engine->stage.screen, 791, 595), 0x404040u);
  EXPECT_EQ(PixelAt(run.engine->stage.sceneBitmap, 790, 595), 0u);  // taken into the scene
}

}  // namespace
}  // namespace kv
