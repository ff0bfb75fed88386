#pragma once
// What the settings dialog shows and does, apart from drawing it: which
// setting each control writes, its limits, which settings the running engine
// keeps a copy of (and gets at once), and the dialog's opening rules. Every
// change is written to the settings store the moment it is made.
//
// The screen mode, graphics mode and text speed, and the message font and
// window colour, have no copy taken here: the engine re-reads them when the
// dialog closes (Engine::ApplySettings), which rebuilds the font and window
// when they changed. The master volume is kept for this run only.

#include <array>
#include <string>
#include <vector>

#include "core/bindings.h"
#include "platform/forms/settings_form.h"

namespace kv {

class SettingsStore;
class SoundSystem;
struct GameConfig;
struct Settings;
struct Variables;

inline constexpr int kMinFontSize = 18, kMaxFontSize = 24;
inline constexpr int kMinVolume = -3000, kMaxVolume = 0;

// The font size a value gives: pulled into 18..24.
int ClampFontSize(int size);

class SettingsDialogModel final : public SettingsFormModel {
 public:
  struct Peers {
    const GameConfig& config;
    Settings& settings;
    SettingsStore& store;
    Variables& vars;
    SoundSystem& sound;
  };
  explicit SettingsDialogModel(const Peers& peers) : e_(peers) {}

  // The dialog opens: every control takes the stored value, the engine's own
  // value being the default; the master slider the master volume; an auto
  // speed S027 outside 0..10 becomes 3. Changes reported while the controls
  // are filled are ignored: the model accepts them only afterwards.
  void FormShow(std::vector<std::string> fonts);
  bool accepting() const { return accepting_; }

  // The setting a control writes ("" when none).
  static const char* SettingName(SettingsControl control);

  int Value(SettingsControl control) const override { return values_[static_cast<int>(control)]; }
  void Change(SettingsControl control, int value) override;
  const std::string& FontName() const override { return fontName_; }
  void ChangeFont(const std::string& sjis) override;
  const std::vector<std::string>& Fonts() const override { return fonts_; }
  void RestoreWindowColour() override;
  void TestVoice() override;
  bool ShowsSimpleSettingsBox() const override;
  std::string EffectCategoryCaption(int category) const override;
  // "Controls": the rows of the bindings table; each change is saved at once
  // (the engine takes the bindings up again when the dialog closes).
  std::vector<ControlRow> ControlRows() const override;
  void RebindKey(int row, int slot, int keyCode) override;
  void RebindPad(int row, const std::string& button) override;
  void RestoreDefaultControls() override;
  const Bindings& bindings() const { return bindings_; }

 private:
  // Sets a value as it is filled in; ignored by nothing.
  void Fill(SettingsControl control, int value);
  void Write(const char* name, int value);

  Peers e_;
  std::array<int, static_cast<int>(SettingsControl::kCount)> values_{};
  std::string fontName_;
  std::vector<std::string> fonts_;
  bool accepting_ = false;
  Bindings bindings_;
};

// Whether the game has the simple settings screen (both "CFG_GRA" names).
bool HasSimpleSettings(const GameConfig& config);

// The simple screen's volume bars: where a knob of `knobWidth` stands on a bar
// of `barWidth` for a volume (-3000..0), and the volume a pointer `r` pixels
// right of the bar's origin gives.
int KnobOffset(int volume, int barWidth, int knobWidth);
int VolumeFromPointer(int r, int barWidth, int knobWidth);

}  // namespace kv
