#pragma once
// What the save and load window lists and does, without the drawing: one
// row per slot (1..98 for saving, 1..99 for loading: the quick-save slot can
// be loaded but not chosen for saving), read from the slot files' headers
// each time the window opens; the selected slot's preview (thumbnail, page
// of text, comment) read from its file; the sort by column; the comment;
// deleting a slot. The row chosen last and the sort are kept in a
// SaveListMemory that lives as long as the engine, so the window opens where
// the player left it.

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bitmap.h"
#include "base/text_encoding.h"
#include "platform/dialogs.h"

namespace kv {

// "save05.dat" in `dir` for slot 5.
std::string SlotFilePath(const std::string& dir, int slot);
// "save05.pos" beside it: the slot's resume sidecar (save/resume_sidecar.h).
std::string SidecarFilePath(const std::string& dir, int slot);

// A comment as the header keeps it: at most 30 bytes, cut before a
// two-byte character that would not fit whole (a byte cut through one
// would leave half a character that swallows the NUL after it).
std::string CutSlotComment(std::string_view sjis, TextEncoding encoding = {});

// Writes `comment` (cut as above) into the slot file at `path`, replacing
// the file atomically like every other save file; false when there is no
// whole slot file there or it cannot be written.
bool WriteSlotCommentFile(const std::string& path, std::string_view comment, TextEncoding encoding = {});

// What the window shows and the actions it calls. Texts are Shift-JIS.
class SaveListModel : public FormModel {
 public:
  static constexpr int kColumns = 4;  // "Slot", "Last update", "Details", "User comment"

  virtual ~SaveListModel() = default;
  virtual bool SaveMode() const = 0;
  virtual int RowCount() const = 0;
  virtual std::array<std::string, kColumns> RowText(int row) const = 0;
  virtual bool RowUsed(int row) const = 0;
  // The selected row (-1: none); selecting remembers it and reads its preview.
  virtual int Selected() const = 0;
  virtual void Select(int row) = 0;
  // The preview of the selected row: its thumbnail (a blank picture for an
  // unused row), its page of text (one entry per non-empty line) and its
  // comment.
  virtual const Bitmap& Thumbnail() const = 0;
  virtual const std::vector<std::string>& PageLines() const = 0;
  virtual const std::string& Comment() const = 0;
  // The column a header click sorts by, and the direction.
  virtual void SortBy(int column) = 0;
  virtual int SortColumn() const = 0;  // -1: slot order as listed
  virtual bool SortDescending() const = 0;
  // Stores `sjis` as the selected slot's comment; returns the text stored
  // (cut to what the header holds).
  virtual std::string SetComment(const std::string& sjis) = 0;
  virtual void DeleteSelected() = 0;
  // Whether the Save/Load button asks first (saving over a used slot).
  virtual bool ActionNeedsConfirm() const = 0;
  // Saves or loads the selected slot; true when the window closes after it.
  virtual bool Act(const std::string& commentSjis) = 0;
  // The code page of the texts (the game's).
  virtual TextEncoding encoding() const { return TextEncoding(); }
};

// Kept for the life of the process.
struct SaveListMemory {
  int row = 0;          // the display row selected last
  int sortColumn = -1;  // -1: slot order
  bool descending = false;
};

class SaveList final : public SaveListModel {
 public:
  static constexpr int kSaveRows = 98;
  static constexpr int kLoadRows = 99;
  static constexpr const char* kUnused = "Unused";

  struct Actions {
    // SaveGame (silent) with the comment; LoadGame (silent). True when done.
    std::function<bool(int slot, const std::string& comment)> save;
    std::function<bool(int slot)> load;
  };

  // `openOn`: a slot to select when the list opens, if it holds a save (the
  // load list opens on the slot saved last); otherwise the row chosen last.
  SaveList(bool saveMode, std::string directory, SaveListMemory& memory, Actions actions, int openOn = 0);

  bool SaveMode() const override { return saveMode_; }
  int RowCount() const override { return static_cast<int>(rows_.size()); }
  std::array<std::string, kColumns> RowText(int row) const override { return rows_.at(row).text; }
  bool RowUsed(int row) const override { return rows_.at(row).used; }
  int Selected() const override { return selected_; }
  void Select(int row) override;
  const Bitmap& Thumbnail() const override { return thumbnail_; }
  const std::vector<std::string>& PageLines() const override { return pageLines_; }
  const std::string& Comment() const override { return comment_; }
  void SortBy(int column) override;
  int SortColumn() const override { return memory_.sortColumn; }
  bool SortDescending() const override { return memory_.descending; }
  std::string SetComment(const std::string& sjis) override;
  void DeleteSelected() override;
  bool ActionNeedsConfirm() const override;
  bool Act(const std::string& commentSjis) override;

  int SlotOf(int row) const { return rows_.at(row).slot; }
  TextEncoding encoding() const override { return encoding_; }
  // The game's code page, for the page text the rows show; the selected
  // row's preview is read again in it.
  void SetEncoding(const TextEncoding& encoding) {
    encoding_ = encoding;
    Select(selected_);
  }

 private:
  TextEncoding encoding_;
  struct Row {
    int slot = 0;
    bool used = false;
    std::array<std::string, kColumns> text;
  };
  void ReadRow(Row& row) const;
  void ApplySort();
  void ClearPreview();

  bool saveMode_;
  std::string directory_;
  SaveListMemory& memory_;
  Actions actions_;
  std::vector<Row> rows_;
  int selected_ = -1;
  Bitmap thumbnail_;
  std::vector<std::string> pageLines_;
  std::string comment_;
};

}  // namespace kv
