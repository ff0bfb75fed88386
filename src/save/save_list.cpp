/*
 * Lists the save or load window's slots from the slot files' headers, reads the selected slot's
 * thumbnail and page of text from its whole file, sorts the rows, rewrites comments, deletes slots
 * and passes saving and loading to the caller's actions. The constructor reads every row, applies
 * the remembered sort and only then selects, so the remembered row is a display row. The
 * SaveListMemory reference carries the selected row and the sort from one window to the next.
 * Previews are read again on each Select; rows keep only their texts.
 */
#include "save/save_list.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/files.h"
#include "base/sjis.h"
#include "save/save_format.h"
#include "text/text_grid.h"

namespace kv {

namespace {

// What an unused row shows in place of a thumbnail: the window's own slate.
constexpr uint32_t kPlaceholderColour = 0x3A322C;

// The text of a fixed field up to its NUL (or its end).
std::string FieldText(const uint8_t* at, size_t size) {
  const char* start = reinterpret_cast<const char*>(at);
  // strnlen stops at `size`, so a field without a NUL gives all its bytes: the 19-byte date never
  // has one.
  return std::string(start, strnlen(start, size));
}

}  // namespace

std::string SlotFilePath(const std::string& dir, int slot) {
  char name[16];
  // Two digits at least: slot 5 gives "save05.dat", slot 99 "save99.dat".
  std::snprintf(name, sizeof name, "save%02d.dat", slot);
  return JoinPath(dir, name);
}

std::string SidecarFilePath(const std::string& dir, int slot) {
  char name[16];
  std::snprintf(name, sizeof name, "save%02d.pos", slot);
  return JoinPath(dir, name);
}

std::string CutSlotComment(std::string_view sjis, TextEncoding encoding) {
  return std::string(encoding.CutAtNul(sjis, save::kCommentMaxText));
}

bool WriteSlotCommentFile(const std::string& path, std::string_view comment, TextEncoding encoding) {
  auto bytes = ReadWholeFile(path);
  // The patch is made in memory; a file PatchComment refuses is left as it was.
  if (!bytes || !save::PatchComment(*bytes, CutSlotComment(comment, encoding), encoding)) return false;
  return WriteFileAtomically(path, *bytes);
}

SaveList::SaveList(bool saveMode, std::string directory, SaveListMemory& memory, Actions actions, int openOn)
    : saveMode_(saveMode), directory_(std::move(directory)), memory_(memory), actions_(std::move(actions)) {
  // Slot numbers start as row + 1; the sort may reorder them.
  const int count = saveMode_ ? kSaveRows : kLoadRows;
  rows_.resize(count);
  for (int i = 0; i < count; ++i) {
    rows_[i].slot = i + 1;
    ReadRow(rows_[i]);
  }
  ApplySort();
  for (int r = 0; r < count; ++r)
    if (openOn > 0 && rows_[r].slot == openOn && rows_[r].used) memory_.row = r;
  // A row remembered from the 99-row load list, 98, becomes 97 in the 98-row save list.
  Select(std::clamp(memory_.row, 0, count - 1));
}

void SaveList::ReadRow(Row& row) const {
  char caption[8];
  std::snprintf(caption, sizeof caption, "%02d", row.slot);
  row.text = {caption, kUnused, "", ""};
  row.used = false;
  // With no directory every row stays "Unused".
  if (directory_.empty()) return;
  ReadOnlyFile file(SlotFilePath(directory_, row.slot));
  uint8_t header[save::kHeader.size];
  // Any file of at least 128 bytes counts as used here; Select checks the whole size.
  if (!file.ok() || file.ReadAt(0, header, sizeof header) != sizeof header) return;
  row.used = true;
  row.text[1] = FieldText(header + save::kDateOffset, save::kDateSize);
  // A blank and the scene title: bytes 20 to 94.
  row.text[2] = FieldText(header + save::kTitleOffset - 1, save::kTitleSize + 1);
  row.text[3] = FieldText(header + save::kCommentOffset, save::kCommentSize);
}

void SaveList::ClearPreview() {
  thumbnail_.Resize(save::kThumbWidth, save::kThumbHeight);
  thumbnail_.Fill(kPlaceholderColour);
  pageLines_.clear();
  comment_.clear();
}

void SaveList::Select(int row) {
  // SetEncoding passes -1 when nothing is selected; that changes nothing.
  if (row < 0 || row >= RowCount()) return;
  selected_ = row;
  memory_.row = row;
  ClearPreview();
  const Row& r = rows_[row];
  if (!r.used) return;
  comment_ = r.text[3];
  // The thumbnail and the page come from a whole file only.
  ReadOnlyFile file(SlotFilePath(directory_, r.slot));
  // A short file keeps the header's comment but shows the placeholder and no page.
  if (!file.ok() || file.Size() != static_cast<int64_t>(save::kSlotFileSize)) return;
  std::vector<uint8_t> pixels(save::kThumbnail.size);
  if (file.ReadAt(save::kThumbnail.offset, pixels.data(), pixels.size()) == pixels.size()) {
    const size_t rowBytes = save::kThumbWidth * 3;
    // 160 pixels of 3 bytes: 480 bytes per row, copied row by row.
    for (int y = 0; y < save::kThumbHeight; ++y)
      std::memcpy(thumbnail_.Row(y), pixels.data() + y * rowBytes, rowBytes);
  }
  std::vector<uint8_t> page(save::kTextGrid.size);
  if (file.ReadAt(save::kTextGrid.offset, page.data(), page.size()) == page.size()) {
    // The grid's empty cells are NULs: the text of a row may start after them.
    for (size_t at = 0; at + kTextGridColumns <= page.size(); at += kTextGridColumns) {
      std::string line = GridRowText(page.data() + at, encoding_.doubleByte());
      // An all-blank row gives npos, which erases it all, so it is skipped.
      line.erase(0, line.find_first_not_of(' '));
      if (!line.empty()) pageLines_.push_back(std::move(line));
    }
  }
}

void SaveList::SortBy(int column) {
  if (column < 0 || column >= kColumns) return;
  if (memory_.sortColumn == column) {
    // The same column again flips the direction; a new column starts ascending.
    memory_.descending = !memory_.descending;
  } else {
    memory_.sortColumn = column;
    memory_.descending = false;
  }
  ApplySort();
}

void SaveList::ApplySort() {
  // The slot is taken before the sort moves the indices.
  const int selectedSlot = selected_ >= 0 ? rows_[selected_].slot : 0;
  const int column = memory_.sortColumn;
  if (column >= 0 && column < kColumns) {
    const bool descending = memory_.descending;
    // Letters compare without case; equal texts stay in slot order.
    std::stable_sort(rows_.begin(), rows_.end(), [&](const Row& a, const Row& b) {
      // Dates "YYYY/MM/DD hh:mm:ss" and slots "01".."99" sort in order as text.
      const std::string x = UpperSjis(a.text[column]), y = UpperSjis(b.text[column]);
      return descending ? y < x : x < y;
    });
  }
  // The selection stays with its slot.
  for (int i = 0; selectedSlot != 0 && i < RowCount(); ++i)
    if (rows_[i].slot == selectedSlot) {
      selected_ = i;
      memory_.row = i;
    }
}

std::string SaveList::SetComment(const std::string& sjis) {
  std::string cut = CutSlotComment(sjis, encoding_);
  // With no used row the cut text is returned but nothing is written.
  if (selected_ < 0 || !rows_[selected_].used) return cut;
  Row& row = rows_[selected_];
  if (WriteSlotCommentFile(SlotFilePath(directory_, row.slot), cut, encoding_)) {
    // The row and preview change only when the file was written.
    row.text[3] = cut;
    comment_ = cut;
  }
  return cut;
}

void SaveList::DeleteSelected() {
  if (selected_ < 0) return;
  Row& row = rows_[selected_];
  // Failures are ignored; the slot's sidecar goes with it.
  std::remove(SlotFilePath(directory_, row.slot).c_str());
  std::remove(SidecarFilePath(directory_, row.slot).c_str());
  // The row is empty at once, without reading the folder again.
  row.used = false;
  row.text[1] = kUnused;
  row.text[2].clear();
  row.text[3].clear();
  ClearPreview();
}

bool SaveList::ActionNeedsConfirm() const { return saveMode_ && selected_ >= 0 && rows_[selected_].used; }

bool SaveList::Act(const std::string& commentSjis) {
  if (selected_ < 0) return false;
  const Row& row = rows_[selected_];
  // A missing action counts as not done; the comment is cut like SetComment's.
  if (saveMode_) return actions_.save && actions_.save(row.slot, CutSlotComment(commentSjis, encoding_));
  // Loading an empty row does nothing; the window stays open.
  if (!row.used) return false;
  return actions_.load && actions_.load(row.slot);
}

}  // namespace kv
