#pragma once
// A pop-up menu as a form: a column of items with separator lines, opened at
// a place on the stage (next to the pointer, or under a toolbar button).
// An item is chosen with a click of either button, or with the arrow keys and
// Return; Escape or a press anywhere outside the menu closes it without a
// choice. Disabled items are drawn greyed and cannot be chosen. The stage
// behind the menu is not dimmed.

#include <string>
#include <vector>

#include "platform/dialog_form.h"
#include "platform/display.h"

namespace kv {

struct PopupMenuEntry {
  std::string caption;     // Shift-JIS; empty for a separator line
  bool enabled = true;
  bool separator = false;
};

class PopupMenuForm final : public DialogForm {
 public:
  // The menu's top left corner in stage pixels (kept on the stage).
  PopupMenuForm(std::vector<PopupMenuEntry> entries, int left, int top);

  std::string Caption() const override { return {}; }
  int Width() const override { return kWidth; }
  int Height() const override;
  bool Place(int* left, int* top) const override;
  void Build(DialogUi& ui) override;
  bool Finished() const override { return chosen_ >= 0 || dismissed_; }
  void Dismiss() override { dismissed_ = true; }
  bool DimsStage() const override { return false; }

  // The index of the chosen entry, or -1.
  int chosen() const { return chosen_; }
  // Where each entry was drawn (stage pixels), after the first frame.
  const std::vector<Rect>& itemRects() const { return rects_; }

  static constexpr int kWidth = 210;
  static constexpr int kItemHeight = 26;
  static constexpr int kSeparatorHeight = 9;

 private:
  std::vector<PopupMenuEntry> entries_;
  int left_, top_;
  int chosen_ = -1;
  bool dismissed_ = false;
  std::vector<Rect> rects_;
};

}  // namespace kv
