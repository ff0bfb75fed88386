#include <gtest/gtest.h>

#include "core/system_vars.h"
#include "script_test_support.h"

namespace kv {
namespace {

using test::PixelAt;
using test::ScriptRun;

// Sets up old (dark blue) and new (white-ish) frames, runs a transition and
// reports how long it took on the virtual clock.
struct TransitionRun {
  explicit TransitionRun(const std::string& events = "", const std::string& config = "")
      : run({{"main", "x\n"}}, config, {}, events) {
    Stage& stage = run.engine->stage;
    stage.previousFrameBitmap.Fill(0x400000);
    stage.frameBitmap.Fill(0xF0E0D0);
    stage.CopyToScreen(stage.previousFrameBitmap);
  }
  int64_t Run(int kind) {
    const int64_t start = run.backend.clock.NowMs();
    run.engine->transitions.RunTransition(kind);
    return run.backend.clock.NowMs() - start;
  }
  bool ScreenShowsNewFrame() {
    const Bitmap& shown = run.backend.display.frame();
    for (int y = 0; y < 600; y += 7)
      for (int x = 0; x < 800; x += 5)
        if (PixelAt(shown, x, y) != 0xF0E0D0u) return false;
    return PixelAt(shown, 799, 599) == 0xF0E0D0u;
  }
  ScriptRun run;
};

TEST(Transitions, EveryKindEndsOnTheNewFrame) {
  // The least time each kind takes on the frame clock, in ms.
  const int64_t least[25] = {0,   240, 320, 1400, 1000, 2300, 100, 900, 800, 400, 1700, 1770, 2700,
                             6400, 1000, 0,  1400, 3200, 400,  600, 1600, 450, 450, 450, 5000};
  for (int kind = 0; kind < 25; ++kind) {
    TransitionRun t;
    const int64_t elapsed = t.Run(kind);
    EXPECT_TRUE(t.ScreenShowsNewFrame()) << "kind " << kind;
    RecordProperty("kind" + std::to_string(kind), std::to_string(elapsed));
    EXPECT_GE(elapsed, least[kind]) << "kind " << kind;
    EXPECT_LT(elapsed, least[kind] + 1000) << "kind " << kind;
    EXPECT_FALSE(t.run.e().busy);
    EXPECT_FALSE(t.run.e().interruptible);
    EXPECT_EQ(t.run.vars().S(sysvar::kCutShort), 0);
  }
}

TEST(Transitions, InstantCutsAndKindsBeyondTheTable) {
  TransitionRun negative;
  EXPECT_EQ(negative.Run(-1), 0);
  EXPECT_TRUE(negative.ScreenShowsNewFrame());
  // Kinds from 25 on leave the old frame until the next repaint.
  TransitionRun beyond;
  beyond.Run(30);
  EXPECT_EQ(PixelAt(beyond.run.backend.display.frame(), 10, 10), 0x400000u);
  // Fast graphics mode and skipping cut every kind.
  TransitionRun fast("", "");
  fast.run.engine->settings.gMode = 1;
  EXPECT_EQ(fast.Run(13), 0);
  TransitionRun skipping;
  skipping.run.e().skipMode = 1;
  skipping.run.engine->settings.modeBadge = 0;  // the window's picture without the Skip badge
  EXPECT_EQ(skipping.Run(24), 0);
  EXPECT_TRUE(skipping.ScreenShowsNewFrame());
}

TEST(Transitions, StepCountsFollowTheirSettings) {
  struct Case {
    const char* vars;
    int kind;
    int64_t expected;
  } cases[] = {
      {"!S016=4", 17, 16 * 50},   // 4 steps of four phases
      {"!S016=0", 17, 64 * 50},   // out of range: 16 steps
      {"!S016=200", 17, 64 * 50},
      {"!S020=250;S021=550", 4, 75 * 20},  // radii 5 .. 745, R = 750
  };
  for (const auto& c : cases) {
    TransitionRun t;
    t.run.engine->expressions.Assign(c.vars + 1);
    EXPECT_EQ(t.Run(c.kind), c.expected) << c.vars;
  }
}

TEST(Transitions, AClickCutsShortAndReportsIt) {
  struct Case {
    int kind;
    int s019;  // the fades leave it at 0
  } cases[] = {{3, 1}, {13, 0}, {24, 0}, {5, 1}, {16, 1}};
  for (const auto& c : cases) {
    TransitionRun t("300 click 400 300\n");
    const int64_t elapsed = t.Run(c.kind);
    EXPECT_LT(elapsed, 400) << "kind " << c.kind;
    EXPECT_TRUE(t.ScreenShowsNewFrame()) << "kind " << c.kind;
    EXPECT_EQ(t.run.vars().S(sysvar::kCutShort), c.s019) << "kind " << c.kind;
    EXPECT_EQ(t.run.e().interruptRequest, 1);
  }
  // The quick cross-fade looks at the click only when it has finished.
  TransitionRun fade("30 click 400 300\n");
  EXPECT_GE(fade.Run(6), 100);
  EXPECT_EQ(fade.run.vars().S(sysvar::kCutShort), 1);
}

TEST(Transitions, ACloseDuringAPictureIsAskedAfterIt) {
  // The close arrives while "gra" fades; the question follows the picture.
  ScriptRun run({{"main", "*gra S888 13\n!V001=1\n"}}, "", {}, "500 close\n900 dialog cancel\n");
  run.Step();
  EXPECT_FALSE(run.e().exitRequested);
  EXPECT_EQ(run.V(1), 0);
  EXPECT_GE(run.backend.clock.NowMs(), 900);  // the player answered at 900 ms
  EXPECT_LT(run.backend.clock.NowMs(), 1000);
  run.Step();
  EXPECT_EQ(run.V(1), 1);
}

}  // namespace
}  // namespace kv
