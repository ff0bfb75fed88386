#pragma once
// The player's persistent settings: one section per game (named by the
// configuration's "GAME_ID") under the key path of "MAKER_REG". Read once at
// start-up; each writer stores one value at the moment the player changes it.
//
// Every setting is one row of the settings table (SettingRows): its name in
// the store, where the engine keeps it, its default and the settings dialog's
// control that shows it. Readers and writers name a setting by the Settings
// member that holds it, never by its stored name.

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace kv {

class SettingsStore;
struct GameConfig;

struct Settings {
  std::string cdDir = "NULL";
  int32_t left = -1, top = -1;  // -1: centred (never written back)
  int32_t bgmEna = 1, seEna = 1;
  int32_t delay = 0, gMode = 0, sMode = 0;
  int32_t clear = 0, seen = 1, breakOnSelect = 1, memorySaveMode = 0;
  std::string fontName;
  int32_t directSoundGlobal = 0, animQuality = 0;
  int32_t rcMode = 0, wheelMode = 0, csSwap = 0, efxCut = 1, configMode = 0;
  int32_t datePanel = 1, txwStyle = 1, cvThrough = 0;
  int32_t cv1 = 1, cv2 = 1;
  std::array<int32_t, 5> se{1, 1, 1, 1, 1};
  std::array<int32_t, 5> seLevel{};
  std::array<int32_t, 4> vol{};
  int32_t fontAA = 0, fontSize = 19, fontBold = 0;
  std::string playerName, playerName2;
  int32_t lastSaveSlot = 0;
  std::array<int32_t, 10> gv{};
  int32_t txbgR = 0, txbgG = 0, txbgB = 0, txbgA = 0, txbgA2 = 0;
  // The engine's own: the text read aloud, and the skip and auto badge.
  int32_t selfVoicing = 0, modeBadge = 1;
  // Skip runs as fast as the machine allows; earlier pages can be returned to.
  int32_t fastSkip = 0, rollback = 0;

  bool operator==(const Settings&) const = default;
};

// The settings dialog's controls. Most show one setting (their row in the
// table says which); the master volume and the auto read speed are not
// settings and are handled by the dialog's model itself.
enum class SettingsControl {
  // "System settings"
  ScreenMode,       // radio: "Window", "Full screen"
  GraphicMode,      // radio: "Normal", "Fast"
  TextSpeed,        // radio: "Normal", "Fast"
  RightClick,       // radio: five items
  MouseWheel,       // radio: "Rewind scene", "Log"
  CtrlShift,        // radio: two items
  StopUnread,       // check boxes ...
  StopChoices,
  LimitMemory,
  LimitEffects,
  NoSimpleSettings,
  FastSkip,
  Rollback,
  // "Sound settings"
  MasterVolume,     // sliders, -3000..0
  BgmVolume,
  VoiceVolume,
  OtherVolume,
  VoicesOn,         // check boxes ...
  MaleVoices,
  BgmOn,
  SfxOn,
  VoiceThrough,
  EffectCategory0,  // .. EffectCategory4
  EffectCategory1,
  EffectCategory2,
  EffectCategory3,
  EffectCategory4,
  // "Text settings" (the face name is a text of its own)
  Bold,
  FontSmoothing,    // radio: antialiased (0), not antialiased (1)
  FontSize,         // 18..24
  WindowRed,        // sliders, 0..255 as stored (the slider runs -255..0)
  WindowGreen,
  WindowBlue,
  WindowTransparency,
  AutoReadSpeed,    // slider 1..10
  // The engine's own, on "System settings"
  SelfVoicing,      // check boxes ...
  ModeBadge,
  kCount
};

inline constexpr int kMinFontSize = 18, kMaxFontSize = 24;
inline constexpr int kMinVolume = -3000, kMaxVolume = 0;

// When a change made in the settings dialog reaches the engine's copy.
enum class SettingCopy : uint8_t {
  AtOnce,   // with the change
  OnClose,  // when the dialog closes (Engine::ApplySettings re-reads it)
};

// How a control's position stands for the stored value.
enum class SettingShown : uint8_t {
  Clamped,  // the value pulled into the control's range
  OnOff,    // any non-zero value is the second item (a screen mode of 2 is "Full screen")
};

// One setting. Integer rows have `integer`, text rows `text`; an array
// element is a row of its own.
struct SettingSpec {
  using IntegerField = int32_t& (*)(Settings&);
  using TextField = std::string& (*)(Settings&);
  // What a default may depend on: the game's configuration and the desktop.
  using IntegerDefault = int32_t (*)(const GameConfig& config, int desktopWidth);
  using TextDefault = std::string (*)(const GameConfig& config);

  const char* name;  // the value's name in the store, exactly as written
  IntegerField integer = nullptr;
  TextField text = nullptr;
  // The default: the member's initial value in Settings, unless the row has
  // a default function (integer rows `defaultFrom`, text rows `textDefaultFrom`).
  IntegerDefault defaultFrom = nullptr;
  TextDefault textDefaultFrom = nullptr;
  // The dialog's control (kCount: none), its range and how it shows the value.
  SettingsControl control = SettingsControl::kCount;
  int32_t low = 0, high = 0;
  SettingShown shown = SettingShown::Clamped;
  SettingCopy copy = SettingCopy::AtOnce;

  // The control's position for a stored value.
  int32_t ToControl(int32_t stored) const;

  // The table is written with these: a row, then the control showing it.
  constexpr SettingSpec Shows(SettingsControl c, int32_t from, int32_t to, SettingCopy when) const {
    SettingSpec row = *this;
    row.control = c;
    row.low = from;
    row.high = to;
    row.copy = when;
    return row;
  }
  constexpr SettingSpec ShowsOnOff(SettingsControl c, SettingCopy when) const {
    SettingSpec row = Shows(c, 0, 1, when);
    row.shown = SettingShown::OnOff;
    return row;
  }
};

// The table, in the order ReadSettings reads it.
std::span<const SettingSpec> SettingRows();

// The row of a setting, by the member that holds it (an element of an array
// member by its index). Every member has one.
namespace settings_detail {
// A Settings the rows are looked up in, by the address of their field.
Settings& Probe();
const SettingSpec& RowAt(const void* field);
}  // namespace settings_detail
inline const SettingSpec& SettingOf(int32_t Settings::*member) {
  return settings_detail::RowAt(&(settings_detail::Probe().*member));
}
inline const SettingSpec& SettingOf(std::string Settings::*member) {
  return settings_detail::RowAt(&(settings_detail::Probe().*member));
}
template <size_t N>
const SettingSpec& SettingOf(std::array<int32_t, N> Settings::*member, size_t index) {
  return settings_detail::RowAt(&(settings_detail::Probe().*member).at(index));
}
// The row a dialog control shows (nullptr: none).
const SettingSpec* SettingShownBy(SettingsControl control);

// Where a game's settings live in the store.
struct SettingsLocation {
  std::string key;      // "MAKER_REG"
  std::string section;  // "GAME_ID"
};
SettingsLocation LocationOf(const GameConfig& config);

// The start-up read, row by row. `desktopWidth` decides the default screen
// mode: a desktop at most 600 pixels wide starts borderless full screen (2),
// others windowed. Values are taken as stored: only the dialog pulls them into
// its controls' ranges.
Settings ReadSettings(SettingsStore& store, const GameConfig& config, int desktopWidth);

// One stored value, or `fallback` when none is stored or it is malformed.
int32_t ReadSetting(SettingsStore& store, const GameConfig& config, const SettingSpec& row, int32_t fallback);
std::string ReadSetting(SettingsStore& store, const GameConfig& config, const SettingSpec& row,
                        const std::string& fallback);

// S006: whether either player name differs from the game's default.
bool NamesChanged(const Settings& settings, const GameConfig& config);

void WriteSetting(SettingsStore& store, const GameConfig& config, const SettingSpec& row, int32_t value);
void WriteSetting(SettingsStore& store, const GameConfig& config, const SettingSpec& row, const std::string& value);
inline void WriteSetting(SettingsStore& store, const GameConfig& config, int32_t Settings::*member, int32_t value) {
  WriteSetting(store, config, SettingOf(member), value);
}
inline void WriteSetting(SettingsStore& store, const GameConfig& config, std::string Settings::*member,
                         const std::string& value) {
  WriteSetting(store, config, SettingOf(member), value);
}

// The play-through counter outside the game's section ("Clear" in section
// "vrel" of the fixed key "Software\\Quorvend"): adds one, returns the new value.
int32_t IncrementClearCounter(SettingsStore& store);

}  // namespace kv
