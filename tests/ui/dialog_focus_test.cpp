// What the dialogs tell self-voicing: the text of a dialog as it opens, and
// the label of each control the keys move the focus to.

#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <vector>

#include "ui/dialog_form.h"
#include "ui/dialog_ui.h"
#include "platform/input.h"

namespace kv {
namespace {

// Check boxes with labels of their own, a slider known by the caption before
// it, a button with a hidden id part.
struct OptionsForm : DialogForm {
  std::string Caption() const override { return "Options"; }
  int Width() const override { return 320; }
  int Height() const override { return 220; }
  void Build(DialogUi& ui) override {
    ImGui::Checkbox(ui.Glyphs("Read aloud"), &aloud);
    ImGui::Checkbox(ui.Glyphs("Show badge"), &badge);
    ImGui::TextUnformatted(ui.Glyphs("Speed"));
    ImGui::SliderInt("##speed", &speed, 1, 10);
    if (ImGui::Button(ui.Glyphs("Close##form"))) finished = true;
  }
  bool Finished() const override { return finished; }
  void Dismiss() override { finished = true; }
  bool aloud = false, badge = true, finished = false;
  int speed = 5;
};

TEST(DialogFocus, OpeningTextThenEachFocusedControl) {
  DialogUi ui;
  std::vector<std::string> told;
  ui.onFocusChanged = [&](const std::string& utf8) { told.push_back(utf8); };

  ui.OpenMessage("End game?", "Demo", DialogButtons::OkCancel, DialogIcon::Question);
  ui.KeyDown(key::Right, {});
  ui.KeyUp(key::Right);
  ui.KeyDown(key::Left, {});
  EXPECT_EQ(told, (std::vector<std::string>{"End game? OK", "Cancel", "OK"}));
  ui.Close();

  told.clear();
  OptionsForm form;
  ui.OpenForm(form);
  // A form opens with its first control focused; the last keeps the focus.
  for (int i = 0; i < 4; ++i) {
    ui.KeyDown(key::Down, {});
    ui.KeyUp(key::Down);
  }
  EXPECT_EQ(told, (std::vector<std::string>{"Options. Read aloud", "Show badge", "Speed", "Close"}));
}

}  // namespace
}  // namespace kv
