#include <gtest/gtest.h>

#include <string>

#include "shell/menu_state.h"

namespace kv {
namespace {

using enum MenuItem;

// Every item's enabled state, written as one letter per item in this order
// (1 enabled, . disabled):
//   toolbar:      panel End Settings Save Load
//   toolbar menu: ReturnToTitle EndGame SceneSkip EndSceneReplay
//   game menu:    Autoplay Skip Log HideTextbox PlayLastVoice Quickload Quicksave Load Save Settings
//                 ReturnToTitle End
std::string Pattern(const MenuState& m) {
  std::string s;
  for (size_t i = 0; i < kMenuItemCount; ++i) {
    s += m.enabled[i] ? '1' : '.';
    if (i == 4 || i == 8) s += ' ';
  }
  return s;
}

TEST(MenuState, EveryRuleInOneTable) {
  struct Case {
    const char* name;
    MenuInputs in;
    const char* expected;
  } cases[] = {
      // suspended, S000, S028, save screen, bg anim, replay save/load, scene skip, end replay
      {"normal play", {false, 0, true, false, false, true, false, false}, "11111 11.. 111111111111"},
      {"S000 1: loading only", {false, 1, true, false, false, true, false, false}, "111.1 11.. 111111.1.111"},
      {"S000 2: neither", {false, 2, true, false, false, true, false, false}, "111.. 11.. 11111....111"},
      {"S000 3: neither", {false, 3, true, false, false, true, false, false}, "111.. 11.. 11111....111"},
      {"S028 0: no saving", {false, 0, false, false, false, true, false, false}, "111.1 11.. 111111.1.111"},
      {"S028 0 with S000 2", {false, 2, false, false, false, true, false, false}, "111.. 11.. 11111....111"},
      {"save screen", {false, 0, true, true, false, true, false, false}, "11... 11.. .11111111111"},
      {"background animation", {false, 0, true, false, true, true, false, false}, "11... 11.. .1.11.....11"},
      {"scene replayed from the menu", {false, 0, true, false, false, false, false, true},
       "11111 11.1 11111....111"},
      {"playlist with scenes to come", {false, 0, true, false, false, false, true, true},
       "11111 1111 11111....111"},
      {"suspended (backlog, prompt, hidden window...)", {true, 0, true, false, false, true, true, true},
       "..... .... ............"},
      {"suspended with everything else locked", {true, 3, false, true, true, false, false, false},
       "..... .... ............"},
  };
  for (const auto& c : cases) EXPECT_EQ(Pattern(UpdateMenuState(c.in)), c.expected) << c.name;
}

TEST(MenuState, ItemsByTheirTextsAndTheMenusLayouts) {
  EXPECT_EQ(MenuItemNamed("Hide Textbox"), HideTextbox);
  EXPECT_EQ(MenuItemNamed("Return to title"), ReturnToTitle);
  EXPECT_EQ(MenuItemNamed("End game"), EndGame);
  EXPECT_EQ(MenuItemNamed("End"), End);
  EXPECT_EQ(MenuItemNamed("Load"), LoadItem);
  EXPECT_EQ(MenuItemNamed("End scene replay"), EndSceneReplay);
  EXPECT_FALSE(MenuItemNamed("Nothing"));
  // Separators after "Play last voice", "Save" and "Settings".
  std::string layout;
  for (const auto& item : GameMenuLayout()) layout += item ? std::string(MenuCaption(*item)) + "," : "|,";
  EXPECT_EQ(layout,
            "Autoplay,Skip,Log,Hide Textbox,Play last voice,|,Quickload,Quicksave,Load,Save,|,Settings,|,"
            "Return to title,End,");
}

}  // namespace
}  // namespace kv
