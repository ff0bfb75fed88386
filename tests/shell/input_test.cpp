#include <gtest/gtest.h>

#include <functional>

#include "core/system_vars.h"
#include "script_test_support.h"

namespace kv {
namespace {

using test::ScriptRun;

// A game held at its first page end ("a", then a page wait).
std::unique_ptr<ScriptRun> AtPageEnd(const std::string& events = "") {
  auto run = std::make_unique<ScriptRun>(
      std::initializer_list<std::pair<const std::string, std::string>>{{"main", "a\n\\\nb\n\\\n"}}, "",
      std::map<std::string, Bitmap>{}, events);
  run->StepUntilWait();
  return run;
}

void PlayVoice(Engine& e) {
  e.sound.mixer().Play(SoundSystem::kVoice, std::vector<int16_t>(2205, 0), PcmFormat{1, 22050}, true, 0);
}
bool VoicePlaying(Engine& e) { return e.sound.mixer().Exists(SoundSystem::kVoice); }

TEST(MousePress, AClickDuringAPictureFadeCutsItShortWithoutAdvancing) {
  for (int cvThrough : {0, 1}) {
    ScriptRun run({{"main", "*gra S888 13\n!V001=1\n"}}, "", {}, "300 click 400 300\n");
    run.engine->settings.cvThrough = cvThrough;
    PlayVoice(*run.engine);
    run.Step();
    EXPECT_LT(run.backend.clock.NowMs(), 500);
    EXPECT_EQ(run.V(1), 0) << "the click ended the step, nothing more";
    EXPECT_EQ(VoicePlaying(*run.engine), cvThrough != 0);
    run.Step();
    EXPECT_EQ(run.V(1), 1);
  }
}

TEST(MousePress, FirstClickShowsTheRestOfThePageTheSecondEndsTheWait) {
  ScriptRun run({{"main", "abcdef\n\\\nxyz\n"}});
  run.Step();
  EXPECT_EQ(run.Rows()[1], "  a");
  run.engine->OnMouseDown(MouseButton::Left, 10, 10, {});
  EXPECT_TRUE(run.e().showRest);
  run.Step();
  EXPECT_EQ(run.Rows()[1], "  abcdef");
  run.StepUntilWait();
  ASSERT_EQ(run.e().clickWait, 1);
  run.engine->OnMouseDown(MouseButton::Left, 10, 10, {});
  EXPECT_EQ(run.e().clickWait, 0);
  EXPECT_EQ(run.Rows()[1], "");  // the page was cleared
  EXPECT_EQ(run.e().clickCooldown, 5);
}

// Who takes a press, by the state the engine is in. Each case starts at a
// page end (clickWait 1) with the window open.
TEST(MousePress, RoutingByState) {
  struct Case {
    const char* name;
    std::function<void(Engine&)> setup;
    MouseButton button;
    std::function<void(Engine&)> check;
  };
  auto waitKept = [](Engine& e) { EXPECT_EQ(e.state.clickWait, 1); };
  const Case cases[] = {
      {"S056=66 ignores presses", [](Engine& e) { e.vars.S(sysvar::kClickAction) = sysvar::kActionIgnorePresses; },
       MouseButton::Left, waitKept},
      {"S056=56 ignores a right press",
       [](Engine& e) { e.vars.S(sysvar::kClickAction) = sysvar::kActionReturnToTitle; }, MouseButton::Right,
       [](Engine& e) {
         EXPECT_EQ(e.vars.S(sysvar::kClickAction), sysvar::kActionReturnToTitle);
         EXPECT_FALSE(e.mouse.popupOpen);
       }},
      {"S056=56: a left press returns to the title instead of advancing",
       [](Engine& e) {
         e.vars.S(sysvar::kClickAction) = sysvar::kActionReturnToTitle;
         e.state.stepHold = -1;
       },
       MouseButton::Left,
       [&](Engine& e) {
         // The page is left behind: the title script runs from its start.
         EXPECT_EQ(e.state.clickWait, 0);
         EXPECT_EQ(e.state.scriptName, "STITLE");
         EXPECT_EQ(e.vars.S(sysvar::kClickAction), 0);
         EXPECT_EQ(e.state.stepHold, 0);
       }},
      {"S056=57 without a cancel label only disarms",
       [](Engine& e) { e.vars.S(sysvar::kClickAction) = sysvar::kActionChoiceCancel; }, MouseButton::Right,
       [&](Engine& e) {
         waitKept(e);
         EXPECT_EQ(e.vars.S(sysvar::kClickAction), 0);
         EXPECT_FALSE(e.mouse.popupOpen);
       }},
      {"busy: only the pop-up closes",
       [](Engine& e) {
         e.state.busy = true;
         e.mouse.popupOpen = true;
       },
       MouseButton::Left,
       [&](Engine& e) {
         waitKept(e);
         EXPECT_FALSE(e.mouse.popupOpen);
       }},
      {"the backlog viewer takes the press",
       [](Engine& e) {
         e.vars.S(sysvar::kFunctionsOn) = 1;
         e.backlogScreen.Open();
       },
       MouseButton::Left,
       [&](Engine& e) {
         waitKept(e);
         EXPECT_TRUE(e.state.backlogOpen);
       }},
      {"a right press closes the backlog viewer",
       [](Engine& e) {
         e.vars.S(sysvar::kFunctionsOn) = 1;
         e.backlogScreen.Open();
       },
       MouseButton::Right,
       [&](Engine& e) {
         waitKept(e);
         EXPECT_FALSE(e.state.backlogOpen);
         EXPECT_FALSE(e.mouse.popupOpen);
       }},
      {"a right press leaves the page history",
       [](Engine& e) {
         e.vars.S(sysvar::kFunctionsOn) = 1;
         e.interpreter.RecordPage(true);
         e.historyScreen.Open();
         ASSERT_EQ(e.state.engineMode, ModeHistoryView);
       },
       MouseButton::Right,
       [&](Engine& e) {
         EXPECT_EQ(e.state.engineMode, ModeScript);
         EXPECT_FALSE(e.mouse.popupOpen);
       }},
      {"a press turns skip off instead of advancing",
       [](Engine& e) {
         e.state.skipMode = 1;
         e.vars.S(sysvar::kSkipButton) = e.vars.S(sysvar::kAutoButton) = 2;
       },
       MouseButton::Left,
       [&](Engine& e) {
         waitKept(e);
         EXPECT_EQ(e.state.skipMode, 0);
         EXPECT_EQ(e.vars.S(sysvar::kSkipButton), 0);
         EXPECT_EQ(e.vars.S(sysvar::kAutoButton), 0);
       }},
      {"a press cuts a timed sleep short", [](Engine& e) { e.state.stepHold = 5; }, MouseButton::Left,
       [&](Engine& e) {
         waitKept(e);
         EXPECT_EQ(e.state.stepHold, 0);
         EXPECT_EQ(e.vars.S(sysvar::kCutShort), 1);
       }},
      {"auto mode: a left press hurries the wait",
       [](Engine& e) {
         e.vars.S(sysvar::kAutoLevel) = 5;
         e.state.autoCountdown = 9;
       },
       MouseButton::Left,
       [&](Engine& e) {
         waitKept(e);
         EXPECT_EQ(e.state.autoCountdown, 1);
         EXPECT_EQ(e.state.clickCooldown, 0);
       }},
      {"auto mode: a left press while typing shows the rest",
       [](Engine& e) {
         e.vars.S(sysvar::kAutoLevel) = 5;
         e.state.clickWait = 0;
         e.state.autoCountdown = 0;
         e.settings.delay = 1;  // not typewriter: only the auto rule can set it
       },
       MouseButton::Left, [](Engine& e) { EXPECT_TRUE(e.state.showRest); }},
      {"auto mode: a right press ends it and opens no menu",
       [](Engine& e) {
         e.vars.S(sysvar::kAutoLevel) = 5;
         e.vars.S(sysvar::kAutoButton) = 2;
         e.state.autoCountdown = 9;
       },
       MouseButton::Right,
       [&](Engine& e) {
         waitKept(e);
         EXPECT_EQ(e.vars.S(sysvar::kAutoLevel), 0);
         EXPECT_EQ(e.vars.S(sysvar::kAutoButton), 0);
         EXPECT_EQ(e.state.autoCountdown, 9);
         EXPECT_FALSE(e.mouse.popupOpen);
       }},
      {"a line wait ends on the same page", [](Engine& e) { e.state.clickWait = 2; }, MouseButton::Left,
       [](Engine& e) {
         EXPECT_EQ(e.state.clickWait, 0);
         EXPECT_EQ(e.messageWindow.TextRows()[1], "  a");
       }},
      {"a right press does not end the wait nor start the cooldown", [](Engine&) {}, MouseButton::Right,
       [&](Engine& e) {
         waitKept(e);
         EXPECT_EQ(e.state.clickCooldown, 0);
         EXPECT_EQ(e.mouse.popupX, 16);  // the menu showed at the pointer (and closed: nothing answered it)
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = AtPageEnd();
    Engine& e = *run->engine;
    ASSERT_EQ(e.state.clickWait, 1);
    c.setup(e);
    e.OnMouseDown(c.button, 10, 10, {});
    c.check(e);
  }
}

TEST(MousePress, VoiceStopsOutsideTheCooldownExceptOnPagesThatKeepIt) {
  auto run = AtPageEnd();
  Engine& e = *run->engine;
  PlayVoice(e);
  e.OnMouseDown(MouseButton::Left, 10, 10, {});
  EXPECT_FALSE(VoicePlaying(e));
  // A second click right after the first leaves the voice alone.
  e.state.clickWait = 1;
  PlayVoice(e);
  e.OnMouseDown(MouseButton::Left, 10, 10, {});
  EXPECT_TRUE(VoicePlaying(e));
  EXPECT_EQ(e.state.clickWait, 0);  // but it still ends the wait
  // Three idle ticks later it stops it again.
  e.state.clickWait = 1;
  for (int i = 0; i < 3; ++i) e.AppIdle();
  ASSERT_EQ(e.state.clickCooldown, 2);
  e.OnMouseDown(MouseButton::Left, 10, 10, {});
  EXPECT_FALSE(VoicePlaying(e));
  // A page that keeps its voice, and CV_THROUGH, never stop it.
  e.state.clickCooldown = 0;
  e.state.clickWait = 4;
  PlayVoice(e);
  e.OnMouseDown(MouseButton::Left, 10, 10, {});
  EXPECT_TRUE(VoicePlaying(e));
  EXPECT_EQ(e.state.clickWait, 0);
  e.state.clickCooldown = 0;
  e.state.clickWait = 1;
  e.settings.cvThrough = 1;
  e.OnMouseDown(MouseButton::Left, 10, 10, {});
  EXPECT_TRUE(VoicePlaying(e));
}

TEST(MouseRelease, LetsGoOfThePressedQuickButtons) {
  auto run = AtPageEnd();
  Engine& e = *run->engine;
  e.vars.S(sysvar::kSkipButton) = 2;
  e.vars.S(sysvar::kQuickSaveButton) = e.vars.S(sysvar::kQuickLoadButton) = e.vars.S(sysvar::kLogButton) = 2;
  e.OnMouseUp(MouseButton::Left, 10, 10, {});
  EXPECT_EQ(e.vars.S(sysvar::kQuickSaveButton) + e.vars.S(sysvar::kQuickLoadButton) + e.vars.S(sysvar::kLogButton), 0);
  EXPECT_EQ(e.vars.S(sysvar::kSkipButton), 2);  // skip shows as pressed while it runs
}

TEST(RightClick, OneMenuAtATimeAndKeysThatStandForIt) {
  auto run = AtPageEnd();
  Engine& e = *run->engine;
  e.OnMouseMove(100, 200, {});
  // The menu shows next to the pointer until it is answered (here at once:
  // the run has no more input).
  e.OnMouseDown(MouseButton::Right, 100, 200, {});
  EXPECT_FALSE(e.mouse.popupOpen);
  EXPECT_EQ(e.mouse.popupX, 116);
  EXPECT_EQ(e.mouse.popupY, 200);
  // "x" and Tab stand for the right press.
  for (const std::function<void()>& press : std::initializer_list<std::function<void()>>{
           [&] { e.OnChar("x"); }, [&] { e.OnChar("\t"); }}) {
    e.mouse.popupX = 0;
    press();
    EXPECT_EQ(e.mouse.popupX, 116);
  }
  // A right press while the menu is up closes it instead of opening another.
  e.mouse.popupOpen = true;
  e.mouse.popupX = 0;
  e.OnChar("x");
  EXPECT_FALSE(e.mouse.popupOpen);
  EXPECT_EQ(e.mouse.popupX, 0);
  e.mouse.popupOpen = true;
  e.OnChar("\x1b");
  EXPECT_FALSE(e.mouse.popupOpen);
  // A left press closes it too, and goes on to the text.
  e.mouse.popupOpen = true;
  e.OnMouseDown(MouseButton::Left, 100, 200, {});
  EXPECT_FALSE(e.mouse.popupOpen);
  EXPECT_EQ(e.state.clickWait, 0);
}

TEST(RightClick, ConfiguredActions) {
  struct Case {
    int rcMode;
    int s027;
    int skipMode, s026, s060;
  } cases[] = {
      {2, 5, 1, 0, 2},  // skip
      {3, 7, 0, 7, 0},  // auto at the player's level
      {3, 0, 0, 5, 0},  // ... or 5
  };
  for (const auto& c : cases) {
    auto run = AtPageEnd();
    Engine& e = *run->engine;
    e.settings.rcMode = c.rcMode;
    e.vars.S(sysvar::kLastAutoLevel) = c.s027;
    PlayVoice(e);
    e.OnMouseDown(MouseButton::Right, 10, 10, {});
    EXPECT_EQ(e.state.skipMode, c.skipMode) << "RC_MODE " << c.rcMode;
    EXPECT_EQ(e.vars.S(sysvar::kAutoLevel), c.s026) << "RC_MODE " << c.rcMode;
    EXPECT_EQ(e.vars.S(sysvar::kSkipButton), c.s060) << "RC_MODE " << c.rcMode;
    EXPECT_EQ(VoicePlaying(e), c.rcMode != 2) << "skip stops the voice";
    EXPECT_FALSE(e.mouse.popupOpen);
  }
}

TEST(Keys, CtrlSkipsWhileHeldShiftTogglesAutoCsSwapExchangesThem) {
  for (int swap : {0, 1}) {
    SCOPED_TRACE(swap ? "CS_SWAP" : "plain");
    const int skipKey = swap ? key::Shift : key::Ctrl;
    const int autoKey = swap ? key::Ctrl : key::Shift;
    auto run = AtPageEnd();
    Engine& e = *run->engine;
    e.settings.csSwap = swap;
    e.vars.S(sysvar::kAutoLevel) = 3;
    e.OnKeyDown(skipKey, {});
    EXPECT_EQ(e.state.skipMode, 1);
    EXPECT_EQ(e.vars.S(sysvar::kAutoLevel), 0);
    EXPECT_EQ(e.vars.S(sysvar::kSkipButton), 2);
    e.OnKeyUp(autoKey, {});
    EXPECT_EQ(e.state.skipMode, 1);
    e.OnKeyUp(skipKey, {});
    EXPECT_EQ(e.state.skipMode, 0);
    EXPECT_EQ(e.vars.S(sysvar::kSkipButton), 0);
    // Letting go ends a skip that was started another way as well.
    e.state.skipMode = 1;
    e.OnKeyUp(skipKey, {});
    EXPECT_EQ(e.state.skipMode, 0);
    // Pressed while skipping, it ends the skip.
    e.state.skipMode = 1;
    e.OnKeyDown(skipKey, {});
    EXPECT_EQ(e.state.skipMode, 0);
    e.OnKeyUp(skipKey, {});
    // The other key toggles auto mode and ends skipping (pressed alone: with
    // the skip key held the two make the fast-skip chord).
    e.state.skipMode = 1;
    e.vars.S(sysvar::kLastAutoLevel) = 0;
    e.OnKeyDown(autoKey, {});
    EXPECT_EQ(e.state.skipMode, 0);
    EXPECT_EQ(e.vars.S(sysvar::kAutoLevel), 5);
    e.OnKeyUp(autoKey, {});
    e.OnKeyDown(autoKey, {});
    EXPECT_EQ(e.vars.S(sysvar::kAutoLevel), 0);
    e.OnKeyUp(autoKey, {});
    // Not while a transition may be cut short.
    e.state.interruptible = true;
    e.OnKeyDown(skipKey, {});
    EXPECT_EQ(e.state.skipMode, 0);
  }
}

TEST(Keys, SpaceTogglesAuto) {
  struct Case {
    int s026, s027;
    int s026After, s027After, s061After;
  } cases[] = {
      {0, 7, 7, 7, 2},
      {0, 0, 5, 0, 2},   // a level outside 1..10 starts at 5
      {0, 11, 5, 11, 2},
      {4, 9, 0, 4, 0},   // off: the level is kept for next time
  };
  for (const auto& c : cases) {
    auto run = AtPageEnd();
    Engine& e = *run->engine;
    e.vars.S(sysvar::kAutoLevel) = c.s026;
    e.vars.S(sysvar::kLastAutoLevel) = c.s027;
    e.vars.S(sysvar::kSkipButton) = 2;
    e.OnChar(" ");
    EXPECT_EQ(e.vars.S(sysvar::kAutoLevel), c.s026After) << c.s026 << "/" << c.s027;
    EXPECT_EQ(e.vars.S(sysvar::kLastAutoLevel), c.s027After) << c.s026 << "/" << c.s027;
    EXPECT_EQ(e.vars.S(sysvar::kAutoButton), c.s061After) << c.s026 << "/" << c.s027;
    EXPECT_EQ(e.vars.S(sysvar::kSkipButton), 0);
  }
}

TEST(Keys, OnlyTheClickKeysActWhileATransitionRuns) {
  auto run = AtPageEnd();
  Engine& e = *run->engine;
  e.state.interruptible = true;
  e.OnChar(" ");
  EXPECT_EQ(e.vars.S(sysvar::kAutoLevel), 0);
  e.OnChar("z");
  EXPECT_EQ(e.state.interruptRequest, 1);
}

// Through the window's events: a key acts once although it arrives both as a
// key and as its character.
TEST(Keys, EachKeyActsOnceThroughTheEventQueue) {
  auto run = AtPageEnd("0 key Return\n0 key Space\n");
  Engine& e = *run->engine;
  e.ProcessMessages();
  EXPECT_EQ(e.vars.S(sysvar::kAutoLevel), 5);  // toggled once, not on and off again
  EXPECT_EQ(e.state.clickWait, 0);
  EXPECT_FALSE(e.state.showRest);  // a second press would have set it
}

TEST(Wheel, TowardsThePlayerDoesNothingAwayOpensTheBacklogWithWheelMode) {
  auto run = AtPageEnd();
  Engine& e = *run->engine;
  e.vars.S(sysvar::kFunctionsOn) = 1;
  EXPECT_TRUE(e.FormMouseWheel(-120));
  EXPECT_EQ(e.state.engineMode, ModeScript);
  EXPECT_EQ(e.state.clickWait, 1);
  e.settings.wheelMode = 1;
  e.FormMouseWheel(120);
  EXPECT_EQ(e.vars.S(sysvar::kLogButton), 1);
  EXPECT_TRUE(e.state.backlogOpen);
  EXPECT_FALSE(e.mouse.wheelBusy);
  e.backlogScreen.Close();
  e.state.busy = true;
  EXPECT_FALSE(e.FormMouseWheel(120));
  EXPECT_FALSE(e.state.backlogOpen);
}

TEST(Wheel, AwayFromThePlayerOpensThePageHistoryOrTheBacklog) {
  auto run = AtPageEnd();
  Engine& e = *run->engine;
  e.vars.S(sysvar::kFunctionsOn) = 1;
  e.interpreter.RecordPage(true);  // two pages: the one on screen and one before
  EXPECT_TRUE(e.FormMouseWheel(-120));
  EXPECT_EQ(e.state.engineMode, ModeScript);
  e.FormMouseWheel(120);
  EXPECT_EQ(e.state.engineMode, ModeHistoryView);
  EXPECT_EQ(e.historyScreen.position(), 2);
  e.FormMouseWheel(120);  // no page older than the second
  EXPECT_EQ(e.historyScreen.position(), 2);
  e.FormMouseWheel(-120);  // newer than the first page back: the game again
  EXPECT_EQ(e.state.engineMode, ModeScript);
  EXPECT_FALSE(e.mouse.wheelBusy);
  // The history is there only while the script allows it.
  e.vars.S(sysvar::kFunctionsOn) = 0;
  e.FormMouseWheel(120);
  EXPECT_EQ(e.state.engineMode, ModeScript);
  // WHEEL_MODE opens the backlog viewer instead.
  e.vars.S(sysvar::kFunctionsOn) = 1;
  e.settings.wheelMode = 1;
  e.FormMouseWheel(120);
  EXPECT_EQ(e.state.engineMode, ModeScript);
  EXPECT_EQ(e.vars.S(sysvar::kLogButton), 1);
  EXPECT_TRUE(e.state.backlogOpen);
  // Not while busy.
  e.backlogScreen.Close();
  e.state.busy = true;
  EXPECT_FALSE(e.FormMouseWheel(120));
  EXPECT_EQ(e.state.engineMode, ModeScript);
}

TEST(Keys, ArrowsWalkThePageHistory) {
  auto run = AtPageEnd();
  Engine& e = *run->engine;
  e.vars.S(sysvar::kFunctionsOn) = 1;
  for (int i = 0; i < 3; ++i) e.interpreter.RecordPage(true);
  e.OnKeyDown(key::Left, {});
  EXPECT_EQ(e.state.engineMode, ModeHistoryView);
  e.OnKeyDown(key::Left, {});
  EXPECT_EQ(e.historyScreen.position(), 3);
  e.OnKeyDown(key::Ctrl, {});  // the engine's keys wait for the game
  EXPECT_EQ(e.state.skipMode, 0);
  e.OnKeyDown(key::Right, {});
  e.OnKeyDown(key::Right, {});
  EXPECT_EQ(e.state.engineMode, ModeScript);
}

}  // namespace
}  // namespace kv
