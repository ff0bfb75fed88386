#include "screens/settings_model.h"

#include <algorithm>

#include "core/system_vars.h"
#include "core/variables.h"
#include "data/game_config.h"
#include "data/settings.h"
#include "core/input_names.h"
#include "platform/settings_store.h"
#include "sound/sound_system.h"

namespace kv {

namespace {

using C = SettingsControl;

constexpr char kTestVoice[] = "SAMPLECV";
constexpr int kDefaultAutoDelay = 3;

// What a control writes and where the engine keeps it.
enum class Copy {
  None,     // no engine copy (the master volume, the auto speed: handled apart)
  AtOnce,   // copied into the engine with the change
  OnClose,  // re-read by ApplySettings when the dialog closes
};
struct Rule {
  const char* name;  // the setting ("" when none)
  int low, high;
  Copy copy;
};

Rule RuleOf(C control) {
  switch (control) {
    case C::ScreenMode: return {"SMode", 0, 1, Copy::OnClose};
    case C::GraphicMode: return {"GMode", 0, 1, Copy::OnClose};
    case C::TextSpeed: return {"Delay", 0, 1, Copy::OnClose};
    case C::RightClick: return {"RC_MODE", 0, 4, Copy::AtOnce};
    case C::MouseWheel: return {"WHEEL_MODE", 0, 1, Copy::AtOnce};
    case C::CtrlShift: return {"CS_SWAP", 0, 1, Copy::AtOnce};
    case C::StopUnread: return {"Seen", 0, 1, Copy::AtOnce};
    case C::StopChoices: return {"BreakonSelect", 0, 1, Copy::AtOnce};
    case C::LimitMemory: return {"MemorySaveMode", 0, 1, Copy::AtOnce};
    case C::LimitEffects: return {"EFX_CUT", 0, 1, Copy::AtOnce};
    case C::NoSimpleSettings: return {"CONFIG_MODE", 0, 1, Copy::AtOnce};
    case C::FastSkip: return {"FastSkip", 0, 1, Copy::AtOnce};
    case C::Rollback: return {"Rollback", 0, 1, Copy::AtOnce};
    case C::MasterVolume: return {"", kMinVolume, kMaxVolume, Copy::None};
    case C::BgmVolume: return {"Vol3", kMinVolume, kMaxVolume, Copy::AtOnce};
    case C::VoiceVolume: return {"Vol1", kMinVolume, kMaxVolume, Copy::AtOnce};
    case C::OtherVolume: return {"Vol2", kMinVolume, kMaxVolume, Copy::AtOnce};
    case C::VoicesOn: return {"CV1", 0, 1, Copy::AtOnce};
    case C::MaleVoices: return {"CV2", 0, 1, Copy::AtOnce};
    case C::BgmOn: return {"BGM_ENA", 0, 1, Copy::AtOnce};
    case C::SfxOn: return {"SE_ENA", 0, 1, Copy::AtOnce};
    case C::VoiceThrough: return {"CV_THROUGH", 0, 1, Copy::AtOnce};
    case C::EffectCategory0: return {"SE0", 0, 1, Copy::AtOnce};
    case C::EffectCategory1: return {"SE1", 0, 1, Copy::AtOnce};
    case C::EffectCategory2: return {"SE2", 0, 1, Copy::AtOnce};
    case C::EffectCategory3: return {"SE3", 0, 1, Copy::AtOnce};
    case C::EffectCategory4: return {"SE4", 0, 1, Copy::AtOnce};
    case C::Bold: return {"FONTBold", 0, 1, Copy::OnClose};
    case C::FontSmoothing: return {"FONTAA", 0, 1, Copy::OnClose};
    case C::FontSize: return {"FONTSIZE", kMinFontSize, kMaxFontSize, Copy::OnClose};
    case C::WindowRed: return {"TXBG_R", 0, 255, Copy::OnClose};
    case C::WindowGreen: return {"TXBG_G", 0, 255, Copy::OnClose};
    case C::WindowBlue: return {"TXBG_B", 0, 255, Copy::OnClose};
    case C::WindowTransparency: return {"TXBG_A", 0, 255, Copy::OnClose};
    case C::AutoReadSpeed: return {"", 1, 10, Copy::None};
    case C::SelfVoicing: return {"SelfVoicing", 0, 1, Copy::AtOnce};
    case C::ModeBadge: return {"ModeBadge", 0, 1, Copy::AtOnce};
    case C::kCount: break;
  }
  return {"", 0, 0, Copy::None};
}

// The engine's value of a control's setting (nullptr: none kept).
int32_t* EngineValue(Settings& s, C control) {
  switch (control) {
    case C::ScreenMode: return &s.sMode;
    case C::GraphicMode: return &s.gMode;
    case C::TextSpeed: return &s.delay;
    case C::RightClick: return &s.rcMode;
    case C::MouseWheel: return &s.wheelMode;
    case C::CtrlShift: return &s.csSwap;
    case C::StopUnread: return &s.seen;
    case C::StopChoices: return &s.breakOnSelect;
    case C::LimitMemory: return &s.memorySaveMode;
    case C::LimitEffects: return &s.efxCut;
    case C::NoSimpleSettings: return &s.configMode;
    case C::FastSkip: return &s.fastSkip;
    case C::Rollback: return &s.rollback;
    case C::BgmVolume: return &s.vol[2];
    case C::VoiceVolume: return &s.vol[0];
    case C::OtherVolume: return &s.vol[1];
    case C::VoicesOn: return &s.cv1;
    case C::MaleVoices: return &s.cv2;
    case C::BgmOn: return &s.bgmEna;
    case C::SfxOn: return &s.seEna;
    case C::VoiceThrough: return &s.cvThrough;
    case C::EffectCategory0:
    case C::EffectCategory1:
    case C::EffectCategory2:
    case C::EffectCategory3:
    case C::EffectCategory4: return &s.se[static_cast<int>(control) - static_cast<int>(C::EffectCategory0)];
    case C::Bold: return &s.fontBold;
    case C::FontSmoothing: return &s.fontAA;
    case C::FontSize: return &s.fontSize;
    case C::WindowRed: return &s.txbgR;
    case C::WindowGreen: return &s.txbgG;
    case C::WindowBlue: return &s.txbgB;
    case C::WindowTransparency: return &s.txbgA;
    case C::SelfVoicing: return &s.selfVoicing;
    case C::ModeBadge: return &s.modeBadge;
    default: return nullptr;
  }
}

bool IsVolume(C control) {
  return control == C::BgmVolume || control == C::VoiceVolume || control == C::OtherVolume;
}

}  // namespace

int ClampFontSize(int size) { return std::clamp(size, kMinFontSize, kMaxFontSize); }

const char* SettingsDialogModel::SettingName(SettingsControl control) { return RuleOf(control).name; }

void SettingsDialogModel::Fill(SettingsControl control, int value) {
  const Rule rule = RuleOf(control);
  values_[static_cast<int>(control)] = std::clamp(value, rule.low, rule.high);
}

void SettingsDialogModel::Write(const char* name, int value) { WriteSetting(e_.store, e_.config, name, value); }

void SettingsDialogModel::FormShow(std::vector<std::string> fonts) {
  accepting_ = false;
  bindings_.Load(e_.store);
  const SettingsLocation at = LocationOf(e_.config);
  for (int i = 0; i < static_cast<int>(C::kCount); ++i) {
    const auto control = static_cast<C>(i);
    const Rule rule = RuleOf(control);
    const int32_t* engine = EngineValue(e_.settings, control);
    if (rule.name[0] == '\0' || engine == nullptr) continue;
    int value = e_.store.ReadInteger(at.key, at.section, rule.name, *engine);
    // Two-item radio groups show any non-zero value as their second item
    // (a screen mode of 2, full screen without a mode change, included).
    if (rule.high == 1) value = value != 0 ? 1 : 0;
    Fill(control, value);
  }
  Fill(C::MasterVolume, e_.sound.masterVolume());
  int32_t& autoDelay = e_.vars.S(sysvar::kLastAutoLevel);
  if (autoDelay < 0 || autoDelay > 10) autoDelay = kDefaultAutoDelay;
  Fill(C::AutoReadSpeed, 11 - autoDelay);
  fontName_ = e_.store.ReadString(at.key, at.section, "FontName", e_.settings.fontName);
  fonts_ = std::move(fonts);
  accepting_ = true;
}

void SettingsDialogModel::Change(SettingsControl control, int value) {
  if (!accepting_ || control == C::kCount) return;
  Fill(control, value);
  value = Value(control);
  const Rule rule = RuleOf(control);
  if (rule.name[0] != '\0') Write(rule.name, value);
  Settings& s = e_.settings;
  if (rule.copy == Copy::AtOnce) {
    if (int32_t* engine = EngineValue(s, control)) *engine = value;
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
  WriteSetting(e_.store, e_.config, "FontName", sjis);
}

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
  return "Effects " + std::to_string(category + 1);
}

int KnobOffset(int volume, int barWidth, int knobWidth) {
  return (barWidth - knobWidth) * (std::clamp(volume, kMinVolume, kMaxVolume) + 3000) / 3000;
}

int VolumeFromPointer(int r, int barWidth, int knobWidth) {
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
  if (!pad && !button.empty()) return;
  bindings_.BindPad(ActionTable()[row].action, pad);
  bindings_.Save(e_.store);
}

void SettingsDialogModel::RestoreDefaultControls() {
  bindings_.RestoreDefaults();
  bindings_.Save(e_.store);
}

}  // namespace kv
