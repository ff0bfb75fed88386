#include <gtest/gtest.h>

#include <cstring>

#include "base/files.h"
#include "base/sjis.h"
#include "core/system_vars.h"
#include "data/archive.h"
#include "ogg_encoder.h"
#include "script_test_support.h"

namespace kv {
namespace {

using test::PixelAt;
using test::ScriptRun;
using test::Solid;

// A window across the bottom third of the stage: half-transparent blue over
// the scene, a red name plate for Aoi, a two-frame yellow click-wait mark.
constexpr const char* kWindowConfig =
    "TXW_OFS_X:0\nTXW_OFS_Y:400\nTXW_SIZE_X:800\nTXW_SIZE_Y:200\n"
    "TX_OFS_X:10\nTX_OFS_Y:10\nTX_PITCH_X:10\nTX_PITCH_Y:40\nMOJI_MAX_X:20\nMOJI_MAX_Y:4\n"
    "TX2_OFS_X:40\nTX2_OFS_Y:20\nTX2_PITCH_X:12\nTX2_PITCH_Y:36\nMOJI_MAX2_X:30\nMOJI_MAX2_Y:10\n"
    "NP_OFS_X:600\nNP_OFS_Y:150\nNP_SZ_X:80\nNP_SZ_Y:40\n"
    "CLICK_WAIT_OFS_X:700\nCLICK_WAIT_OFS_Y:540\nCLICK_WAIT_SIZE_X:32\nCLICK_WAIT_SIZE_Y:32\n"
    "CLICK_WAIT_PAT:2\nCLICK_WAIT_TIMING:0\n"
    "NAME:1,Aoi,G00\nNAME:2,Ren,0G0\n";

constexpr uint32_t kBlue = 0xFF0000, kRed = 0x0000FF, kYellow = 0x00FFFF;

Bitmap Stacked(int width, int height, uint32_t picture, uint32_t mask) {
  Bitmap b = Solid(width, 2 * height, picture);
  Bitmap m = Solid(width, height, mask);
  for (int r = 0; r < height; ++r) std::memcpy(b.Row(height + r), m.Row(r), static_cast<size_t>(m.Stride()));
  return b;
}

std::map<std::string, Bitmap> WindowPictures() {
  return {{"sys_tw", Stacked(800, 200, kBlue, 0x808080)},
          {"np01", Stacked(80, 40, kRed, 0xFFFFFF)},
          {"sys_clickw", Stacked(64, 32, kYellow, 0xFFFFFF)}};
}

struct WindowRun : ScriptRun {
  explicit WindowRun(const std::string& main, const std::string& extraConfig = "", const std::string& events = "")
      : ScriptRun({{"main", main}}, std::string(kWindowConfig) + extraConfig, WindowPictures(), events) {}
  Stage& stage() { return engine->stage; }
  MessageWindow& window() { return engine->messageWindow; }
  void Click() { engine->OnMouseDown(MouseButton::Left, 400, 300, {}); }
};

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

bool SameArea(const Bitmap& a, const Bitmap& b, int x, int y, int width, int height) {
  for (int r = y; r < y + height; ++r)
    if (std::memcmp(a.Row(r) + 3 * x, b.Row(r) + 3 * x, 3 * static_cast<size_t>(width)) != 0) return false;
  return true;
}

TEST(MessageWindowDrawing, GlyphsGoOverTheSkinAtTheirGridPositionInTheSpeakersColour) {
  WindowRun run(">Aoi\n%1\xe3\x81\x82\n\\\n");
  run.Step();  // the name line opens the page and shows the plate
  run.e().waitTicks = 0;
  const Bitmap before = run.stage().frameBitmap;
  // The skin's picture at half opacity over the black scene.
  EXPECT_EQ(PixelAt(before, 5, 405), 0x7F0000u);
  EXPECT_EQ(PixelAt(before, 5, 395), 0u);
  // The plate at the window's corner + NP_OFS, and Aoi's colour for the text.
  EXPECT_EQ(PixelAt(before, 600 + 1, 400 + 150 + 1), 0x0000FEu);
  EXPECT_EQ(run.vars().S(sysvar::kTextColour), static_cast<int32_t>(kRed));

  run.StepUntilWait();
  // Row 1, indented to column 2: (0 + 10 + 2 * 10, 400 + 10 + 1 * 40).
  Bitmap expected = before;
  run.engine->glyphs.SetTextColour(0, kRed);
  run.engine->glyphs.PrepareGlyph("\x82\xa0");
  run.engine->glyphs.DrawGlyph(expected, 30, 450);
  const Bitmap& frame = run.stage().frameBitmap;
  EXPECT_TRUE(SameArea(frame, expected, 0, 0, 800, 600));
  EXPECT_FALSE(SameArea(frame, before, 30, 450, 32, 35));
  // What the player sees is the frame.
  EXPECT_TRUE(SameArea(run.stage().screen, frame, 0, 0, 800, 600));
  EXPECT_TRUE(SameArea(run.backend.display.frame(), frame, 0, 0, 800, 600));
}

TEST(MessageWindowDrawing, TheSkinPaintsOverAnotherPictureAsOverTheScene) {
  // What a background animation's frames get while the window shows: the
  // window area as the open window looks over that picture.
  WindowRun run(">Aoi\n\xe3\x81\x82\n\\\n");
  run.Step();
  Bitmap frame = Solid(800, 600, 0);
  run.window().PaintSkinOver(frame);
  EXPECT_EQ(PixelAt(frame, 5, 405), PixelAt(run.stage().frameBitmap, 5, 405));
  EXPECT_EQ(PixelAt(frame, 5, 405), 0x7F0000u);
  EXPECT_EQ(PixelAt(frame, 5, 395), 0u);
  Bitmap small = Solid(100, 100, 0);  // not a stage-sized picture: left alone
  run.window().PaintSkinOver(small);
  EXPECT_EQ(PixelAt(small, 5, 5), 0u);
}

TEST(MessageWindowDrawing, ASkinShorterThanTheWindowTakesItsOwnMask) {
  // A 100-row skin in a 200-row window: its mask is its own lower half, and
  // the rows below it show the bare scene.
  std::map<std::string, Bitmap> pictures = WindowPictures();
  pictures["sys_tw"] = Stacked(800, 100, kBlue, 0x808080);
  ScriptRun run({{"main", ">Aoi\n\xe3\x81\x82\n\\\n"}}, kWindowConfig, pictures);
  run.Step();
  EXPECT_EQ(PixelAt(run.engine->stage.frameBitmap, 5, 405), 0x7F0000u);
  EXPECT_EQ(PixelAt(run.engine->stage.frameBitmap, 5, 510), 0u);
  Bitmap frame = Solid(800, 600, 0);
  run.engine->messageWindow.PaintSkinOver(frame);
  EXPECT_EQ(PixelAt(frame, 5, 405), 0x7F0000u);
  EXPECT_EQ(PixelAt(frame, 5, 510), 0u);
}

TEST(MessageWindowDrawing, UnknownSpeakersGetNoPlateAndKeepTheColour) {
  WindowRun run(">Nobody\n\xe3\x81\x82\n");
  run.Step();
  EXPECT_EQ(PixelAt(run.stage().frameBitmap, 601, 551), 0x7F0000u);
  EXPECT_EQ(run.vars().S(sysvar::kTextColour), 0xFFFFFF);
  EXPECT_EQ(run.Rows()[0], "Nobody");
}

TEST(MessageWindowDrawing, TheNextPageRepaintsTheCleanWindow) {
  WindowRun run(">Aoi\n\xe3\x81\x82\xe3\x81\x84\n\\\n\xe3\x81\x86\n\\\n");
  run.Step();
  const Bitmap clean = run.stage().frameBitmap;
  run.StepUntilWait();
  run.Click();  // page end: the page is cleared and the plate goes
  EXPECT_EQ(run.e().clickWait, 0);
  EXPECT_TRUE(run.Rows().empty());
  EXPECT_EQ(PixelAt(run.stage().frameBitmap, 601, 551), 0x7F0000u);
  EXPECT_EQ(PixelAt(run.stage().frameBitmap, 40, 460), PixelAt(clean, 5, 405));
  EXPECT_EQ(run.vars().S(sysvar::kTextColour), 0xFFFFFF);
}

TEST(MessageWindowDrawing, TheClickMarkIsOnTheScreenOnlyAndErasedWhole) {
  WindowRun run("\xe3\x81\x82\n=\n\xe3\x81\x84\n");
  run.StepUntilWait();
  ASSERT_EQ(run.e().clickWait, 2);
  const Bitmap frame = run.stage().frameBitmap;
  run.engine->Timer1Timer();
  EXPECT_TRUE(run.window().clickMarkShown());
  // A yellow frame blended at full weight: one less than the colour.
  EXPECT_EQ(PixelAt(run.stage().screen, 700 + 31, 540 + 31), 0x00FEFEu);
  EXPECT_TRUE(SameArea(run.stage().frameBitmap, frame, 0, 0, 800, 600));
  run.Click();  // a line wait: the mark goes, the page stays
  EXPECT_EQ(run.e().clickWait, 0);
  EXPECT_FALSE(run.window().clickMarkShown());
  EXPECT_TRUE(SameArea(run.stage().screen, frame, 0, 0, 800, 600));
  EXPECT_EQ(run.Rows()[1], "  \x82\xa0");
}

// A game waiting for a click must cost no presents while the mark looks the
// same: only ticks that change the mark's frame reach the display.
TEST(MessageWindowDrawing, TheClickMarkIsPresentedOnlyWhenItsFrameChanges) {
  struct Case {
    const char* config;
    int presents;  // in the 20 ticks after the first
  };
  for (const Case& c : {Case{"CLICK_WAIT_PAT:1\n", 0}, Case{"CLICK_WAIT_TIMING:2\n", 5},
                        Case{"CLICK_WAIT_TIMING:0\n", 20}}) {
    // Two frames that differ: yellow, then red.
    std::map<std::string, Bitmap> pictures = WindowPictures();
    Bitmap& mark = pictures["sys_clickw"];
    for (int y = 0; y < 32; ++y)
      for (int x = 32; x < 64; ++x) std::memcpy(mark.Row(y) + 3 * x, "\x00\x00\xff", 3);
    ScriptRun run({{"main", "\xe3\x81\x82\n=\n"}}, std::string(kWindowConfig) + c.config, pictures);
    run.StepUntilWait();
    ASSERT_EQ(run.e().clickWait, 2);
    run.engine->Timer1Timer();
    ASSERT_TRUE(run.engine->messageWindow.clickMarkShown());
    const Bitmap shown = run.engine->stage.screen;
    const int before = run.backend.display.presentCount();
    for (int i = 0; i < 20; ++i) run.engine->Timer1Timer();
    EXPECT_EQ(run.backend.display.presentCount() - before, c.presents) << c.config;
    if (c.presents == 0) {
      EXPECT_TRUE(SameArea(run.engine->stage.screen, shown, 0, 0, 800, 600));
    }
    // Whatever was skipped, the display shows the screen.
    EXPECT_TRUE(SameArea(run.backend.display.frame(), run.engine->stage.screen, 0, 0, 800, 600)) << c.config;
  }
}

TEST(MessageWindowDrawing, SkinTakesThePlayersColourWhereSys_tw1IsWhite) {
  // TXBG_R/G/B/A default to the game's window colour and opacity.
  ScriptRun run({{"main", "\xe3\x81\x82\n"}},
                std::string(kWindowConfig) + "TXW_COLOR_R:200\nTXW_COLOR_G:100\nTXW_COLOR_B:0\nTXW_ALPHA:64\n",
                [] {
                  auto pictures = WindowPictures();
                  Bitmap tw1 = Solid(800, 200, 0);
                  for (int r = 100; r < 200; ++r) std::memset(tw1.Row(r), 0xFF, 800 * 3);
                  pictures["sys_tw1"] = tw1;
                  return pictures;
                }());
  run.StepUntilWait();
  const Bitmap& frame = run.engine->stage.frameBitmap;
  // Upper rows keep the skin: blue at weight 128.
  EXPECT_EQ(PixelAt(frame, 700, 410), 0x7F0000u);
  // Lower rows: colour (199, 99, 0) at weight (64 * 255 + 128 * 0) / 256 = 63.
  const auto blend = [](int colour) { return colour * 63 >> 8; };
  EXPECT_EQ(PixelAt(frame, 700, 590), static_cast<uint32_t>(blend(199) | blend(99) << 8));
}

TEST(MessageWindowDrawing, WindowFadesTakeTheirTimeUnlessSkippingAndAClickCutsThemShort) {
  WindowRun run("");
  const int64_t start = run.backend.clock.NowMs();
  run.window().OpenWindow();
  EXPECT_TRUE(run.e().windowOpen);
  // 32 steps of 8 levels, one per 10 ms.
  EXPECT_NEAR(run.backend.clock.NowMs() - start, 320, 20);
  EXPECT_FALSE(run.e().busy);
  EXPECT_EQ(PixelAt(run.backend.display.frame(), 5, 405), 0x7F0000u);

  run.e().skipMode = 1;
  const int64_t closing = run.backend.clock.NowMs();
  run.window().CloseWindow();
  EXPECT_FALSE(run.e().windowOpen);
  EXPECT_EQ(run.backend.clock.NowMs(), closing);
  EXPECT_EQ(PixelAt(run.backend.display.frame(), 5, 405), 0u);
  EXPECT_EQ(PixelAt(run.engine->stage.frameBitmap, 5, 405), 0u);

  // A click while fading ends the fade with the new frame.
  WindowRun clicked("*win_open\n", "", "100 click 400 300\n");
  const int64_t opening = clicked.backend.clock.NowMs();
  clicked.Step();
  EXPECT_LT(clicked.backend.clock.NowMs() - opening, 100);
  EXPECT_EQ(PixelAt(clicked.backend.display.frame(), 5, 405), 0x7F0000u);
  EXPECT_FALSE(clicked.e().interruptible);
}

struct LayoutCase {
  const char* name;
  std::string script;
  std::vector<std::string> rows;
};

TEST(MessageWindowLayout, RowsColumnsIndentsAndHanging) {
  const std::string a = "\xe3\x81\x82";  // あ, 0x82A0
  std::string nine;
  for (int i = 0; i < 9; ++i) nine += a;
  const std::vector<LayoutCase> cases = {
      {"a closing bracket at the margin hangs", nine + "\xe3\x80\x8d" + a + "\n",
       {"", "  " + Repeat("\x82\xa0", 9) + "\x81\x76", "  \x82\xa0"}},
      {"an ordinary glyph at the margin wraps and indents", nine + a + "\n",
       {"", "  \x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa0", "  \x82\xa0"}},
      {"wide spacing advances three columns", a + "[2]" + a + a + "[1]" + a + "\n",
       {"", "  \x82\xa0\x82\xa0 \x82\xa0 \x82\xa0"}},
      {"a corner bracket or parenthesis opens a row unindented", "\xe3\x80\x8c" + a + "\n\xef\xbc\x88" + a + "\n",
       {"", "\x81\x75\x82\xa0", "\x81\x69\x82\xa0"}},
      {"the full-screen layout has no row-1 start and no indent", "*mode 1\n" + a + "\n" + a + "\n",
       {"\x82\xa0", "\x82\xa0"}},
  };
  for (const auto& c : cases) {
    WindowRun run(c.script);
    for (int i = 0; i < 200; ++i) run.Step();
    EXPECT_EQ(run.Rows(), c.rows) << c.name;
  }
}

TEST(MessageWindowLayout, FullScreenGlyphsSitOnTheSecondGridOverTheDarkenedScene) {
  WindowRun run("*bg S800\n*mode 1\n\xe3\x81\x82\n\xe3\x81\x84\n\\\n", "TXW_ALPHA2:128\n");
  run.StepUntilWait();
  int x, y;
  run.window().GridPosition(1, 0, x, y);
  EXPECT_EQ(x, 40);
  EXPECT_EQ(y, 20 + 36);
  const Bitmap& frame = run.stage().frameBitmap;
  // The scene (red 128) darkened to level 255 - 128 = 127, no window skin.
  EXPECT_EQ(PixelAt(frame, 5, 405), static_cast<uint32_t>(128 * 127 / 256));
  bool ink = false;
  for (int r = y; r < y + 35; ++r)
    for (int c = x; c < x + 32; ++c) ink |= (PixelAt(frame, c, r) >> 8 & 0xFF) > 0x80;
  EXPECT_TRUE(ink);
}

TEST(MessageWindowCommands, ModesTwSetWinCloseAndReadMarks) {
  // "*mode 1" twice: the second leaves the page alone.
  WindowRun modes("*mode 1\n\xe3\x81\x82\n*mode 1\n*win_close\n\xe3\x81\x84\n");
  for (int i = 0; i < 50; ++i) modes.Step();
  EXPECT_EQ(modes.vars().S(sysvar::kTextLayout), 1);
  EXPECT_EQ(modes.Rows(), (std::vector<std::string>{"\x82\xa0", "\x82\xa2"}));
  EXPECT_TRUE(modes.e().windowOpen);  // win_close does nothing in the full-screen layout

  // "*tw_set 1": open without drawing; the next glyph does not clear the page.
  WindowRun twSet("*tw_set 1\n\xe3\x81\x82\n");
  twSet.StepUntilWait();
  EXPECT_TRUE(twSet.e().windowOpen);
  EXPECT_EQ(PixelAt(twSet.stage().frameBitmap, 5, 405), 0u);  // no window was pasted

  // "*mark 5" twice with "Seen" on: the first stops skipping, the second
  // reports the text as read and leaves skipping alone.
  WindowRun marks("");
  marks.e().skipMode = 1;
  marks.vars().S(sysvar::kSkipButton) = 2;
  marks.window().Mark(5);
  EXPECT_EQ(marks.e().skipMode, 0);
  EXPECT_EQ(marks.vars().S(sysvar::kSkipButton), 0);
  EXPECT_FALSE(marks.window().textAlreadyRead());
  EXPECT_TRUE(marks.window().ReadMarkSet(5));
  marks.e().skipMode = 1;
  marks.window().Mark(5);
  EXPECT_EQ(marks.e().skipMode, 1);
  EXPECT_TRUE(marks.window().textAlreadyRead());
  marks.window().Mark(80001);
  EXPECT_FALSE(marks.window().ReadMarkSet(80001));
}

TEST(MessageWindowWaits, EachPageWaitEndsByClickAutoAndSkip) {
  struct Case {
    const char* wait;
    int kind;
    bool clearsPage;
  };
  for (const Case& c : {Case{"\\", 1, true}, Case{"~", 4, true}, Case{"+", 5, true}, Case{"=", 2, false}}) {
    for (const char* how : {"click", "auto", "skip"}) {
      WindowRun run(std::string("\xe3\x81\x82\n") + c.wait + "\n\xe3\x81\x84\n");
      run.StepUntilWait();
      ASSERT_EQ(run.e().clickWait, c.kind) << c.wait;
      if (std::string(how) == "click") {
        run.Click();
      } else if (std::string(how) == "auto") {
        run.vars().S(sysvar::kAutoLevel) = 5;
        // pageChars / (25 - level) + 2 * level + 2 ticks.
        EXPECT_EQ(run.e().autoCountdown, 1 / 20 + 2 * 0 + 2) << "computed when the wait started, auto off";
        run.e().autoCountdown = run.window().AutoDelay();
        EXPECT_EQ(run.e().autoCountdown, 12);
        for (int i = 0; i < 12; ++i) run.engine->Timer1Timer();
      } else {
        run.e().skipMode = 1;
        run.engine->AppIdle();
      }
      EXPECT_EQ(run.e().clickWait, 0) << c.wait << " " << how;
      run.StepUntilWait();
      const std::vector<std::string> cleared = {"", "  \x82\xa2"}, kept = {"", "  \x82\xa0", "  \x82\xa2"};
      EXPECT_EQ(run.Rows(), c.clearsPage ? cleared : kept) << c.wait << " " << how;
    }
  }
}

TEST(MessageWindowWaits, AutoModeHoldsWhileTheVoicePlays) {
  WindowRun run("[cv V1]\xe3\x81\x82\n\\\n\xe3\x81\x84\n");
  WavData tone;
  tone.channels = 1;
  tone.sampleRate = 22050;
  tone.samples.assign(11025, 1000);  // half a second
  std::vector<uint8_t> ogg;
  std::string error;
  ASSERT_TRUE(tool::EncodeOggVorbis(tone, ogg, error)) << error;
  WriteFileAtomically(run.game.path() + "/kv_ogg1.kvl", BuildArchive(ArchiveFormat::Media, {{"V1", ogg}}).value());
  run.engine->archives.OpenMediaIndexes(run.game.path(), "NULL", run.engine->config);
  run.vars().S(sysvar::kAutoLevel) = 1;
  run.StepUntilWait();
  ASSERT_EQ(run.e().clickWait, 1);
  ASSERT_TRUE(run.engine->sound.IsVoiceOrEffectPlaying());
  for (int i = 0; i < 20; ++i) run.engine->Timer1Timer();
  EXPECT_EQ(run.e().clickWait, 1);
  EXPECT_EQ(run.e().autoCountdown, 1);
  run.backend.clock.Advance(600);  // the voice ends
  run.engine->Timer1Timer();
  EXPECT_EQ(run.e().clickWait, 0);
}

TEST(MessageWindowWaits, AFiftyGlyphLineTypesInAboutASecond) {
  std::string line;
  for (int i = 0; i < 50; ++i) line += "a";
  WindowRun run(line + "\n\\\n", "MOJI_MAX_X:80\n");
  const int64_t start = run.backend.clock.NowMs();
  while (run.e().clickWait == 0 && run.backend.clock.NowMs() - start < 5000) run.engine->AppIdle();
  EXPECT_NEAR(run.backend.clock.NowMs() - start, 1000, 60);
}

TEST(MessageWindowDrawing, RubyIsDrawnAboveAndNotStored) {
  WindowRun run("<\xe3\x81\x8b\xe3\x82\x93>\xe6\xbc\xa2\n\\\n");
  run.Step();  // the ruby
  const Bitmap& frame = run.stage().frameBitmap;
  // Over column 2 of row 1: x from 0 + 10 + 3 + 2 * 10, y from 400 + 10 + 40 - 7.
  bool ink = false;
  for (int r = 443; r < 443 + 12; ++r)
    for (int c = 33; c < 33 + 24; ++c) ink |= PixelAt(frame, c, r) == 0xFFFFFF || (PixelAt(frame, c, r) & 0xFF) > 0x80;
  EXPECT_TRUE(ink);
  run.StepUntilWait();
  EXPECT_EQ(run.Rows(), (std::vector<std::string>{"", "  \x8a\xbf"}));
}

}  // namespace
}  // namespace kv
