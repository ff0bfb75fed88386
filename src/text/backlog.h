#pragma once
// The backlog of read text: the last 200 rows as the player saw them, each a
// zero-terminated Shift-JIS row of at most 69 bytes, plus the voice list of
// the page being read. The viewer and the page history build on this.
//
// Saved games hold the buffer as 201 rows of 70 bytes, oldest first, the row
// being filled last. In memory the rows form a ring, so that dropping the
// oldest row when the buffer is full moves nothing.

#include <algorithm>
#include <array>
#include <cstring>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input.h"

namespace kv {

struct EngineState;
struct Variables;

inline constexpr int kBacklogRows = 201;
inline constexpr int kBacklogRowSize = 70;

class Backlog {
 public:
  Backlog() { Clear(); }

  void Clear();
  // Appends glyph bytes to the row being filled; bytes that would run past
  // the row are dropped.
  void Append(std::string_view bytes) {
    const size_t n = std::min(static_cast<size_t>(kBacklogRowSize - 1 - length_), bytes.size());
    std::memcpy(current_ + length_, bytes.data(), n);
    length_ += static_cast<int>(n);
    current_[length_] = 0;
  }
  // Removes the last `count` bytes of the row being filled (characters that
  // are drawn but kept out of the log).
  void Unappend(size_t count);
  // Ends the row being filled and starts the next; the oldest row is dropped
  // when the buffer is full.
  void CloseRow();
  // A row of its own (a speaker name, or "@" and a voice name).
  void AppendRow(std::string_view text);
  bool RowEmpty() const { return length_ == 0; }

  // The page's voice list: each voice given during the page and a blank.
  void AddPageVoice(std::string_view name);
  const std::string& pageVoices() const { return pageVoices_; }
  // Records the page at a page wait; `advance` false lets the next record
  // overwrite it (line waits).
  void RecordPage(bool advance);
  void ClearHistory() { pageCounter_ = 0; }

  // Rows with text, oldest first, for state dumps (the row being filled last).
  std::vector<std::string> Rows() const;
  // The buffer in its stored layout: 201 rows of 70 bytes, oldest first.
  std::array<char, kBacklogRows * kBacklogRowSize> Stored() const;
  int logRow() const { return logRow_; }

  // --- The viewer and the page history ----------------------------------------

  // The scrolling viewer (`backlogOpen`) and its input. Its screen arrives
  // with the viewer; until then these do nothing.
  // Opens the viewer over the darkened scene (only while S028 != 0).
  void OpenBacklog() {}
  // Shows the kept frame again and redraws the quick buttons.
  void CloseBacklog() {}
  // A press on the viewer: arrows, scroll bar, voice icons; a right press closes.
  void BacklogClick(MouseButton button, int x, int y) {}
  // Arrow highlight, the hovered row and dragging the knob.
  void BacklogMouseMove(int x, int y) {}
  // Lets go of the scroll bar.
  void BacklogMouseUp() {}
  // Scrolls four rows back (delta > 0, away from the player) or forward.
  void BacklogWheel(int delta) {}

  // The page history (ModeHistoryView): one of the last 20 recorded pages
  // shown again in place. These keep the position (2 = the page before the
  // one on screen, up to 20) and switch the engine mode; showing the page
  // with its scene and first voice arrives with the viewer.
  // Opens at position 2, only while S028 != 0, no choice is open and a page
  // before the one on screen was recorded.
  void OpenHistory(EngineState& state, Variables& vars);
  // Whether recorded pages can be shown again (the page store is still to come).
  static constexpr bool kPageHistoryStored = false;
  // +1 one page older, -1 one page newer; newer than position 2 leaves.
  void HistoryStep(EngineState& state, Variables& vars, int direction);
  // Back to the running game in the layout it had.
  void CloseHistory(EngineState& state, Variables& vars);
  int historyPosition() const { return historyPos_; }

 private:
  // The row with logical number `row` (0 oldest .. logRow_ being filled).
  static int Physical(int row) { return row >= kBacklogRows ? row - kBacklogRows : row; }
  char* RowData(int row) { return buffer_.data() + Physical(first_ + row) * kBacklogRowSize; }
  const char* RowData(int row) const { return buffer_.data() + Physical(first_ + row) * kBacklogRowSize; }

  std::array<char, kBacklogRows * kBacklogRowSize> buffer_{};
  int first_ = 0;   // physical row of logical row 0
  int logRow_ = 0;  // logical row being filled
  int length_ = 0;  // bytes in it so far
  char* current_ = buffer_.data();  // RowData(logRow_)
  std::string pageVoices_;
  int pageCounter_ = 0;
  int historyPos_ = 0;          // 0 while the history is not shown
  int32_t historyLayout_ = 0;   // S150 when the history opened
};

}  // namespace kv
