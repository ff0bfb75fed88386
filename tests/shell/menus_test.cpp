// The toolbar, the two pop-up menus and full screen, driven headless as a
// player would: "menu" and "toolbar" events, right clicks on the menu's
// items, F11 and Alt+Enter.

#include <gtest/gtest.h>

#include <functional>

#include "base/files.h"
#include "core/system_vars.h"
#include "ui/forms/popup_menu_form.h"
#include "script_test_support.h"

namespace kv {
namespace {

using test::ScriptRun;

// A game at its first page end with the menus unlocked and saving allowed
// (the engine starts with S000 = 3), its settings in a folder of its own.
struct MenuGame : ScriptRun {
  explicit MenuGame(const std::string& events = "", const std::string& prelude = "!S000=0\n!S028=1\n")
      : ScriptRun({{"main", prelude + "*gra S468 0\nsome text\n\\\nmore\n\\\n"}, {"STITLE", "title\n\\\n"}}, "",
                  {}, events) {
    StepUntilWait();
  }
  // Delivers the events due by `ms`.
  void RunTo(int64_t ms) {
    backend.clock.SleepUntil(ms);
    engine->ProcessMessages();
  }
};

TEST(Menus, EveryItemOfTheGameMenuByItsText) {
  struct Case {
    const char* item;
    std::function<void(MenuGame&)> check;
  } cases[] = {
      {"Autoplay", [](MenuGame& g) { EXPECT_EQ(g.vars().S(sysvar::kAutoLevel), 5); }},
      {"Skip",
       [](MenuGame& g) {
         EXPECT_EQ(g.e().skipMode, 1);
         EXPECT_EQ(g.vars().S(sysvar::kSkipButton), 2);
       }},
      {"Log", [](MenuGame& g) { EXPECT_TRUE(g.e().backlogOpen); }},
      {"Hide Textbox", [](MenuGame& g) { EXPECT_EQ(g.e().engineMode, ModeWindowHidden); }},
      {"Quickload", [](MenuGame& g) { EXPECT_EQ(g.e().sysMenuOpen, 1); }},
      {"Quicksave", [](MenuGame& g) { EXPECT_TRUE(FileExists(g.engine->saves.SlotPath(99))); }},
      {"Return to title", [](MenuGame& g) { EXPECT_EQ(g.e().sysMenuOpen, 3); }},
      // The close asks "End game?"; with nothing left to answer it, OK.
      {"End", [](MenuGame& g) { EXPECT_TRUE(g.engine->closed()); }},
      {"End game", [](MenuGame& g) { EXPECT_TRUE(g.engine->closed()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    MenuGame game(std::string("100 menu ") + c.item + "\n");
    ASSERT_EQ(game.e().clickWait, 1);
    game.RunTo(100);
    c.check(game);
  }
  // The rest act on what other screens draw: they are enabled and carried out.
  for (MenuItem item : {MenuItem::PlayLastVoice, MenuItem::LoadItem, MenuItem::SaveItem, MenuItem::SettingsItem}) {
    MenuGame game;
    EXPECT_TRUE(game.engine->MenuCommand(item)) << MenuCaption(item);
    EXPECT_FALSE(game.e().busy);
    EXPECT_TRUE(game.e().scriptRunning);
  }
}

TEST(Menus, DisabledItemsAndButtonsDoNothing) {
  // S000 = 2 locks saving and loading; the replay's items are hidden.
  MenuGame game("100 menu Quicksave\n100 menu Quickload\n100 menu Scene skip\n100 menu End scene replay\n"
                "100 toolbar Save\n100 toolbar Load\n",
                "!S000=2\n!S028=1\n");
  game.RunTo(100);
  EXPECT_FALSE(FileExists(game.engine->saves.SlotPath(99)));
  EXPECT_EQ(game.e().sysMenuOpen, 0);
  // The strip shows it: "Save" and "Load" greyed.
  const auto& strip = game.backend.display.toolbar();
  ASSERT_EQ(strip.size(), 4u);
  EXPECT_EQ(strip[0].caption, "End");
  EXPECT_TRUE(strip[0].enabled && strip[1].enabled && !strip[2].enabled && !strip[3].enabled);
  // A script unlocking the menus shows at once.
  game.vars().S(sysvar::kMenuLock) = 0;
  game.engine->expressions.onMenuStateChanged();
  EXPECT_TRUE(game.backend.display.toolbar()[2].enabled);
  // While the backlog owns the window nothing of the menus acts.
  game.engine->backlogScreen.Open();
  ASSERT_TRUE(game.e().backlogOpen);
  EXPECT_FALSE(game.engine->MenuCommand(MenuItem::Quicksave));
  game.engine->UpdateMenuState();
  EXPECT_FALSE(game.backend.display.toolbarEnabled());
}

// The game menu opens 16 pixels right of the pointer; its items are clicked
// where they are drawn.
Rect ItemRect(int index, int left, int top) {
  int y = top + 4;
  int n = 0;
  for (const auto& item : GameMenuLayout()) {
    const int h = item ? PopupMenuForm::kItemHeight : PopupMenuForm::kSeparatorHeight;
    if (item && n++ == index) return {left, y, left + PopupMenuForm::kWidth, y + h};
    y += h;
  }
  return {};
}
std::string At(const Rect& r) {
  return std::to_string((r.left + r.right) / 2) + " " + std::to_string((r.top + r.bottom) / 2);
}

TEST(Menus, RightClickMenuChoosesWithEitherButtonAndClosesOutside) {
  {
    // A left click on "Skip", the second item.
    MenuGame game("100 rclick 100 200\n200 click " + At(ItemRect(1, 116, 200)) + "\n");
    game.RunTo(100);
    EXPECT_EQ(game.engine->mouse.popupX, 116);
    EXPECT_EQ(game.engine->mouse.popupY, 200);
    EXPECT_FALSE(game.engine->mouse.popupOpen);
    EXPECT_EQ(game.e().skipMode, 1);
  }
  {
    // A right click on "Autoplay".
    MenuGame game("100 rclick 100 200\n200 rclick " + At(ItemRect(0, 116, 200)) + "\n");
    game.RunTo(100);
    EXPECT_EQ(game.vars().S(sysvar::kAutoLevel), 5);
  }
  {
    // Greyed items do not answer: with S000 = 2 "Quicksave" (the seventh) is one.
    MenuGame game("100 rclick 100 200\n200 click " + At(ItemRect(6, 116, 200)) + "\n300 key Escape\n",
                  "!S000=2\n!S028=1\n");
    game.RunTo(100);
    EXPECT_FALSE(FileExists(game.engine->saves.SlotPath(99)));
  }
  // A press outside, right or left, only closes the menu: the next right
  // press does not open a second one, the left one does not reach the text.
  for (const char* press : {"rclick", "click"}) {
    MenuGame game(std::string("100 rclick 100 200\n200 ") + press + " 700 560\n");
    game.RunTo(100);
    EXPECT_FALSE(game.engine->mouse.popupOpen);
    EXPECT_EQ(game.backend.clock.NowMs(), 200) << press;
    EXPECT_EQ(game.e().clickWait, 1) << press;
    EXPECT_EQ(game.e().skipMode + game.vars().S(sysvar::kAutoLevel), 0) << press;
  }
  // Tab opens it too; Escape closes it.
  MenuGame game("100 key Tab\n200 key Escape\n");
  game.RunTo(100);
  EXPECT_EQ(game.backend.clock.NowMs(), 200);
  EXPECT_EQ(game.e().clickWait, 1);
}

TEST(Menus, ToolbarButtons) {
  // "End" opens the toolbar menu under it; its "Return to title" asks.
  {
    MenuGame game("100 toolbar End\n200 click 60 " + std::to_string(4 + 13) + "\n");
    game.vars().S(sysvar::kAutoLevel) = 3;  // auto mode: the toolbar stops it
    game.RunTo(100);
    EXPECT_EQ(game.engine->mouse.popupX, 4);
    EXPECT_EQ(game.engine->mouse.popupY, 0);
    EXPECT_EQ(game.vars().S(sysvar::kAutoLevel), 0);
    EXPECT_EQ(game.e().sysMenuOpen, 3);
  }
  // "Settings" stops skipping and runs the settings with the script held.
  {
    MenuGame game("100 toolbar Settings\n");
    game.e().skipMode = 1;
    game.RunTo(100);
    EXPECT_EQ(game.e().skipMode, 0);
    EXPECT_FALSE(game.e().busy);
    EXPECT_TRUE(game.e().scriptRunning);
  }
  // Nothing while a drawing operation runs.
  {
    MenuGame game("100 toolbar End\n");
    game.vars().S(sysvar::kAutoLevel) = 3;
    game.e().busy = true;
    game.RunTo(100);
    EXPECT_EQ(game.vars().S(sysvar::kAutoLevel), 3);
  }
}

TEST(FullScreen, F11AndAltEnterToggleAndTheStripShowsNearTheTop) {
  MenuGame game("100 key F11\n"
                "200 move 100 10\n300 move 500 10\n400 move 399 29\n"
                "500 toolbar End\n600 key Escape\n"
                "700 keydown Alt\n700 key Return\n700 keyup Alt\n"
                "800 key F11\n");
  const auto& display = game.backend.display;
  game.RunTo(100);
  EXPECT_EQ(display.mode(), DisplayMode::FullScreenBorderless);
  EXPECT_EQ(game.engine->currentDisplay(), DisplayMode::FullScreenBorderless);
  EXPECT_EQ(game.engine->settings.sMode, 2);
  EXPECT_FALSE(display.toolbarOverStage());
  game.RunTo(200);
  EXPECT_TRUE(display.toolbarOverStage());
  game.RunTo(300);
  EXPECT_FALSE(display.toolbarOverStage());
  game.RunTo(400);
  EXPECT_TRUE(display.toolbarOverStage());
  // In full screen the toolbar menu opens under the strip, over the stage.
  game.RunTo(600);
  EXPECT_EQ(game.engine->mouse.popupY, 21);
  // Alt+Enter leaves full screen and is not a Return that ends the wait.
  game.RunTo(700);
  EXPECT_EQ(display.mode(), DisplayMode::Windowed);
  EXPECT_EQ(game.engine->settings.sMode, 0);
  EXPECT_EQ(game.e().clickWait, 1);
  game.RunTo(800);
  EXPECT_EQ(display.mode(), DisplayMode::FullScreenBorderless);
  // The choice is kept for the next start.
  EXPECT_EQ(game.store.ReadInteger("Software\\T", "t", "SMode", -1), 2);
}

TEST(FullScreen, ARefusedSwitchLeavesTheWindowAndTheSetting) {
  MenuGame game("100 key F11\n");
  game.backend.display.RefuseDisplayModes(true);
  game.RunTo(100);
  EXPECT_EQ(game.backend.display.mode(), DisplayMode::Windowed);
  EXPECT_EQ(game.engine->currentDisplay(), DisplayMode::Windowed);
  EXPECT_EQ(game.engine->settings.sMode, 0);
  EXPECT_FALSE(game.e().busy);
}

}  // namespace
}  // namespace kv
