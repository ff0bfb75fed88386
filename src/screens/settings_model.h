#pragma once
// What the settings dialog shows and does, apart from drawing it. Which
// setting a control writes, its limits and when the engine's copy takes the
// change are the settings table's (data/settings.h); the model adds the
// controls that are not settings and the dialog's opening rules. Every change
// is written to the settings store the moment it is made.
//
// The screen mode, graphics mode and text speed, and the message font and
// window colour, have no copy taken here: the engine re-reads them when the
// dialog closes (Engine::ApplySettings), which rebuilds the font and window
// when they changed. The master volume is kept for this run only.

#include <array>
#include <string>
#include <vector>

#include "core/bindings.h"
#include "data/settings.h"
#include "platform/dialogs.h"

namespace kv {

// What the form shows and calls. Values are the controls' positions.
class SettingsFormModel : public FormModel {
 public:
  virtual ~SettingsFormModel() = default;
  virtual int Value(SettingsControl control) const = 0;
  virtual void Change(SettingsControl control, int value) = 0;
  // The message face (Shift-JIS) and the faces offered for it.
  virtual const std::string& FontName() const = 0;
  virtual void ChangeFont(const std::string& sjis) = 0;
  virtual const std::vector<std::string>& Fonts() const = 0;
  // "Default": the window colour back to the game's.
  virtual void RestoreWindowColour() = 0;
  // "Voices": the test voice.
  virtual void TestVoice() = 0;
  // "Do not use simple settings" only for games that have the simple screen.
  virtual bool ShowsSimpleSettingsBox() const = 0;
  // The five effect categories' captions (Shift-JIS).
  virtual std::string EffectCategoryCaption(int category) const = 0;

  // "Controls": one row per action, its caption, its keys (up to two, by
  // name, "" for none) and its pad button ("" for none).
  struct ControlRow {
    std::string caption;
    std::string keys[2];
    std::string pad;
  };
  virtual std::vector<ControlRow> ControlRows() const { return {}; }
  // The player pressed `keyCode` for a row's key `slot` (0 or 1); 0 clears it.
  virtual void RebindKey(int row, int slot, int keyCode) {}
  // A pad button by name ("" for none) for a row.
  virtual void RebindPad(int row, const std::string& button) {}
  virtual void RestoreDefaultControls() {}
};

class SettingsStore;
class SoundSystem;
struct GameConfig;
struct Variables;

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
