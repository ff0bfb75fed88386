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

#include "ui/dialog_form.h"
#include "screens/settings_model.h"
#include "platform/display.h"

namespace kv {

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
