#include "shell/menu_state.h"

namespace kv {

namespace {
using enum MenuItem;

constexpr std::array<std::string_view, kMenuItemCount> kCaptions{
    "",        "End",        "Settings",      "Save",         "Load",          "Return to title",
    "End game", "Scene skip", "End scene replay", "Autoplay",   "Skip",          "Log",
    "Hide Textbox", "Play last voice", "Quickload", "Quicksave", "Load",          "Save",
    "Settings", "Return to title", "End"};
}  // namespace

MenuState UpdateMenuState(const MenuInputs& in) {
  MenuState m;
  // The two replay items are shown only while a replay offers them; shown,
  // they follow the rest of the toolbar.
  if (in.suspended) {
    // Whoever owns the window takes every press: nothing of the toolbar or
    // the menus may act behind its back.
    return m;
  }
  for (MenuItem item : {ToolbarPanel, EndButton, SettingsButton, SettingsItem, Log, ToolbarReturnToTitle, EndGame,
                        Skip, HideTextbox, PlayLastVoice, ReturnToTitle, End, Autoplay})
    m[item] = true;
  m[SceneSkip] = in.sceneSkipShown;
  m[EndSceneReplay] = in.endReplayShown;

  // The menu lock: 0 saving and loading, 1 loading only, above that neither.
  const bool save = in.menuLock <= 0, load = in.menuLock <= 1;
  m[SaveButton] = m[Quicksave] = m[SaveItem] = save;
  m[LoadButton] = m[Quickload] = m[LoadItem] = load;

  if (in.saveScreenOpen) m[SettingsButton] = m[SaveButton] = m[LoadButton] = m[Autoplay] = false;
  if (!in.functionsOn) m[SaveButton] = m[Quicksave] = m[SaveItem] = false;
  if (in.bgAnimRunning) {
    for (MenuItem item : {SettingsButton, SaveButton, LoadButton, Autoplay, Log, Quickload, Quicksave, LoadItem,
                          SaveItem, SettingsItem})
      m[item] = false;
  }
  // A replayed scene is not a game to save, nor one to leave by loading.
  if (!in.replaySaveLoad) m[Quickload] = m[Quicksave] = m[LoadItem] = m[SaveItem] = false;
  return m;
}

std::string_view MenuCaption(MenuItem item) { return kCaptions[static_cast<size_t>(item)]; }

std::optional<MenuItem> MenuItemNamed(std::string_view caption) {
  for (const auto& layout : {GameMenuLayout(), ToolbarMenuLayout()})
    for (const auto& item : layout)
      if (item && MenuCaption(*item) == caption) return *item;
  return std::nullopt;
}

const std::vector<std::optional<MenuItem>>& GameMenuLayout() {
  static const std::vector<std::optional<MenuItem>> layout{
      Autoplay, Skip, Log, HideTextbox, PlayLastVoice, std::nullopt, Quickload, Quicksave, LoadItem, SaveItem,
      std::nullopt, SettingsItem, std::nullopt, ReturnToTitle, End};
  return layout;
}

const std::vector<std::optional<MenuItem>>& ToolbarMenuLayout() {
  static const std::vector<std::optional<MenuItem>> layout{ToolbarReturnToTitle, EndGame, SceneSkip,
                                                           EndSceneReplay};
  return layout;
}

}  // namespace kv
