// The quick-button panel: where its buttons are, which ones count, what each
// button and function key does, and the pictures it draws.

#include <gtest/gtest.h>

#include <cstring>

#include "core/system_vars.h"
#include "graphics/picture.h"
#include "backends/headless/headless_backend.h"
#include "backends/ini_settings_store.h"
#include "script_test_support.h"
#include "shell/engine.h"
#include "text/quick_buttons.h"

namespace kv {
namespace {

// HitTest maps a stage point to a button number, or 0 where no button is. The cases probe the
// edges around a panel corner at (707, 464). Column 39 from the corner already belongs to skip
// while column 38 is still backlog. On the top row, column 5 is inside settings and column 4 is
// not. The gap at (20, 28) and the points past the far corner or left of the panel hit nothing.
TEST(QuickButtons, HitTest) {
  struct Case {
    int x, y, button;
  };
  for (const Case c : {Case{707 + 40, 464 + 100, QbSkip}, Case{707 + 38, 464 + 100, QbBacklog},
                       Case{707 + 39, 464 + 100, QbSkip}, Case{707, 464 + 96, QbBacklog},
                       Case{707 + 13, 464 + 32, QbQuickSave}, Case{707 + 76, 464 + 87, QbQuickLoad},
                       Case{707 + 5, 464, QbSettings}, Case{707 + 4, 464, 0}, Case{707 + 20, 464 + 28, 0},
                       Case{707 + 77, 464 + 121, 0}, Case{706, 464 + 100, 0}, Case{10, 10, 0}})
    EXPECT_EQ(QuickButtons::HitTest(c.x, c.y), c.button) << c.x << "," << c.y;
}

// The script opens the window, sets read mark 1, shows one page, then a voice and a second page.
// The constructor unlocks the menu and turns functions on before stepping to the first click wait,
// so the hover and key tests start with the panel usable.
struct PanelGame : test::ScriptRun {
  PanelGame() : test::ScriptRun({{"main", "*win_open\n*mark 1\nsome text\n\\\n*cv v1\nmore\n\\\n"}}) {
    vars().S(sysvar::kMenuLock) = 0;
    vars().S(sysvar::kFunctionsOn) = 1;
    StepUntilWait();
  }
  // Hovering (0, 0) first means each call's answer comes from a move onto the point from off the
  // panel, not from whatever an earlier call left lit.
  int Hover(int x, int y) {
    engine->quickButtons.QuickButtonHover(0, 0);
    engine->quickButtons.QuickButtonHover(x, y);
    return engine->quickButtons.hoveredButton();
  }
};

TEST(QuickButtons, HoverFilters) {
  PanelGame run;
  Engine& e = *run.engine;
  // These are the same skip point as in HitTest, a backlog point on the same row, and a quick-save
  // point.
  const int skipX = 747, skipY = 564, logX = 710, saveX = 730, saveY = 500;
  // With "Seen" on, skip does not light over text not read before.
  e.settings.seen = 1;
  ASSERT_FALSE(e.messageWindow.textAlreadyRead());
  EXPECT_EQ(run.Hover(skipX, skipY), 0);
  e.settings.seen = 0;
  EXPECT_EQ(run.Hover(skipX, skipY), QbSkip);
  // A lit button shows in its own system variable as 1, and moving to another button sets it back
  // to 0; 2 is used elsewhere for the pressed state.
  EXPECT_EQ(e.vars.S(sysvar::kSkipButton), 1);
  EXPECT_EQ(run.Hover(logX, skipY), QbBacklog);
  EXPECT_EQ(e.vars.S(sysvar::kSkipButton), 0);
  // While a choice window is up, backlog does not light; a replay kind of 2 likewise blocks quick
  // save.
  run.e().choiceState = ChoiceWindow;
  EXPECT_EQ(run.Hover(logX, skipY), 0);
  run.e().choiceState = NoChoice;
  EXPECT_EQ(run.Hover(saveX, saveY), QbQuickSave);
  run.e().replayKind = 2;
  EXPECT_EQ(run.Hover(saveX, saveY), 0);
  run.e().replayKind = 0;
  // In the page history only skip and the voice count.
  run.e().engineMode = ModeHistoryView;
  EXPECT_EQ(run.Hover(saveX, saveY), 0);
  EXPECT_EQ(run.Hover(skipX, skipY), QbSkip);
  run.e().engineMode = ModeScript;
  // A click that no button takes goes on to the text.
  EXPECT_EQ(run.Hover(400, 300), 0);
  // With nothing lit, the press falls through to the text and ends the line wait.
  e.OnMouseDown(MouseButton::Left, 400, 300, {});
  EXPECT_EQ(run.e().clickWait, 0);
}

// Every function key, through the engine's key handling, and what it did.
TEST(QuickButtons, FunctionKeys) {
  // setup runs before the key press, and check gets the engine and the save directory, which only
  // the quick-save case reads.
  struct Case {
    int key;
    const char* action;
    std::function<void(Engine&)> setup;
    std::function<void(Engine&, const test::TempDir&)> check;
  };
  auto none = [](Engine&) {};
  const Case cases[] = {
      {1, "settings (their screen is still to come: nothing)", none,
       [](Engine& e, auto&) { EXPECT_EQ(e.state.engineMode, ModeScript); }},
      {2, "load screen (still to come): its sound", none,
       [](Engine& e, auto&) { EXPECT_EQ(e.vars.S(sysvar::kLoadScreenButton), 0); }},
      {3, "save screen (still to come): its sound", none,
       [](Engine& e, auto&) { EXPECT_EQ(e.vars.S(sysvar::kSaveScreenButton), 0); }},
      {4, "backlog", none, [](Engine& e, auto&) { EXPECT_TRUE(e.state.backlogOpen); }},
      {5, "skip on", none,
       [](Engine& e, auto&) {
         EXPECT_EQ(e.state.skipMode, 1);
         EXPECT_EQ(e.vars.S(sysvar::kSkipButton), 2);
       }},
      {6, "auto level - 1", [](Engine& e) { e.vars.S(sysvar::kAutoLevel) = 5; },
       [](Engine& e, auto&) { EXPECT_EQ(e.vars.S(sysvar::kAutoLevel), 4); }},
      {7, "auto on at level 6 when none was kept", [](Engine& e) { e.vars.S(sysvar::kLastAutoLevel) = 0; },
       [](Engine& e, auto&) {
         EXPECT_EQ(e.vars.S(sysvar::kAutoLevel), 6);
         EXPECT_EQ(e.vars.S(sysvar::kAutoButton), 2);
       }},
      {8, "auto level + 1", [](Engine& e) { e.vars.S(sysvar::kAutoLevel) = 5; },
       [](Engine& e, auto&) { EXPECT_EQ(e.vars.S(sysvar::kAutoLevel), 6); }},
      {9, "quick load asks first", none,
       [](Engine& e, auto&) {
         EXPECT_EQ(e.state.sysMenuOpen, 1);
         EXPECT_EQ(e.vars.S(sysvar::kQuickLoadButton), 0);  // the pressed image showed for 50 ms only
       }},
      {10, "hide the window", none, [](Engine& e, auto&) { EXPECT_EQ(e.state.engineMode, ModeWindowHidden); }},
      {11, "the last voice again", none, [](Engine& e, auto&) { EXPECT_EQ(e.state.engineMode, ModeScript); }},
      {12, "quick save", none,
       [](Engine& e, const test::TempDir& saves) { EXPECT_TRUE(FileExists(saves / "save99.dat")); }},
  };
  // Each key gets a fresh game and an empty save directory, so a save written by F12 or state
  // changed by one key cannot reach another case. key::F1 + n - 1 turns case number n into Fn.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("F") + std::to_string(c.key) + ": " + c.action);
    PanelGame run;
    test::TempDir saves;
    Engine& e = *run.engine;
    e.saves.SetDirectory(saves.path());
    c.setup(e);
    e.OnKeyDown(key::F1 + c.key - 1, {});
    c.check(e, saves);
  }
  // Keys of buttons the menu lock forbids do nothing.
  PanelGame run;
  test::TempDir saves;
  run.engine->saves.SetDirectory(saves.path());
  // Menu lock 2 makes F12 write no quick save and F9 open no confirmation menu.
  run.vars().S(sysvar::kMenuLock) = 2;
  run.engine->OnKeyDown(key::F1 + 11, {});
  EXPECT_FALSE(FileExists(saves / "save99.dat"));
  run.engine->OnKeyDown(key::F1 + 8, {});
  EXPECT_EQ(run.e().sysMenuOpen, 0);
}

TEST(QuickButtons, HistoryViewSteps) {
  PanelGame run;
  run.StepUntilWait();
  run.engine->OnMouseDown(MouseButton::Left, 400, 300, {});
  run.StepUntilWait();
  run.engine->historyScreen.Open();
  ASSERT_EQ(run.e().engineMode, ModeHistoryView);
  // Any button but "auto level + 1" goes one page newer: out of the history.
  run.engine->OnMouseMove(747, 564, {});
  run.engine->OnMouseDown(MouseButton::Left, 747, 564, {});
  EXPECT_EQ(run.e().engineMode, ModeScript);
}

// In the demo, the panel's lit and pressed buttons are the sprite sheet's
// strips, pixel for pixel, over a base cut from the window skin.
TEST(QuickButtons, DemoPanelMatchesTheSpriteSheet) {
  // The event script clicks at 1500 ms. The loop stops once the window is open and waiting for a
  // click, or after 20 s on the headless clock.
  test::TempDir dir;
  HeadlessBackend backend(ParseEventScript("1500 click 400 155\n").value());
  IniSettingsStore store(dir / "cfg");
  Platform platform{backend.clock, backend.display, backend.events, backend.audio, backend.dialogs, store};
  EngineOptions options;
  options.gameDir = KV_DEMO_DIR;
  options.saveDir = dir / "save";
  options.seed = 7;
  Engine engine(platform, options);
  engine.FormCreate();
  while (backend.clock.NowMs() < 20000 && !(engine.state.windowOpen && engine.state.clickWait != 0)) {
    engine.ProcessMessages();
    engine.AppIdle();
  }
  ASSERT_TRUE(engine.state.windowOpen);
  Bitmap sheet, skin;
  ASSERT_TRUE(engine.pictures.LoadPicture("sys_qbtn", sheet));
  ASSERT_TRUE(engine.pictures.LoadPicture("sys_tw", skin));
  const GameConfig& c = engine.config;
  // This compares a w-by-h block of the displayed stage at (x, y) with the same block of a source
  // bitmap at (fx, fy), three bytes per pixel, row by row.
  auto matches = [&](const Bitmap& from, int fx, int fy, int x, int y, int w, int h) {
    const Bitmap& shown = backend.display.stage();
    for (int r = 0; r < h; ++r)
      if (std::memcmp(shown.Row(y + r) + 3 * x, from.Row(fy + r) + 3 * fx, 3 * w) != 0) return false;
    return true;
  };
  engine.settings.seen = 0;  // skip lights over unread text too
  engine.OnMouseMove(400, 300, {});
  // With nothing lit, the panel's area is the skin cut at the panel's offset from the window's
  // corner.
  EXPECT_TRUE(matches(skin, kPanelX - c.txwOfsX, kPanelY - c.txwOfsY, kPanelX, kPanelY, kPanelWidth, kPanelHeight));
  for (int b : {QbSkip, QbQuickSave, QbQuickLoad, QbBacklog, QbSettings}) {
    SCOPED_TRACE(b);
    // The table is indexed from button number 1. The sheet's strip at row 24 is the lit image and
    // the strip at row 48 the pressed one, each 24 rows tall.
    const QuickButtonPlace& s = kQuickButtonTable[b - 1];
    engine.OnMouseMove(kPanelX + s.x + 2, kPanelY + s.y + 2, {});
    EXPECT_TRUE(matches(sheet, s.spriteX, 24, kPanelX + s.x, kPanelY + s.y, s.width, 24));
    // The button variables follow kSkipButton in button-number order; a value of 2 plus a redraw
    // shows the pressed strip.
    engine.vars.S(sysvar::kSkipButton + b - 1) = 2;
    engine.quickButtons.Redraw();
    EXPECT_TRUE(matches(sheet, s.spriteX, 48, kPanelX + s.x, kPanelY + s.y, s.width, 24));
    engine.vars.S(sysvar::kSkipButton + b - 1) = 0;
  }
  engine.EndRun();
}

}  // namespace
}  // namespace kv
