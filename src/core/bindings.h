#pragma once
// The player's controls: which keys and which pad button stand for each of
// the engine's actions. One table (kActionTable) lists every action with its
// name in the settings file, its caption in the settings dialog and its
// default keys and pad button; the input routing looks every key and button
// up here. Adding an action is one row in that table (bindings.cpp) and one
// case where the routing carries it out (shell/input_router.cpp).
//
// The bindings live in the settings store, key "kvengine", section
// [Controls]: "Next=Return Z" (up to two keys, by name, blank for none) and
// "Next.Pad=A". Missing or unreadable entries keep their defaults.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/input.h"

namespace kv {

class SettingsStore;

enum class Action {
  Next,            // a left click: the rest of the page, the next page
  RightClick,      // a right click: the game's right-click action
  Skip,            // skip while held
  AutoSwitch,      // auto mode on or off (Shift; swapped with Ctrl by CS_SWAP)
  Auto,            // auto mode on or off (Space)
  HideWindow,
  ReplayVoice,
  QuickSave,
  Backlog,
  History,         // the page history, one page back
  HistoryForward,  // one page forward in the page history
  ReturnToPage,    // in the page history: back to the page shown (with rollback)
  Settings,
  LoadScreen,
  SaveScreen,
  GameMenu,        // the right-click menu at the pointer
  Leave,           // closes the pop-up menu or the screen on top
  FullScreen,
  SelfVoicing,     // the text read aloud, on or off
  QuickButton1, QuickButton2, QuickButton3, QuickButton4, QuickButton5,
  QuickButton6, QuickButton7, QuickButton8, QuickButton9, QuickButton10, QuickButton12,
  kCount
};

inline constexpr int kKeysPerAction = 2;
using ActionKeys = std::array<int, kKeysPerAction>;  // 0: none

struct ActionRow {
  Action action;
  const char* name;      // in the settings file
  const char* caption;   // in the settings dialog
  // Acts on the character its key types (after the screen on top had the
  // character), as the games' key-press handlers did; otherwise on the
  // key-down. A key that types no character acts on its key-down either way.
  bool typed;
  ActionKeys keys;
  std::optional<PadButton> pad;
};

// Every action, in the order the settings dialog lists them.
const std::vector<ActionRow>& ActionTable();
const ActionRow& RowOf(Action action);

class Bindings {
 public:
  Bindings() { RestoreDefaults(); }

  void RestoreDefaults();
  std::optional<Action> ForKey(int keyCode) const;
  std::optional<Action> ForPad(PadButton button) const;
  const ActionKeys& Keys(Action action) const { return keys_[Index(action)]; }
  std::optional<PadButton> Pad(Action action) const { return pads_[Index(action)]; }

  // A key or button belongs to one action at a time: binding it takes it
  // from any other. A code of 0 (or nullopt) clears the place.
  void BindKey(Action action, int slot, int keyCode);
  void BindPad(Action action, std::optional<PadButton> button);

  void Load(SettingsStore& store);
  void Save(SettingsStore& store) const;

  // "Return, Z", "" for none.
  std::string KeysText(Action action) const;

 private:
  static size_t Index(Action action) { return static_cast<size_t>(action); }
  std::array<ActionKeys, static_cast<size_t>(Action::kCount)> keys_{};
  std::array<std::optional<PadButton>, static_cast<size_t>(Action::kCount)> pads_{};
};

}  // namespace kv
