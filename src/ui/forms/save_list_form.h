#pragma once
// The save and load window: a list of the slots with their date, scene title
// and the player's comment, the selected slot's thumbnail and last page of
// text, a comment editor, "Delete save" and the Save or Load button. The
// form only draws; what the rows hold and what the buttons do is the save
// code's (SaveListModel, answered by save/save_list.h).
//
// Keys: Up, Down, Page Up, Page Down, Home and End move the selection (and
// the keyboard focus back to the list), Return (or a double click on a row)
// saves or loads the selected slot, Escape closes the window. The comment
// field takes the keys only once chosen (a click, or Tab). Overwriting a
// used slot and deleting one ask first, in a prompt inside the window.

#include <array>
#include <string>
#include <vector>

#include "base/bitmap.h"
#include "base/text_encoding.h"
#include "ui/dialog_form.h"
#include "save/save_list.h"
#include "platform/display.h"

namespace kv {

class SaveListForm : public DialogForm {
 public:
  // The prompts inside the window.
  static constexpr const char* kDeleteQuestion = "Delete?";
  static constexpr const char* kDeleteTitle = "Delete save data";
  static constexpr const char* kOverwriteQuestion = "Overwrite?";
  // The comment field holds what the header keeps: 30 bytes.
  static constexpr size_t kCommentBytes = 30;

  explicit SaveListForm(SaveListModel& model);

  std::string Caption() const override;
  int Width() const override { return 760; }
  int Height() const override { return 500; }
  void Build(DialogUi& ui) override;
  bool Finished() const override { return finished_; }
  void Dismiss() override { finished_ = true; }
  bool WantsEscape() const override { return prompt_ != Prompt::None; }
  bool WantsAnotherFrame() const override { return changed_; }

  // Where the widgets were drawn last (stage coordinates), for scripted input.
  struct Layout {
    std::vector<Rect> rows;                       // by display row
    std::array<Rect, SaveListModel::kColumns> headers{};
    Rect commentField, commentButton, deleteButton, closeButton, actionButton, thumbnail;
    Rect promptYes, promptNo;                     // while a prompt is up
  };
  const Layout& layout() const { return layout_; }

 private:
  enum class Prompt { None, Delete, Overwrite };
  void Selected(int row);
  void Activate();
  void BuildPrompt(DialogUi& ui, bool wasUp);

  SaveListModel& model_;
  TextEncoding encoding_;  // the model's, for the comment field's callback
  bool finished_ = false;
  Prompt prompt_ = Prompt::None;
  bool openPrompt_ = false;
  bool scrollToSelection_ = true;
  // The keyboard focus goes to the selected row (when the window opens, so
  // a first Return acts on the row the list opened on, and after the list's keys).
  int focusSelection_ = 3;  // frames left to put it there
  bool thumbnailDirty_ = true;
  bool changed_ = false;  // during this Build, after its widgets were drawn
  std::array<char, 128> comment_{};  // UTF-8 of at most kCommentBytes Shift-JIS bytes
  Layout layout_;
};

}  // namespace kv
