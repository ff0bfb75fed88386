// Fast skip: many script ticks per frame, stopping where skip stops.

#include <gtest/gtest.h>

#include "core/system_vars.h"
#include "script_test_support.h"

namespace kv {
namespace {

// Forty read pages (the same text line again and again), then `tail`.
std::string Story(const std::string& tail) {
  return "!V001=0\n:top\nPage.\n\\\n!V001=V001+1\n*if (V001<40) top\n" + tail;
}

enum class Stop { Unread, Choice, End };

struct Case {
  const char* name;
  Stop stop;
  const char* tail;
  int fastSkip;  // the setting
  bool chord;    // Ctrl+Shift instead of Ctrl
  bool fast;     // expected: done within a few frames
};

bool Done(test::ScriptRun& run, Stop stop) {
  const EngineState& s = run.e();
  switch (stop) {
    case Stop::Unread: return s.skipMode == 0;
    case Stop::Choice: return s.choiceState != NoChoice;
    case Stop::End: return s.lineDone && s.callDepth == 0 && s.readPos >= run.engine->loader.scriptSize();
  }
  return false;
}

TEST(FastSkip, RunsManyPagesPerFrameAndStopsWhereSkipStops) {
  const char* unread = "*mark 1\nNew text.\n\\\nMore.\n\\\n";
  const char* choice = "*select\n{One\n!V002=1\n{Two\n!V002=2\n}\nAfter.\n\\\n";
  const char* end = "Last.\n\\\n";
  const Case cases[] = {
      {"unread text, setting", Stop::Unread, unread, 1, false, true},
      {"choice, setting", Stop::Choice, choice, 1, false, true},
      {"end of script, setting", Stop::End, end, 1, false, true},
      {"unread text, Ctrl+Shift", Stop::Unread, unread, 0, true, true},
      {"choice, Ctrl+Shift", Stop::Choice, choice, 0, true, true},
      {"unread text, plain skip", Stop::Unread, unread, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScriptRun run({{"main", Story(c.tail)}});
    Engine& e = *run.engine;
    e.settings.fastSkip = c.fastSkip;
    for (int i = 0; i < 50 && run.e().clickWait == NoClickWait; ++i) e.AppIdle();
    ASSERT_NE(run.e().clickWait, NoClickWait);
    if (c.chord) e.OnKeyDown(key::Shift, {});
    e.OnKeyDown(key::Ctrl, {});
    ASSERT_NE(run.e().skipMode, 0);
    EXPECT_EQ(e.FastSkipping(), c.fastSkip != 0 || c.chord);
    // Shift pressed first toggled auto mode; the chord puts it back.
    EXPECT_EQ(run.vars().S(sysvar::kAutoLevel), 0);
    int frames = 0;
    while (frames < 500 && !Done(run, c.stop)) {
      e.AppIdle();
      ++frames;
    }
    ASSERT_TRUE(Done(run, c.stop)) << frames;
    EXPECT_EQ(run.V(1), 40);
    if (c.fast) {
      EXPECT_LE(frames, 2);
    } else {
      EXPECT_GE(frames, 39);
    }
    if (c.stop == Stop::Unread) EXPECT_FALSE(run.engine->messageWindow.textAlreadyRead());
    if (c.stop == Stop::Choice) EXPECT_EQ(run.e().skipMode, 0);
    if (c.stop == Stop::End) {
      // Nothing is left; more frames change nothing.
      const int32_t pos = run.e().readPos;
      e.AppIdle();
      EXPECT_EQ(run.e().readPos, pos);
    }
    // Letting go of the keys ends the chord.
    e.OnKeyUp(key::Shift, {});
    EXPECT_EQ(e.FastSkipping(), c.fastSkip != 0 && run.e().skipMode != 0);
    e.OnKeyUp(key::Ctrl, {});
    EXPECT_FALSE(e.FastSkipping());
  }
}

// Shift alone still toggles auto mode; with Ctrl held first it does not.
TEST(FastSkip, ShiftAfterCtrlDoesNotToggleAutoMode) {
  test::ScriptRun run({{"main", Story("")}});
  Engine& e = *run.engine;
  for (int i = 0; i < 50 && run.e().clickWait == NoClickWait; ++i) e.AppIdle();
  e.OnKeyDown(key::Shift, {});
  EXPECT_NE(run.vars().S(sysvar::kAutoLevel), 0);
  e.OnKeyUp(key::Shift, {});
  e.OnKeyDown(key::Shift, {});
  EXPECT_EQ(run.vars().S(sysvar::kAutoLevel), 0);
  e.OnKeyUp(key::Shift, {});
  e.OnKeyDown(key::Ctrl, {});
  e.OnKeyDown(key::Shift, {});
  EXPECT_EQ(run.vars().S(sysvar::kAutoLevel), 0);
  EXPECT_NE(run.e().skipMode, 0);
  EXPECT_TRUE(e.FastSkipping());
}

}  // namespace
}  // namespace kv
