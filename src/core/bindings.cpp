/*
 * Holds the default controls and the player's key and pad bindings, and stores them in the
 * settings store's "Controls" section. For each action, kActionTable gives a settings name, a
 * description, a flag, up to kKeysPerAction default keys and an optional pad button.
 * RestoreDefaults copies that table into keys_ and pads_. BindKey and BindPad first take a key or
 * button away from every action, so bindings they make are never shared. ForKey and ForPad return
 * the first action, in index order, that holds a code.
 */
#include "core/bindings.h"

#include <sstream>

#include "core/input_names.h"
#include "platform/settings_store.h"

namespace kv {

namespace {

constexpr const char* kStoreKey = "kvengine";
constexpr const char* kSection = "Controls";

using A = Action;
using P = PadButton;

// The defaults are the controls the README's table lists; the pad's are the
// layout every console player expects.
const std::vector<ActionRow> kActionTable = {
    {A::Next, "Next", "Next (a left click)", true, {key::Return, 'Z'}, P::A},
    {A::RightClick, "RightClick", "Right-click action", true, {'X', key::Tab}, P::B},
    {A::Skip, "Skip", "Skip while held", false, {key::Ctrl, 0}, P::LeftTrigger},
    {A::AutoSwitch, "AutoSwitch", "Auto mode (Shift)", false, {key::Shift, 0}, P::RightTrigger},
    {A::Auto, "Auto", "Auto mode", true, {key::Space, 0}, std::nullopt},
    {A::HideWindow, "HideWindow", "Hide the window", true, {'W', 0}, P::X},
    {A::ReplayVoice, "ReplayVoice", "Play the last voice again", true, {'V', 0}, std::nullopt},
    {A::QuickSave, "QuickSave", "Quick save", true, {'Q', 0}, std::nullopt},
    {A::Backlog, "Backlog", "Backlog", true, {key::Backspace, 0}, P::Y},
    {A::History, "History", "Page history (back)", false, {key::Left, 0}, P::LeftShoulder},
    {A::HistoryForward, "HistoryForward", "Page history (forward)", false, {key::Right, 0}, P::RightShoulder},
    {A::ReturnToPage, "ReturnToPage", "Page history: return to this page", false, {'R', 0}, std::nullopt},
    {A::Settings, "Settings", "Settings", true, {'C', 0}, std::nullopt},
    {A::LoadScreen, "Load", "Load screen", true, {'L', 0}, std::nullopt},
    {A::SaveScreen, "Save", "Save screen", true, {'S', 0}, std::nullopt},
    {A::GameMenu, "Menu", "Right-click menu", false, {0, 0}, P::Start},
    {A::Leave, "Leave", "Close / leave", true, {key::Escape, 0}, P::Back},
    {A::FullScreen, "FullScreen", "Full screen", false, {key::F11, 0}, std::nullopt},
    {A::SelfVoicing, "SelfVoicing", "Read the text aloud", true, {'T', 0}, std::nullopt},
    {A::QuickButton1, "F1", "Quick button: settings", false, {key::F1, 0}, std::nullopt},
    {A::QuickButton2, "F2", "Quick button: load", false, {key::F1 + 1, 0}, std::nullopt},
    {A::QuickButton3, "F3", "Quick button: save", false, {key::F1 + 2, 0}, std::nullopt},
    {A::QuickButton4, "F4", "Quick button: backlog", false, {key::F1 + 3, 0}, std::nullopt},
    {A::QuickButton5, "F5", "Quick button: skip", false, {key::F1 + 4, 0}, std::nullopt},
    {A::QuickButton6, "F6", "Quick button: auto slower", false, {key::F1 + 5, 0}, std::nullopt},
    {A::QuickButton7, "F7", "Quick button: auto mode", false, {key::F1 + 6, 0}, std::nullopt},
    {A::QuickButton8, "F8", "Quick button: auto faster", false, {key::F1 + 7, 0}, std::nullopt},
    {A::QuickButton9, "F9", "Quick button: quick load", false, {key::F1 + 8, 0}, std::nullopt},
    {A::QuickButton10, "F10", "Quick button: hide the window", false, {key::F1 + 9, 0}, std::nullopt},
    {A::QuickButton12, "F12", "Quick button: quick save", false, {key::F12, 0}, std::nullopt},
};

}  // namespace

const std::vector<ActionRow>& ActionTable() { return kActionTable; }

const ActionRow& RowOf(Action action) {
  for (const ActionRow& row : kActionTable)
    if (row.action == action) return row;
  // An action that is missing from the table gets the first row rather than no row.
  return kActionTable.front();
}

void Bindings::RestoreDefaults() {
  // Clearing first leaves any action the table lacks with empty key slots (0) and no pad.
  keys_ = {};
  pads_ = {};
  for (const ActionRow& row : kActionTable) {
    keys_[Index(row.action)] = row.keys;
    pads_[Index(row.action)] = row.pad;
  }
}

std::optional<Action> Bindings::ForKey(int keyCode) const {
  // 0 marks an empty slot, so it never names an action.
  if (keyCode == 0) return std::nullopt;
  for (size_t i = 0; i < keys_.size(); ++i)
    for (int k : keys_[i])
      if (k == keyCode) return static_cast<Action>(i);
  return std::nullopt;
}

std::optional<Action> Bindings::ForPad(PadButton button) const {
  for (size_t i = 0; i < pads_.size(); ++i)
    if (pads_[i] == button) return static_cast<Action>(i);
  return std::nullopt;
}

void Bindings::BindKey(Action action, int slot, int keyCode) {
  if (slot < 0 || slot >= kKeysPerAction) return;
  // Removing the key from every slot first, this action's included, keeps each key on at most one
  // slot. Binding 0 only clears the given slot.
  if (keyCode != 0)
    for (ActionKeys& keys : keys_)
      for (int& k : keys)
        if (k == keyCode) k = 0;
  keys_[Index(action)][slot] = keyCode;
}

void Bindings::BindPad(Action action, std::optional<PadButton> button) {
  // The button leaves whichever action held it. Passing nullopt simply unbinds this action.
  if (button)
    for (auto& pad : pads_)
      if (pad == button) pad.reset();
  pads_[Index(action)] = button;
}

// Lists the bound key names, comma-separated, for display, skipping empty slots.
std::string Bindings::KeysText(Action action) const {
  std::string text;
  for (int k : Keys(action)) {
    if (k == 0) continue;
    if (!text.empty()) text += ", ";
    text += KeyName(k);
  }
  return text;
}

// Entries are read in table order, each binding taking its keys from the
// actions before it, so a file that gives one key to two actions leaves it
// with the later one and never with both.
void Bindings::Load(SettingsStore& store) {
  RestoreDefaults();
  for (const ActionRow& row : kActionTable) {
    if (auto text = store.Read(kStoreKey, kSection, row.name)) {
      std::istringstream words(*text);
      std::string word;
      ActionKeys keys{};
      int n = 0;
      bool valid = true;
      // Each word must be a known key name, and there may be at most kKeysPerAction words. Any bad
      // word discards the whole entry, leaving the action's current keys.
      while (words >> word) {
        auto code = KeyCodeFromName(word);
        if (!code || n == kKeysPerAction) {
          valid = false;
          break;
        }
        keys[n++] = *code;
      }
      // Every slot is rebound, so an entry with fewer names clears the remaining slots. For
      // example, "Z" alone gives slots Z and 0, and an empty entry clears all slots.
      if (valid)
        for (int slot = 0; slot < kKeysPerAction; ++slot) BindKey(row.action, slot, keys[slot]);
    }
    if (auto text = store.Read(kStoreKey, kSection, std::string(row.name) + ".Pad")) {
      // Blanks around the name are trimmed. An empty value unbinds the pad, and an unknown name
      // keeps the current button.
      std::string name = *text;
      while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
      while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.erase(0, 1);
      if (name.empty()) {
        BindPad(row.action, std::nullopt);
      } else if (auto button = PadButtonFromName(name)) {
        BindPad(row.action, button);
      }
    }
  }
}

void Bindings::Save(SettingsStore& store) const {
  for (const ActionRow& row : kActionTable) {
    std::string keys;
    for (int k : Keys(row.action)) {
      if (k == 0) continue;
      if (!keys.empty()) keys += ' ';
      keys += KeyName(k);
    }
    store.Write(kStoreKey, kSection, row.name, keys);
    const auto pad = Pad(row.action);
    // Keys are joined by single spaces, which is the form Load splits on. An unbound pad is
    // written as an empty value, which Load reads back as unbound.
    store.Write(kStoreKey, kSection, std::string(row.name) + ".Pad", pad ? PadButtonName(*pad) : "");
  }
}

}  // namespace kv
