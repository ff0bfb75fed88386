// The toolbar strip, the two pop-up menus and the display mode: which of
// their buttons and items are enabled, what each does, the settings entry
// they share with the "C" key, and full screen on and off.

#include <string>
#include <vector>

#include "core/system_vars.h"
#include "core/popup_menu.h"
#include "shell/engine.h"

namespace kv {

namespace {
using namespace sysvar;
using enum MenuItem;
constexpr int kPopupOffsetX = 16;  // the game menu opens this far right of the pointer
// The toolbar menu opens under the "End" button: at the stage's top in a
// window (the strip lies above the stage), just under the strip in full
// screen (where the strip lies over the stage).
constexpr int kToolbarMenuX = 4, kToolbarMenuFullScreenY = 21;
// In full screen the strip shows while the pointer is in this corner band.
constexpr int kStripRevealWidth = 400, kStripRevealHeight = 30;
}  // namespace

MenuInputs Engine::CurrentMenuInputs() const {
  MenuInputs in;
  const int32_t mode = state.engineMode;
  in.suspended = state.menu.disabled > 0 || state.backlogOpen || mode == ModeWindowHidden ||
                 mode == ModeStaffRoll || mode == ModePictureScroll || mode == ModeHistoryView;
  in.menuLock = vars.S(kMenuLock);
  in.functionsOn = vars.S(kFunctionsOn) != 0;
  in.saveScreenOpen = state.saveScreenState != 0;
  in.bgAnimRunning = animations.BgAnimRunning();
  in.replaySaveLoad = state.menu.saveLoadEnabled;
  in.sceneSkipShown = state.menu.sceneSkipShown;
  in.endReplayShown = state.menu.endReplayShown;
  return in;
}

void Engine::UpdateMenuState() {
  const MenuState now = kv::UpdateMenuState(CurrentMenuInputs());
  if (now == menuState_ && toolbarShown_) return;
  menuState_ = now;
  toolbarShown_ = true;
  std::vector<ToolbarButton> buttons;
  for (MenuItem b : kToolbarButtons) buttons.push_back({std::string(MenuCaption(b)), now[b]});
  platform.display.SetToolbar(buttons, now[ToolbarPanel]);
}

// --- Actions ---------------------------------------------------------------------

void Engine::OpenSaveScreen(bool save) {
  sound.PlaySystemSound(save ? "SSE05" : "SSE06");
  if (save) {
    saves.OpenSaveScreen();
  } else {
    saves.OpenLoadScreen();
  }
}

// The settings screens run the whole sequence themselves (the sound, `busy`
// and `scriptRunning`, ApplySettings when they close): the simple screen
// stays up on the stage after this returns.
void Engine::OpenSettings() { screens.OpenSettings(); }

bool Engine::MenuCommand(MenuItem item) {
  if (state.closed) return false;
  UpdateMenuState();
  // A press that arrives while a drawing operation runs (it pumps the
  // window's events) waits for nothing: it is dropped, as the keys are.
  if (!menuState_[item] || state.busy || state.interruptible) return false;
  mouse.popupOpen = false;
  switch (item) {
    case Autoplay: router_.StartAuto(); break;
    case Skip: router_.StartSkip(); break;
    case Log: backlogScreen.Open(); break;
    case HideTextbox: windowHiddenScreen.Open(); break;
    case PlayLastVoice: sound.ReplayLastVoice(); break;
    case Quicksave: saves.QuickSave(); break;
    case LoadItem: OpenSaveScreen(false); break;
    case SaveItem: OpenSaveScreen(true); break;
    case SettingsItem: OpenSettings(); break;
    case End:
    case EndGame: Close(); break;
    // The prompts and the replay's items belong to the system screens.
    case Quickload:
    case ReturnToTitle:
    case ToolbarReturnToTitle:
    case SceneSkip:
    case EndSceneReplay:
      return screens.MenuCommand(MenuCaption(item));
    default: return false;
  }
  return true;
}

void Engine::ToolbarPress(MenuItem button) {
  if (state.closed) return;
  UpdateMenuState();
  if (!menuState_[ToolbarPanel] || !menuState_[button] || state.busy || state.interruptible) return;
  switch (button) {
    case EndButton:
      router_.StopSkipAndAuto();
      RunPopupMenu(ToolbarMenuLayout(), kToolbarMenuX,
                   currentDisplay_ == DisplayMode::Windowed ? 0 : kToolbarMenuFullScreenY);
      break;
    case SettingsButton:
      router_.StopSkipAndAuto();
      OpenSettings();
      break;
    case SaveButton: OpenSaveScreen(true); break;
    case LoadButton: OpenSaveScreen(false); break;
    default: break;
  }
}

void Engine::OpenGameMenu() {
  RunPopupMenu(GameMenuLayout(), mouse.lastMouseX + kPopupOffsetX, mouse.lastMouseY);
}

void Engine::RunPopupMenu(const std::vector<std::optional<MenuItem>>& layout, int x, int y) {
  UpdateMenuState();
  std::vector<PopupMenuEntry> entries;
  std::vector<std::optional<MenuItem>> items;
  for (const std::optional<MenuItem>& item : layout) {
    // The replay's two items are there only while a replay offers them.
    if (item && (*item == SceneSkip || *item == EndSceneReplay) && !menuState_[*item]) continue;
    entries.push_back(item ? PopupMenuEntry{std::string(MenuCaption(*item)), menuState_[*item], false}
                           : PopupMenuEntry{{}, false, true});
    items.push_back(item);
  }
  PopupMenu menu(std::move(entries), x, y);
  mouse.popupOpen = true;
  mouse.popupX = x;
  mouse.popupY = y;
  platform.dialogs.RunForm(menu);
  mouse.popupOpen = false;
  if (menu.chosen >= 0 && items[static_cast<size_t>(menu.chosen)]) MenuCommand(*items[static_cast<size_t>(menu.chosen)]);
}

// --- Display mode ------------------------------------------------------------------

void Engine::ToggleFullScreen() {
  if (switchingDisplay_ || state.closed) return;
  switchingDisplay_ = true;
  const DisplayMode wanted = currentDisplay_ != DisplayMode::Windowed ? DisplayMode::Windowed
                             : settings.sMode == 1                   ? DisplayMode::FullScreenExclusive
                                                                     : DisplayMode::FullScreenBorderless;
  SwitchDisplay(wanted);
  if (currentDisplay_ == wanted) {
    // The player's choice holds for the next start too.
    settings.sMode = static_cast<int32_t>(wanted);
    WriteSetting(platform.settings, config, &Settings::sMode, settings.sMode);
  }
  switchingDisplay_ = false;
}

void Engine::RevealToolbar(int x, int y) {
  const bool shown = currentDisplay_ != DisplayMode::Windowed && x < kStripRevealWidth && y < kStripRevealHeight;
  if (shown == toolbarOverStage_) return;
  toolbarOverStage_ = shown;
  platform.display.ShowToolbarOverStage(shown);
}

// --- Events from the window ----------------------------------------------------------

void Engine::OnMenuCommand(const std::string& item) {
  if (const std::optional<MenuItem> named = MenuItemNamed(item)) MenuCommand(*named);
}

void Engine::OnToolbarButton(int index) {
  if (index >= 0 && index < static_cast<int>(kToolbarButtons.size())) ToolbarPress(kToolbarButtons[index]);
}

}  // namespace kv
