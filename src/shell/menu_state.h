#pragma once
// Which toolbar buttons and menu items the player may use. The toolbar strip
// above the stage has "End", "Settings", "Save" and "Load"; "End" opens the
// toolbar menu ("Return to title", "End game" and, during a scene replay,
// "Scene skip" and "End scene replay"); a right click opens the game menu.
// Their enabled states follow the menu lock S000, the in-game functions
// switch S028, a running save or load screen, a background animation, a
// scene replay and whoever owns the window. UpdateMenuState is a pure
// function of those, so every rule can be checked in a table.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kv {

enum class MenuItem {
  // The toolbar strip: the panel as a whole, then its buttons.
  ToolbarPanel,
  EndButton,
  SettingsButton,
  SaveButton,
  LoadButton,
  // The toolbar menu.
  ToolbarReturnToTitle,
  EndGame,
  SceneSkip,       // shown only while a playlist is replayed with scenes to come
  EndSceneReplay,  // shown only while a scene is replayed
  // The game menu.
  Autoplay,
  Skip,
  Log,
  HideTextbox,
  PlayLastVoice,
  Quickload,
  Quicksave,
  LoadItem,
  SaveItem,
  SettingsItem,
  ReturnToTitle,
  End,
  kCount
};
inline constexpr size_t kMenuItemCount = static_cast<size_t>(MenuItem::kCount);

// What the enabled states depend on.
struct MenuInputs {
  // Someone owns the window who takes every press: an animation, a picture
  // scroll, the backlog, the hidden message window, the page history, the
  // panic screen, a prompt on the stage, a notice or a staff roll.
  bool suspended = false;
  int32_t menuLock = 0;          // S000: 0 all, 1 loading only, 2 and more neither
  bool functionsOn = true;       // S028: saving is allowed at this point of the script
  bool saveScreenOpen = false;   // the save or load screen runs
  bool bgAnimRunning = false;
  bool replaySaveLoad = true;    // false while a scene is replayed: no saving or loading
  bool sceneSkipShown = false;
  bool endReplayShown = false;
};

struct MenuState {
  std::array<bool, kMenuItemCount> enabled{};
  bool operator[](MenuItem item) const { return enabled[static_cast<size_t>(item)]; }
  bool& operator[](MenuItem item) { return enabled[static_cast<size_t>(item)]; }
  bool operator==(const MenuState&) const = default;
};

MenuState UpdateMenuState(const MenuInputs& in);

// The items' own texts ("Hide Textbox", "Play last voice", ...).
std::string_view MenuCaption(MenuItem item);
// The item a text names. "Return to title" names the game menu's item; the
// toolbar's buttons are not items of a menu.
std::optional<MenuItem> MenuItemNamed(std::string_view caption);

// The menus in the order they show; nullopt is a separator line.
const std::vector<std::optional<MenuItem>>& GameMenuLayout();
const std::vector<std::optional<MenuItem>>& ToolbarMenuLayout();
// The toolbar's buttons, left to right.
inline constexpr std::array<MenuItem, 4> kToolbarButtons{MenuItem::EndButton, MenuItem::SettingsButton,
                                                         MenuItem::SaveButton, MenuItem::LoadButton};

}  // namespace kv
