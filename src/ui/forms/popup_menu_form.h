#pragma once
// A pop-up menu as a form: a column of items with separator lines, opened at
// a place on the stage (next to the pointer, or under a toolbar button).
// An item is chosen with a click of either button, or with the arrow keys and
// Return; Escape or a press anywhere outside the menu closes it without a
// choice. Disabled items are drawn greyed and cannot be chosen. The stage
// behind the menu is not dimmed.

#include <string>
#include <vector>

#include "ui/dialog_form.h"
#include "core/popup_menu.h"
#include "platform/display.h"

namespace kv {

class PopupMenuForm final : public DialogForm {
 public:
  // The menu's choice is written into `menu`.
  explicit PopupMenuForm(PopupMenu& menu) : menu_(menu), rects_(menu.entries.size()) {}

  std::string Caption() const override { return {}; }
  int Width() const override { return kWidth; }
  int Height() const override;
  bool Place(int* left, int* top) const override;
  void Build(DialogUi& ui) override;
  bool Finished() const override { return menu_.chosen >= 0 || dismissed_; }
  void Dismiss() override { dismissed_ = true; }
  bool DimsStage() const override { return false; }

  // Where each entry was drawn (stage pixels), after the first frame.
  const std::vector<Rect>& itemRects() const { return rects_; }

  static constexpr int kWidth = 210;
  static constexpr int kItemHeight = 26;
  static constexpr int kSeparatorHeight = 9;

 private:
  PopupMenu& menu_;
  bool dismissed_ = false;
  std::vector<Rect> rects_;
};

}  // namespace kv
