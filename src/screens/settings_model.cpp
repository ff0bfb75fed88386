/*
 * Backs the settings dialog with a model that keeps one clamped position per control and writes
 * every accepted change straight to the settings store. FormShow must run first. With accepting_
 * off, it fills every control from the store (the engine's value as default), the master volume
 * and the auto-read variable, then turns acceptance on. Change, ChangeFont, RestoreWindowColour
 * and TestVoice take effect only after that. Change clamps through Fill, stores the clamped value,
 * copies it to the engine's settings when its row says so, and then drives the sound system or the
 * auto-read variable. The free functions map volumes to knob positions for the simple screen, and
 * the binding methods edit keys and pad buttons and save them at once.
 */
#include "screens/settings_model.h"

#include <algorithm>

#include "core/system_vars.h"
#include "core/variables.h"
#include "data/game_config.h"
#include "data/settings.h"
#include "core/input_names.h"
#include "sound/sound_system.h"

namespace kv {

namespace {

using C = SettingsControl;

constexpr char kTestVoice[] = "SAMPLECV";
constexpr int kDefaultAutoDelay = 3;

// The range of a control that shows no setting.
struct Range {
  int low, high;
};
// Rows of the settings table supply their own limits; a control with no row and no case here gets
// 0..0, so Fill pulls any value it is given to 0.
Range RangeOf(C control) {
  if (const SettingSpec* row = SettingShownBy(control)) return {row->low, row->high};
  switch (control) {
    case C::MasterVolume: return {kMinVolume, kMaxVolume};
    case C::AutoReadSpeed: return {1, 10};
    default: return {0, 0};
  }
}

bool IsVolume(C control) {
  return control == C::BgmVolume || control == C::VoiceVolume || control == C::OtherVolume;
}

}  // namespace

int ClampFontSize(int size) { return std::clamp(size, kMinFontSize, kMaxFontSize); }

void SettingsDialogModel::Fill(SettingsControl control, int value) {
  const Range range = RangeOf(control);
  values_[static_cast<int>(control)] = std::clamp(value, range.low, range.high);
}

void SettingsDialogModel::FormShow(std::vector<std::string> fonts) {
  accepting_ = false;
  bindings_.Load(e_.store);
  // Each control takes its setting's stored value, the engine's being the
  // default, as the control shows it (two-item radio groups and check boxes
  // show any non-zero value as their second item).
  for (const SettingSpec& row : SettingRows()) {
    if (row.control == C::kCount || !row.integer) continue;
    Fill(row.control, row.ToControl(ReadSetting(e_.store, e_.config, row, row.integer(e_.settings))));
  }
  Fill(C::MasterVolume, e_.sound.masterVolume());
  int32_t& autoDelay = e_.vars.S(sysvar::kLastAutoLevel);
  // The reference writes the repair back into the variable, so a bad S027 such as 15 is stored as
  // 3 even when the dialog changes nothing.
  if (autoDelay < 0 || autoDelay > 10) autoDelay = kDefaultAutoDelay;
  // The slider runs opposite to the delay: delay 3 shows 8, delay 10 shows 1, and delay 0 gives
  // 11, which Fill clamps to 10.
  Fill(C::AutoReadSpeed, 11 - autoDelay);
  fontName_ = ReadSetting(e_.store, e_.config, SettingOf(&Settings::fontName), e_.settings.fontName);
  fonts_ = std::move(fonts);
  accepting_ = true;
}

void SettingsDialogModel::Change(SettingsControl control, int value) {
  if (!accepting_ || control == C::kCount) return;
  Fill(control, value);
  // Reads back the clamped value so the store, the engine's copy and the side effects below all
  // see the same number.
  value = Value(control);
  if (const SettingSpec* row = SettingShownBy(control)) {
    WriteSetting(e_.store, e_.config, *row, value);
    if (row->copy == SettingCopy::AtOnce) row->integer(e_.settings) = value;
  }
  switch (control) {
    case C::MasterVolume:
      e_.sound.SetMasterVolume(value);
      e_.sound.ApplyVolumes();
      break;
    case C::BgmOn:
      // Off stops the music; on starts the piece the script last asked for.
      e_.sound.RestartMusic();
      break;
    case C::AutoReadSpeed:
      // The inverse of FormShow's mapping: position 8 stores delay 3 and position 1 stores 10;
      // positions stop at 10, so the slider never writes delay 0.
      e_.vars.S(sysvar::kLastAutoLevel) = 11 - value;
      break;
    default:
      if (IsVolume(control)) e_.sound.ApplyVolumes();
      break;
  }
}

void SettingsDialogModel::ChangeFont(const std::string& sjis) {
  if (!accepting_) return;
  fontName_ = sjis;
  WriteSetting(e_.store, e_.config, &Settings::fontName, sjis);
}

// Goes through Change, so the colour is clamped and written, and nothing happens before FormShow
// has finished.
void SettingsDialogModel::RestoreWindowColour() {
  const GameConfig& c = e_.config;
  Change(C::WindowRed, c.txwColorR);
  Change(C::WindowGreen, c.txwColorG);
  Change(C::WindowBlue, c.txwColorB);
  Change(C::WindowTransparency, c.txwAlpha);
}

void SettingsDialogModel::TestVoice() {
  if (accepting_) e_.sound.PlaySoundByName(kTestVoice);
}

bool HasSimpleSettings(const GameConfig& config) { return !config.cfgGra[0].empty() && !config.cfgGra[1].empty(); }

bool SettingsDialogModel::ShowsSimpleSettingsBox() const { return HasSimpleSettings(e_.config); }

std::string SettingsDialogModel::EffectCategoryCaption(int category) const {
  // Category 0 is captioned "Effects 1".
  return "Effects " + std::to_string(category + 1);
}

int KnobOffset(int volume, int barWidth, int knobWidth) {
  // Worked example: bar 200, knob 20 and volume -1500 give 180 * 1500 / 3000 = 90 pixels from the
  // bar's origin; the lowest volume gives 0 and the highest 180, so the knob stays on the bar.
  return (barWidth - knobWidth) * (std::clamp(volume, kMinVolume, kMaxVolume) + 3000) / 3000;
}

int VolumeFromPointer(int r, int barWidth, int knobWidth) {
  // The pointer is taken as the knob's middle: with bar 200 and knob 20, h is 10 and r = 100 gives
  // 90 * 3000 / 180 - 3000 = -1500, the volume KnobOffset puts at 90; r up to 10 gives the
  // minimum, r from 190 on the maximum.
  const int h = knobWidth / 2;
  if (r <= h) return kMinVolume;
  // A bar no wider than its knob has no room between the ends.
  if (r < barWidth - h && barWidth > knobWidth) return (r - h) * 3000 / (barWidth - knobWidth) - 3000;
  return kMaxVolume;
}

// --- Controls --------------------------------------------------------------------------

std::vector<SettingsFormModel::ControlRow> SettingsDialogModel::ControlRows() const {
  std::vector<ControlRow> rows;
  for (const ActionRow& action : ActionTable()) {
    ControlRow row;
    row.caption = action.caption;
    const ActionKeys& keys = bindings_.Keys(action.action);
    // A key code of 0 is an empty slot and shows as "".
    for (int slot = 0; slot < kKeysPerAction; ++slot) row.keys[slot] = keys[slot] ? KeyName(keys[slot]) : "";
    const auto pad = bindings_.Pad(action.action);
    row.pad = pad ? PadButtonName(*pad) : "";
    rows.push_back(std::move(row));
  }
  return rows;
}

void SettingsDialogModel::RebindKey(int row, int slot, int keyCode) {
  if (row < 0 || row >= static_cast<int>(ActionTable().size())) return;
  // Only keys the engine can name (and so store and show) are taken.
  if (keyCode != 0 && KeyName(keyCode).empty()) return;
  bindings_.BindKey(ActionTable()[row].action, slot, keyCode);
  bindings_.Save(e_.store);
}

void SettingsDialogModel::RebindPad(int row, const std::string& button) {
  if (row < 0 || row >= static_cast<int>(ActionTable().size())) return;
  const auto pad = PadButtonFromName(button);
  // An empty name gives no button and clears the row's pad; an unknown non-empty name is ignored.
  if (!pad && !button.empty()) return;
  bindings_.BindPad(ActionTable()[row].action, pad);
  bindings_.Save(e_.store);
}

void SettingsDialogModel::RestoreDefaultControls() {
  // The defaults are saved at once, like every single rebinding.
  bindings_.RestoreDefaults();
  bindings_.Save(e_.store);
}

}  // namespace kv
