#include <gtest/gtest.h>

#include "backends/headless/headless_backend.h"
#include "backends/ini_settings_store.h"
#include "core/system_vars.h"
#include "shell/engine.h"
#include "shell/runner.h"
#include "script_test_support.h"
#include "test_support.h"

namespace kv {
namespace {

using test::TempDir;

// A headless engine over a tiny game, driven by an event script.
class HeadlessGame {
 public:
  explicit HeadlessGame(const std::string& events = "", bool withData = true)
      : backend(ParseEventScript(events).value()), store(config / "cfg") {
    if (withData) test::MakeGame(game.path(), {{"_config", "TITLE:Test\nMAKER_REG:Software\\T\nGAME_ID:t\n"},
                                               {"main", "hello\n"}});
    EngineOptions options;
    options.gameDir = game.path();
    options.seed = 1;
    engine = std::make_unique<Engine>(platform, options);
  }

  TempDir game, config;
  HeadlessBackend backend;
  IniSettingsStore store;
  Platform platform{backend.clock, backend.display, backend.events, backend.audio, backend.dialogs, store};
  std::unique_ptr<Engine> engine;
};

TEST(EngineLoop, IdleAndTimerPacing) {
  HeadlessGame g;
  EXPECT_EQ(RunEngine(*g.engine, 1000), 0);
  // About 50 idle ticks (20 ms each) and 18 timer ticks (55 ms) per second.
  EXPECT_NEAR(g.engine->state.idleTicks, 50, 1);
  EXPECT_NEAR(g.engine->state.timerTicks, 18, 1);
  EXPECT_EQ(g.engine->state.loadedName, "main");
  EXPECT_EQ(g.engine->state.scriptName, "main");
  EXPECT_TRUE(g.engine->state.scriptRunning);
  EXPECT_TRUE(g.backend.audio.isOpen() == false);  // the run's end shut the sound down
  EXPECT_EQ(g.backend.display.title(), "Test");
}

TEST(EngineLoop, AutoLevelPacesTheTickAfterAStep) {
  HeadlessGame g;
  Engine& e = *g.engine;
  e.FormCreate();
  e.AppIdle();  // boot
  struct Case {
    int level;
    int64_t tickMs;
  } cases[] = {{0, 20}, {1, 19}, {5, 35}, {10, 55}};
  for (const auto& c : cases) {
    e.vars.S(sysvar::kAutoLevel) = c.level;
    int64_t before = g.backend.clock.NowMs();
    e.AppIdle();
    EXPECT_EQ(g.backend.clock.NowMs() - before, c.tickMs) << "auto level " << c.level;
  }
  // A held step is not a step: the plain 20 ms pacing applies.
  e.vars.S(sysvar::kAutoLevel) = 10;
  e.state.stepHold = 3;
  int64_t before = g.backend.clock.NowMs();
  e.AppIdle();
  EXPECT_EQ(g.backend.clock.NowMs() - before, 20);
  EXPECT_EQ(e.state.stepHold, 2);
}

TEST(EngineLoop, AutoModeEndsAClickWaitAfterItsCountdown) {
  HeadlessGame g;
  Engine& e = *g.engine;
  e.FormCreate();
  e.AppIdle();
  e.vars.S(sysvar::kAutoLevel) = 10;
  e.state.clickWait = 1;
  e.state.windowOpen = true;
  e.state.autoCountdown = 100 / 15 + 2 * 10 + 2;  // a page of 100 characters at level 10
  int ticks = 0;
  while (e.state.clickWait != 0 && ticks < 100) {
    e.Timer1Timer();
    ++ticks;
  }
  EXPECT_EQ(ticks, 28);  // the tick that reaches 0 ends the wait
  // Waits of kind 2 simply end; with skip on, page ends are dropped at once.
  e.vars.S(sysvar::kAutoLevel) = 0;
  e.state.skipMode = 1;
  e.state.clickWait = 2;
  e.AppIdle();
  EXPECT_EQ(e.state.clickWait, 0);
}

TEST(EngineLoop, WaitTicksCountDownOnTheTimer) {
  HeadlessGame g;
  Engine& e = *g.engine;
  e.FormCreate();
  e.state.waitTicks = 3;
  for (int i = 0; i < 3; ++i) e.Timer1Timer();
  EXPECT_EQ(e.state.waitTicks, 0);
  // A busy engine's timer does nothing after its counters.
  e.state.waitTicks = 2;
  e.state.busy = true;
  e.Timer1Timer();
  EXPECT_EQ(e.state.waitTicks, 2);
}

TEST(EngineClose, CancelResumesAndOkCloses) {
  HeadlessGame g("300 close\n300 dialog cancel\n600 close\n700 dialog ok\n");
  EXPECT_EQ(RunEngine(*g.engine, 5000), 0);
  EXPECT_TRUE(g.engine->closed());
  // The OK answer came at 700 ms; the run ended then, not at 5000 ms.
  EXPECT_GE(g.backend.clock.NowMs(), 700);
  EXPECT_LT(g.backend.clock.NowMs(), 800);
  EXPECT_EQ(g.engine->state.interruptRequest, 1);
}

TEST(EngineClose, CancelledCloseKeepsTheScriptRunning) {
  HeadlessGame g("100 close\n100 dialog cancel\n");
  RunEngine(*g.engine, 1000);
  EXPECT_FALSE(g.engine->state.interruptRequest);
  EXPECT_TRUE(g.engine->state.scriptRunning);
  EXPECT_EQ(g.backend.clock.NowMs(), 1000);
}

TEST(EngineClose, BusyAndInterruptibleOperationsDeferTheQuestion) {
  HeadlessGame g;
  Engine& e = *g.engine;
  e.FormCreate();
  e.state.interruptible = true;
  EXPECT_FALSE(e.FormCloseQuery());
  EXPECT_EQ(e.state.interruptRequest, 2);
  e.state.interruptible = false;
  e.state.busy = true;
  EXPECT_FALSE(e.FormCloseQuery());
  e.state.busy = false;
  e.state.exitRequested = true;
  EXPECT_TRUE(e.FormCloseQuery());
}

TEST(EngineStart, MissingGameDataClosesOnTheFirstTick) {
  HeadlessGame g("", /*withData=*/false);
  EXPECT_EQ(RunEngine(*g.engine, 5000), 1);
  EXPECT_TRUE(g.engine->closed());
  EXPECT_LE(g.backend.clock.NowMs(), 20);
}

TEST(EngineStart, InitialisationDefaults) {
  HeadlessGame g;
  Engine& e = *g.engine;
  e.FormCreate();
  EXPECT_EQ(e.vars.S(sysvar::kMenuLock), 3);
  EXPECT_EQ(e.vars.S(sysvar::kLastAutoLevel), 5);
  EXPECT_EQ(e.vars.S(sysvar::kTextColour), 0xFFFFFF);
  EXPECT_EQ(e.vars.S(sysvar::kDatePanelSetting), 1);
  EXPECT_TRUE(e.state.bootPending);
  EXPECT_FALSE(e.state.scriptRunning);
  EXPECT_TRUE(e.archives.scripts.Lookup("MAIN") >= 0);
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

TEST(EngineSettings, ApplySettingsSwitchesTheDisplayAndStoresTheMode) {
  HeadlessGame g;
  Engine& e = *g.engine;
  e.FormCreate();
  e.AppIdle();
  ASSERT_EQ(g.backend.display.mode(), DisplayMode::Windowed);
  g.store.WriteInteger("Software\\T", "t", "smode", 2);  // the store's names ignore case
  WriteSetting(g.store, e.config, &Settings::delay, 1);
  const int64_t before = g.backend.clock.NowMs();
  e.ApplySettings();
  EXPECT_EQ(e.settings.delay, 1);
  EXPECT_EQ(g.backend.display.mode(), DisplayMode::FullScreenBorderless);
  EXPECT_FALSE(e.state.busy);
  // From one full-screen mode to the other: leave first, pause, enter.
  WriteSetting(g.store, e.config, &Settings::sMode, 1);
  e.ApplySettings();
  EXPECT_EQ(g.backend.display.mode(), DisplayMode::FullScreenExclusive);
  EXPECT_GE(g.backend.clock.NowMs() - before, 100);
  // Closing leaves full screen.
  e.FormDestroy();
  EXPECT_EQ(g.backend.display.mode(), DisplayMode::Windowed);
}

TEST(EngineSettings, SavedFullScreenModeIsEnteredAtBoot) {
  HeadlessGame g;
  WriteSetting(g.store, [] {
    GameConfig c;
    c.makerReg = "Software\\T";
    c.gameId = "t";
    return c;
  }(), &Settings::sMode, 2);
  g.engine->FormCreate();
  g.engine->AppIdle();  // boot
  EXPECT_EQ(g.backend.display.mode(), DisplayMode::FullScreenBorderless);
  g.engine->EndRun();
  EXPECT_EQ(g.backend.display.mode(), DisplayMode::Windowed);
}

// SIGTERM, SIGINT and SIGHUP (a kill, Ctrl+C, a logout) end the game at
// once, with no question, whatever it is doing; "signal" lines raise real ones.
TEST(EngineTerminate, ASignalEndsTheGameAtOnceEvenInADialog) {
  const struct {
    const char* events;
    int64_t endMs;
  } cases[] = {
      {"800 signal TERM\n", 800},
      {"300 close\n800 signal INT\n", 800},  // the "End game?" dialog is up
      {"300 close\n800 signal HUP\n900 dialog ok\n", 800},
  };
  for (const auto& c : cases) {
    HeadlessGame g(c.events);
    EXPECT_EQ(RunEngine(*g.engine, 5000), 0) << c.events;
    EXPECT_TRUE(g.engine->closed()) << c.events;
    EXPECT_EQ(g.backend.clock.NowMs(), c.endMs) << c.events;
    EXPECT_FALSE(g.backend.audio.isOpen()) << c.events;  // shut down like any close
  }
}

TEST(EngineTerminate, ASignalCutsARunningTransitionShort) {
  // Kind 13 cross-fades for over six seconds.
  test::ScriptRun run({{"main", "*gra S888 13\n!V001=1\n"}}, "", {}, "500 signal TERM\n");
  run.Step();
  EXPECT_TRUE(run.engine->closed());
  EXPECT_LT(run.backend.clock.NowMs(), 600);
  EXPECT_FALSE(run.e().busy);
  EXPECT_EQ(run.e().interruptRequest, 0);  // taken by the picture command, which asked nothing
  EXPECT_EQ(run.V(1), 0);
}

}  // namespace
}  // namespace kv
