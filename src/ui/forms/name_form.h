#pragma once
// The name entry: the main character's family and given names, each in a
// field of its own, with "Default" (the game's names into the fields) and
// "OK". There is no cancel: Escape and the close box leave whatever "OK"
// already stored. The rules live in the engine (screens/name_entry.h).

#include <array>
#include <string>

#include "ui/dialog_form.h"
#include "screens/name_entry.h"
#include "platform/display.h"

namespace kv {

class NameForm : public DialogForm {
 public:
  // The fields start with the model's current names, or with `names`.
  explicit NameForm(NameFormModel& model) : NameForm(model, model.Current()) {}
  NameForm(NameFormModel& model, const std::array<std::string, 2>& names);

  std::string Caption() const override { return "Change name"; }
  int Width() const override { return 420; }
  int Height() const override { return 176; }
  void Build(DialogUi& ui) override;
  bool Finished() const override { return finished_; }
  void Dismiss() override { finished_ = true; }
  bool WantsAnotherFrame() const override { return changed_; }

  struct Layout {
    Rect family, given, defaults, ok;
  };
  const Layout& layout() const { return layout_; }

 private:
  void SetField(int i, const std::string& sjis);

  NameFormModel& model_;
  bool finished_ = false;
  bool changed_ = false;  // the fields were set after they were drawn
  // UTF-8; room for more than a valid name, so a long one can be typed and refused.
  std::array<std::array<char, 96>, 2> fields_{};
  std::string refusal_;  // why the last "OK" was refused
  Layout layout_;
};

}  // namespace kv
