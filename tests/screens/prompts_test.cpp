// The Yes/No bar, the notices and the panic screen over a running game.

#include <gtest/gtest.h>

#include <cstring>

#include "core/system_vars.h"
#include "graphics/blend.h"
#include "graphics/bmp.h"
#include "script_test_support.h"

namespace kv {
namespace {

using test::PixelAt;

struct PromptGame : test::ScriptRun {
  PromptGame()
      : test::ScriptRun({{"main", "*gra S468 0\nsome text\n\\\n"}, {"STITLE", "title\n\\\n"}}) {
    StepUntilWait();
  }
  ConfirmScreen& bar() { return engine->screens.confirm; }
  const Bitmap& shown() { return backend.display.stage(); }
};

bool SameRows(const Bitmap& a, const Bitmap& b, int top, int rows) {
  for (int r = top; r < top + rows; ++r)
    if (std::memcmp(a.Row(r), b.Row(r), 3 * Bitmap::kStageWidth) != 0) return false;
  return true;
}

TEST(ConfirmBar, ClickOutsidePutsTheBandBackPixelForPixel) {
  PromptGame run;
  Engine& e = *run.engine;
  const Bitmap before = e.stage.frameBitmap;
  e.screens.AskConfirm("Return to title?", ConfirmReturnToTitle);
  EXPECT_EQ(run.e().sysMenuOpen, 3);
  // Darkened: the edge rows by (255 - 12 i) / 256, the middle by 63 / 256.
  const uint8_t* original = before.Row(150);
  EXPECT_EQ(e.stage.frameBitmap.Row(150 + 2)[0], original[0] * (255 - 24) >> 8);
  EXPECT_EQ(e.stage.frameBitmap.Row(150 + 87 - 1)[0], original[0] * (255 - 12) >> 8);
  EXPECT_EQ(e.stage.frameBitmap.Row(150 + 40)[0], before.Row(190)[0] * 63 >> 8);
  EXPECT_TRUE(SameRows(run.shown(), e.stage.frameBitmap, 150, 88));
  // Keys do nothing while it is up; the script does not step.
  e.OnChar("\r");
  EXPECT_EQ(run.e().sysMenuOpen, 3);
  // Over Yes and off it again: a press then does nothing.
  e.OnMouseMove(320, 208, {});
  EXPECT_TRUE(run.bar().yesHovered());
  e.OnMouseMove(420, 208, {});
  EXPECT_FALSE(run.bar().yesHovered());
  e.OnMouseDown(MouseButton::Left, 420, 208, {});
  EXPECT_EQ(run.e().sysMenuOpen, 0);
  EXPECT_EQ(run.e().scriptName, "main");
  EXPECT_TRUE(SameRows(e.stage.frameBitmap, before, 0, 600));
  EXPECT_TRUE(SameRows(run.shown(), before, 150, 88));
}

TEST(ConfirmBar, ActsOnlyOnALeftPressOverYes) {
  PromptGame run;
  Engine& e = *run.engine;
  // A right press with Yes lit only closes.
  e.screens.AskConfirm("Return to title?", ConfirmReturnToTitle);
  e.OnMouseMove(310, 200, {});
  e.OnMouseDown(MouseButton::Right, 310, 200, {});
  EXPECT_EQ(run.e().scriptName, "main");
  // Yes: back to the title.
  EXPECT_TRUE(e.screens.MenuCommand("Return to title"));
  e.OnMouseMove(310, 200, {});
  e.OnMouseDown(MouseButton::Left, 310, 200, {});
  EXPECT_EQ(run.e().scriptName, "STITLE");
  EXPECT_EQ(run.e().engineMode, ModeScript);
  EXPECT_EQ(run.e().callDepth, 0);
  run.StepUntilWait();
  EXPECT_EQ(run.Rows()[1], "  title");
  // Ending a replay when none runs closes the bar and does nothing else.
  e.screens.AskConfirm("End?", ConfirmEndReplay);
  e.OnMouseMove(310, 200, {});
  e.OnMouseDown(MouseButton::Left, 310, 200, {});
  EXPECT_EQ(run.e().sysMenuOpen, 0);
  EXPECT_EQ(run.e().scriptName, "STITLE");
}

TEST(ConfirmBar, QuickloadLoadsSlot99OnYes) {
  PromptGame run;
  Engine& e = *run.engine;
  test::TempDir saves;
  e.saves.SetDirectory(saves.path());
  e.saves.SaveGame(99, true);
  run.engine->loader.LoadScript("STITLE", ScriptTarget::Main);
  e.vars.S(sysvar::kMenuLock) = 2;  // the menus locked: no quick load
  EXPECT_FALSE(e.screens.MenuCommand("Quickload"));
  e.vars.S(sysvar::kMenuLock) = 0;
  EXPECT_TRUE(e.screens.MenuCommand("Quickload"));
  EXPECT_EQ(run.e().sysMenuOpen, 1);
  e.OnMouseMove(310, 200, {});
  e.OnMouseDown(MouseButton::Left, 310, 200, {});
  EXPECT_EQ(run.e().loadedName, "main");
}

TEST(Notice, ShowsForItsTimeBetweenTheFadesAndLeavesTheStageAsItWas) {
  PromptGame run;
  Engine& e = *run.engine;
  const Bitmap before = run.shown();
  struct Case {
    const char* text;
    int ms;
  };
  for (const Case c : {Case{"Saved", 500}, Case{"Loading", 300}}) {
    SCOPED_TRACE(c.text);
    const int64_t start = run.backend.clock.NowMs();
    e.screens.ShowNotice(c.text, c.ms);
    const int64_t took = run.backend.clock.NowMs() - start;
    // Sixteen 20 ms fade steps each way around the time asked.
    EXPECT_GE(took, c.ms + 2 * 16 * 20 - 20);
    EXPECT_LE(took, c.ms + 2 * 16 * 20 + 60);
    EXPECT_TRUE(SameRows(run.shown(), before, 0, 600));
    EXPECT_FALSE(run.e().menu.disabled);
  }
  // The band at full strength: the blue blended in at level 160 inside, 20 i
  // at the edges (left of the text).
  const Bitmap& band = e.screens.notice.composedBand();
  Bitmap blue(8, 1);
  blue.Fill(0x804000);
  for (int row : {0, 3, 20, 51}) {
    const int level = row < 8 ? 20 * row : row > 43 ? 20 * (51 - row) : 160;
    uint8_t expected[24];
    reference::BlendUniformLevel(before.Row(214 + row), blue.Row(0), 3, level, expected);
    EXPECT_EQ(std::memcmp(band.Row(row), expected, 24), 0) << row;
  }
}

TEST(Notice, QuickSaveShowsSaved) {
  PromptGame run;
  test::TempDir saves;
  run.engine->saves.SetDirectory(saves.path());
  const int64_t start = run.backend.clock.NowMs();
  run.engine->saves.QuickSave();
  EXPECT_GE(run.backend.clock.NowMs() - start, 500 + 2 * 16 * 20 - 20);
  EXPECT_TRUE(FileExists(saves / "save99.dat"));
}

std::vector<uint8_t> SmallBmp() {
  // 2 x 2, 24-bit, bottom-up: red, green over blue, white.
  std::vector<uint8_t> f = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0,
                            1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (uint8_t b : {255, 0, 0, 255, 255, 255, 0, 0}) f.push_back(b);  // bottom row: blue, white
  for (uint8_t b : {0, 0, 255, 0, 255, 0, 0, 0}) f.push_back(b);      // top row: red, green
  return f;
}

TEST(Bmp, DecodesAndRefuses) {
  Result<Bitmap> b = DecodeBmp(SmallBmp());
  ASSERT_TRUE(b.ok()) << b.error();
  EXPECT_EQ(PixelAt(*b, 0, 0), 0x0000FFu);
  EXPECT_EQ(PixelAt(*b, 1, 0), 0x00FF00u);
  EXPECT_EQ(PixelAt(*b, 0, 1), 0xFF0000u);
  std::vector<uint8_t> truncated = SmallBmp();
  truncated.resize(60);
  EXPECT_FALSE(DecodeBmp(truncated).ok());
  std::vector<uint8_t> huge = SmallBmp();
  huge[18] = 0xFF, huge[19] = 0xFF, huge[20] = 0xFF;
  EXPECT_FALSE(DecodeBmp(huge).ok());
  EXPECT_FALSE(DecodeBmp(std::vector<uint8_t>{'B', 'M'}).ok());
}

TEST(Panic, HidesTheGameUntilTheNextPressAndLeavesItUntouched) {
  for (bool withPicture : {false, true}) {
    SCOPED_TRACE(withPicture ? "panic.bmp" : "no panic.bmp");
    PromptGame run;
    if (withPicture) {
      const std::vector<uint8_t> bmp = SmallBmp();
      WriteFileAtomically(run.game / "panic.bmp", bmp);
    }
    Engine& e = *run.engine;
    const Bitmap before = e.stage.frameBitmap;
    const EngineState state = run.e();
    e.settings.rcMode = 4;
    e.OnMouseDown(MouseButton::Right, 400, 300, {});
    EXPECT_TRUE(e.screens.panic.panicShown());
    EXPECT_TRUE(run.e().busy);
    EXPECT_EQ(PixelAt(run.shown(), 0, 0), withPicture ? 0x0000FFu : 0u);
    EXPECT_EQ(PixelAt(run.shown(), 400, 300), 0u);
    // Nothing of the game moves meanwhile, keys included.
    for (int i = 0; i < 20; ++i) e.AppIdle();
    e.OnChar(" ");
    EXPECT_EQ(e.vars.S(sysvar::kAutoLevel), 0);
    EXPECT_EQ(run.e().readPos, state.readPos);
    e.OnMouseDown(MouseButton::Left, 400, 300, {});
    EXPECT_FALSE(e.screens.panic.panicShown());
    EXPECT_FALSE(run.e().busy);
    EXPECT_EQ(run.e().clickWait, state.clickWait);  // the press only closed it
    EXPECT_TRUE(SameRows(run.shown(), before, 0, 600));
  }
}

}  // namespace
}  // namespace kv
