/*
 * Describes every stored setting as one row of a table. A row names the stored key and the
 * Settings member it fills, may take a default from the game configuration or the desktop width,
 * and, for rows the settings dialog shows, gives the control, its range and when a change applies.
 * Reading walks the rows in table order and asks the SettingsStore for each one under the game's
 * makerReg key and gameId section. A missing value falls back to the computed default or to the
 * member's initial value. Writing goes through the same location row by row. RowAt finds a
 * member's row by address inside one static probe Settings, and the clear counter uses a fixed key
 * and section instead of the game's.
 */
#include "data/settings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "data/game_config.h"
#include "platform/settings_store.h"

namespace kv {

namespace {

using C = SettingsControl;
constexpr SettingCopy kAtOnce = SettingCopy::AtOnce, kOnClose = SettingCopy::OnClose;

// Where a row's value lives in Settings.
template <auto Member>
int32_t& Field(Settings& s) {
  // Rows hold these functions rather than member pointers, so single members, array elements and
  // strings all fit one accessor signature; the template argument picks the member.
  return s.*Member;
}
template <auto Member, size_t Index>
int32_t& Element(Settings& s) {
  return (s.*Member)[Index];
}
template <auto Member>
std::string& TextField(Settings& s) {
  return s.*Member;
}

// Integer leaves the text accessor null, and Text leaves the integer one null; ReadSettings and
// RowAt tell the two kinds apart by whether row.integer is set.
constexpr SettingSpec Integer(const char* name, SettingSpec::IntegerField field,
                              SettingSpec::IntegerDefault from = nullptr) {
  SettingSpec row{name};
  row.integer = field;
  row.defaultFrom = from;
  return row;
}
constexpr SettingSpec Text(const char* name, SettingSpec::TextField field, SettingSpec::TextDefault from = nullptr) {
  SettingSpec row{name};
  row.text = field;
  row.textDefaultFrom = from;
  return row;
}

// A desktop at most 600 pixels wide starts borderless full screen.
int32_t ScreenModeFor(const GameConfig&, int desktopWidth) { return desktopWidth <= 600 ? 2 : 0; }
template <size_t Index>
int32_t GameVolume(const GameConfig& c, int) {
  // Index 0..3 reads VOLUME1..VOLUME4 of the game configuration.
  return c.volume[Index];
}
template <int32_t GameConfig::*Member>
int32_t FromGame(const GameConfig& c, int) {
  // The desktop width is ignored; the parameter only matches the default-function signature that
  // ScreenModeFor needs.
  return c.*Member;
}
template <std::string GameConfig::*Member>
std::string TextFromGame(const GameConfig& c) {
  return c.*Member;
}

using S = Settings;
using G = GameConfig;

// Table order is both the order of reading and the order SettingShownBy searches, so the first row
// for a control wins. RowAt also needs each member to have a row.
const SettingSpec kRows[] = {
    Text("CDDir", TextField<&S::cdDir>),
    Integer("Left", Field<&S::left>),
    Integer("Top", Field<&S::top>),
    Integer("BGM_ENA", Field<&S::bgmEna>).ShowsOnOff(C::BgmOn, kAtOnce),
    Integer("SE_ENA", Field<&S::seEna>).ShowsOnOff(C::SfxOn, kAtOnce),
    Integer("Delay", Field<&S::delay>).ShowsOnOff(C::TextSpeed, kOnClose),
    Integer("GMode", Field<&S::gMode>).ShowsOnOff(C::GraphicMode, kOnClose),
    Integer("SMode", Field<&S::sMode>, ScreenModeFor).ShowsOnOff(C::ScreenMode, kOnClose),
    Integer("Clear", Field<&S::clear>),
    Integer("Seen", Field<&S::seen>).ShowsOnOff(C::StopUnread, kAtOnce),
    Integer("BreakonSelect", Field<&S::breakOnSelect>).ShowsOnOff(C::StopChoices, kAtOnce),
    Integer("MemorySaveMode", Field<&S::memorySaveMode>).ShowsOnOff(C::LimitMemory, kAtOnce),
    // The dialog's face list is a control of its own (SettingsDialogModel::ChangeFont).
    Text("FontName", TextField<&S::fontName>, TextFromGame<&G::fontName>),
    Integer("DirectSoundGlobal", Field<&S::directSoundGlobal>),
    Integer("AnimQuality", Field<&S::animQuality>),
    Integer("RC_MODE", Field<&S::rcMode>).Shows(C::RightClick, 0, 4, kAtOnce),
    Integer("WHEEL_MODE", Field<&S::wheelMode>).ShowsOnOff(C::MouseWheel, kAtOnce),
    Integer("CS_SWAP", Field<&S::csSwap>).ShowsOnOff(C::CtrlShift, kAtOnce),
    Integer("EFX_CUT", Field<&S::efxCut>).ShowsOnOff(C::LimitEffects, kAtOnce),
    Integer("CONFIG_MODE", Field<&S::configMode>).ShowsOnOff(C::NoSimpleSettings, kAtOnce),
    Integer("FastSkip", Field<&S::fastSkip>).ShowsOnOff(C::FastSkip, kAtOnce),
    Integer("Rollback", Field<&S::rollback>).ShowsOnOff(C::Rollback, kAtOnce),
    Integer("DatePanel", Field<&S::datePanel>),
    Integer("TXWStyle", Field<&S::txwStyle>),
    Integer("CV_THROUGH", Field<&S::cvThrough>).ShowsOnOff(C::VoiceThrough, kAtOnce),
    Integer("CV1", Field<&S::cv1>).ShowsOnOff(C::VoicesOn, kAtOnce),
    Integer("CV2", Field<&S::cv2>).ShowsOnOff(C::MaleVoices, kAtOnce),
    Integer("SE0", Element<&S::se, 0>).ShowsOnOff(C::EffectCategory0, kAtOnce),
    Integer("SE1", Element<&S::se, 1>).ShowsOnOff(C::EffectCategory1, kAtOnce),
    Integer("SE2", Element<&S::se, 2>).ShowsOnOff(C::EffectCategory2, kAtOnce),
    Integer("SE3", Element<&S::se, 3>).ShowsOnOff(C::EffectCategory3, kAtOnce),
    Integer("SE4", Element<&S::se, 4>).ShowsOnOff(C::EffectCategory4, kAtOnce),
    Integer("SE_LVL0", Element<&S::seLevel, 0>),
    Integer("SE_LVL1", Element<&S::seLevel, 1>),
    Integer("SE_LVL2", Element<&S::seLevel, 2>),
    Integer("SE_LVL3", Element<&S::seLevel, 3>),
    Integer("SE_LVL4", Element<&S::seLevel, 4>),
    // Voices, effects, music and a fourth group; the dialog has no slider for the fourth.
    Integer("Vol1", Element<&S::vol, 0>, GameVolume<0>).Shows(C::VoiceVolume, kMinVolume, kMaxVolume, kAtOnce),
    Integer("Vol2", Element<&S::vol, 1>, GameVolume<1>).Shows(C::OtherVolume, kMinVolume, kMaxVolume, kAtOnce),
    Integer("Vol3", Element<&S::vol, 2>, GameVolume<2>).Shows(C::BgmVolume, kMinVolume, kMaxVolume, kAtOnce),
    Integer("Vol4", Element<&S::vol, 3>, GameVolume<3>),
    Integer("FONTAA", Field<&S::fontAA>).ShowsOnOff(C::FontSmoothing, kOnClose),
    Integer("FONTSIZE", Field<&S::fontSize>).Shows(C::FontSize, kMinFontSize, kMaxFontSize, kOnClose),
    Integer("FONTBold", Field<&S::fontBold>).ShowsOnOff(C::Bold, kOnClose),
    Text("PlayerName", TextField<&S::playerName>, TextFromGame<&G::defaultName>),
    Text("PlayerName2", TextField<&S::playerName2>, TextFromGame<&G::defaultName2>),
    Integer("LastSaveSlot", Field<&S::lastSaveSlot>),
    Integer("GV00", Element<&S::gv, 0>),
    Integer("GV01", Element<&S::gv, 1>),
    Integer("GV02", Element<&S::gv, 2>),
    Integer("GV03", Element<&S::gv, 3>),
    Integer("GV04", Element<&S::gv, 4>),
    Integer("GV05", Element<&S::gv, 5>),
    Integer("GV06", Element<&S::gv, 6>),
    Integer("GV07", Element<&S::gv, 7>),
    Integer("GV08", Element<&S::gv, 8>),
    Integer("GV09", Element<&S::gv, 9>),
    Integer("TXBG_R", Field<&S::txbgR>, FromGame<&G::txwColorR>).Shows(C::WindowRed, 0, 255, kOnClose),
    Integer("TXBG_G", Field<&S::txbgG>, FromGame<&G::txwColorG>).Shows(C::WindowGreen, 0, 255, kOnClose),
    Integer("TXBG_B", Field<&S::txbgB>, FromGame<&G::txwColorB>).Shows(C::WindowBlue, 0, 255, kOnClose),
    Integer("TXBG_A", Field<&S::txbgA>, FromGame<&G::txwAlpha>).Shows(C::WindowTransparency, 0, 255, kOnClose),
    Integer("TXBG_A2", Field<&S::txbgA2>, FromGame<&G::txwAlpha2>),
    Integer("SelfVoicing", Field<&S::selfVoicing>).ShowsOnOff(C::SelfVoicing, kAtOnce),
    Integer("ModeBadge", Field<&S::modeBadge>).ShowsOnOff(C::ModeBadge, kAtOnce),
};

}  // namespace

int32_t SettingSpec::ToControl(int32_t stored) const {
  // On/off rows turn any nonzero stored value into 1 before clamping, so 7 shows as 1; other rows
  // clamp, so a stored TXBG_R of 300 shows as 255.
  if (shown == SettingShown::OnOff) stored = stored != 0 ? 1 : 0;
  return std::clamp(stored, low, high);
}

std::span<const SettingSpec> SettingRows() { return kRows; }

namespace settings_detail {

Settings& Probe() {
  // Its members' addresses stand for the members. RowAt applies each row's accessor to this one
  // object, so only an address inside the probe can match.
  static Settings probe;
  return probe;
}

const SettingSpec& RowAt(const void* field) {
  Settings& probe = Probe();
  for (const SettingSpec& row : kRows) {
    const void* at = row.integer ? static_cast<const void*>(&row.integer(probe)) : &row.text(probe);
    if (at == field) return row;
  }
  // Every member has a row; a new member without one is caught by the first write or read.
  std::fprintf(stderr, "kvengine: a setting without a row in the settings table\n");
  std::abort();
}

}  // namespace settings_detail

const SettingSpec* SettingShownBy(SettingsControl control) {
  // kCount names no control and is answered without a search; a control that no row shows also
  // gives null.
  if (control == C::kCount) return nullptr;
  for (const SettingSpec& row : kRows)
    if (row.control == control) return &row;
  return nullptr;
}

// Games with the same makerReg share a key but keep separate gameId sections.
SettingsLocation LocationOf(const GameConfig& config) { return {config.makerReg, config.gameId}; }

int32_t ReadSetting(SettingsStore& store, const GameConfig& config, const SettingSpec& row, int32_t fallback) {
  const SettingsLocation at = LocationOf(config);
  return store.ReadInteger(at.key, at.section, row.name, fallback);
}

std::string ReadSetting(SettingsStore& store, const GameConfig& config, const SettingSpec& row,
                        const std::string& fallback) {
  const SettingsLocation at = LocationOf(config);
  return store.ReadString(at.key, at.section, row.name, fallback);
}

Settings ReadSettings(SettingsStore& store, const GameConfig& config, int desktopWidth) {
  Settings s;  // its initial values are the defaults of rows without a default function
  for (const SettingSpec& row : kRows) {
    if (row.integer) {
      int32_t& value = row.integer(s);
      // The default is worked out on each read. A row with no default function passes the member's
      // own initial value, so a key missing from the store leaves it unchanged; a missing "SMode"
      // on a 600-pixel desktop reads as 2.
      value = ReadSetting(store, config, row, row.defaultFrom ? row.defaultFrom(config, desktopWidth) : value);
    } else {
      std::string& value = row.text(s);
      // FontName, PlayerName and PlayerName2 fall back to the game configuration's font and
      // default names.
      value = ReadSetting(store, config, row, row.textDefaultFrom ? row.textDefaultFrom(config) : value);
    }
  }
  return s;
}

bool NamesChanged(const Settings& settings, const GameConfig& config) {
  // Compares bytes, so a change only in letter case also counts as changed.
  return settings.playerName != config.defaultName || settings.playerName2 != config.defaultName2;
}

void WriteSetting(SettingsStore& store, const GameConfig& config, const SettingSpec& row, int32_t value) {
  const auto [key, section] = LocationOf(config);
  store.WriteInteger(key, section, row.name, value);
}

void WriteSetting(SettingsStore& store, const GameConfig& config, const SettingSpec& row, const std::string& value) {
  const auto [key, section] = LocationOf(config);
  // Strings go through Write, and integers through WriteInteger.
  store.Write(key, section, row.name, value);
}

int32_t IncrementClearCounter(SettingsStore& store) {
  // The fixed key and section do not depend on the configuration, so every game that calls this
  // reads and bumps the same counter.
  static const std::string kKey = "Software\\Quorvend", kSection = "vrel";
  // A missing value reads as 0, so the first call stores and returns 1.
  int32_t value = store.ReadInteger(kKey, kSection, "Clear", 0) + 1;
  store.WriteInteger(kKey, kSection, "Clear", value);
  return value;
}

}  // namespace kv
