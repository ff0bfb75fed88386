#pragma once
// The settings dialog ("Settings"): three pages of controls for the player's
// persistent settings ("System settings", "Sound settings", "Text settings"),
// the player's keys and pad buttons ("Controls"), a page with the Ogg Vorbis
// notice, and "Close".
//
// The form only draws: every value it shows comes from its model, and every
// change the player makes goes straight back to it (which writes the setting
// and copies it into the running engine). Texts cross as Shift-JIS.

#include <map>
#include <string>
#include <vector>

#include "platform/dialog_form.h"
#include "platform/display.h"

namespace kv {

// One control per setting; the model keeps a value for each.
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

// What the form shows and calls. Values are the controls' positions.
class SettingsFormModel {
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

class SettingsForm final : public DialogForm {
 public:
  explicit SettingsForm(SettingsFormModel& model) : model_(model) {}

  std::string Caption() const override { return "Settings"; }
  int Width() const override { return 760; }
  int Height() const override { return 552; }
  void Build(DialogUi& ui) override;
  bool Finished() const override { return finished_; }
  // While a key is awaited, Escape gives up waiting instead of closing.
  bool WantsEscape() const override { return awaitRow_ >= 0; }
  // While a pad button is awaited, the first one pressed is the new one
  // (B and Back included: Escape on the keyboard gives up).
  bool TakePadButton(PadButton button, bool down) override;
  void Dismiss() override { finished_ = true; }

  // The page shown first (0..4); the tabs change it.
  void SelectPage(int page) { wantedPage_ = page; }
  // Where a control was drawn in the last frame, by its caption (a radio
  // item as "group/item"); empty when it was not drawn. For scripted input.
  Rect RectOf(const std::string& caption) const;

 private:
  void BuildSystemPage(DialogUi& ui);
  void BuildSoundPage(DialogUi& ui);
  void BuildTextPage(DialogUi& ui);
  void BuildNoticePage(DialogUi& ui);
  void BuildControlsPage(DialogUi& ui);
  void Radio(DialogUi& ui, const char* caption, SettingsControl control, std::initializer_list<const char*> items,
             float width);
  void Check(DialogUi& ui, const char* caption, SettingsControl control);
  void Check(DialogUi& ui, const std::string& caption, SettingsControl control, const char* id);
  void Slider(DialogUi& ui, const char* id, SettingsControl control, int low, int high, float width);

  void Record(const std::string& caption);

  SettingsFormModel& model_;
  std::map<std::string, Rect> rects_;
  bool finished_ = false;
  int wantedPage_ = -1;
  // The key (slot 0 or 1) or the pad button (kPadSlot) being rebound ("press
  // the new key"); row -1: none.
  static constexpr int kPadSlot = 2;
  int awaitRow_ = -1, awaitSlot_ = 0;
  unsigned sampleColour_ = 0xFFFFFFFFu;  // the colour the sample picture holds
};

}  // namespace kv
