#pragma once
// The developer overlay's panel: a form shown beside the running game (not
// modal; Dialogs::ShowPanel). A line with the script position, the step
// trace switch and its "Step" button, then four pages:
//   "Watch"   the watch list: each name with its value, edited in place
//             (Return stores it), a field and "Add" for a new name, "x" to
//             drop one;
//   "Script"  the current line, the call stack, and the script and label
//             selector with "Jump";
//   "Log"     the last assignments and diagnostics, newest first;
//   "Stage"   the pictures and sounds the stage has now, by name.
//
// The form only draws: what it shows comes from its model each time it is
// built, and what the developer does goes straight back to the model. Texts
// cross as UTF-8 (the model converts from the game's code page).

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "ui/dialog_form.h"
#include "screens/dev_overlay.h"
#include "platform/display.h"

namespace kv {

class DevOverlayForm final : public DialogForm {
 public:
  explicit DevOverlayForm(DevOverlayModel& model) : model_(model) {}

  std::string Caption() const override { return "Developer  (` hides)"; }
  int Width() const override { return kWidth; }
  int Height() const override { return kHeight; }
  bool Place(int* left, int* top) const override;
  void Build(DialogUi& ui) override;
  // The panel closes from outside (its key), never by itself.
  bool Finished() const override { return false; }
  void Dismiss() override {}
  // Escape leaves a field being edited; it never closes the panel.
  bool WantsEscape() const override { return true; }
  bool DimsStage() const override { return false; }
  bool WantsAnotherFrame() const override { return rebuild_; }

  // The page shown (0 Watch, 1 Script, 2 Log, 3 Stage); the tabs change it.
  void SelectPage(int page) { wantedPage_ = page; }
  int page() const { return page_; }
  // Where a control was drawn in the last frame, by its label; empty when it
  // was not drawn. For scripted input.
  Rect RectOf(const std::string& label) const;

  static constexpr int kLeft = 412, kTop = 6, kWidth = 382, kHeight = 368;

 private:
  void BuildWatchPage(DialogUi& ui);
  void BuildScriptPage(DialogUi& ui);
  void BuildLogPage(DialogUi& ui);
  void BuildStagePage(DialogUi& ui);
  void Record(const std::string& label);

  DevOverlayModel& model_;
  std::map<std::string, Rect> rects_;
  int page_ = 0, wantedPage_ = -1;
  bool rebuild_ = false;
  std::string problem_;        // the last refusal, shown until the next action
  char newName_[16] = {};
  // The value being typed into a watch row (kept while its field is active).
  std::string editName_;
  char editValue_[96] = {};
  int script_ = -1, label_ = -1;
  std::string labelsOf_;       // the script whose labels are listed
  std::vector<std::string> labels_;
};

}  // namespace kv
