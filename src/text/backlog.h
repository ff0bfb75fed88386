#pragma once
// The backlog of read text: the last 200 rows as the player saw them, each a
// zero-terminated Shift-JIS row of at most 69 bytes, plus the voice list of
// the page being read, and the last 20 pages for the page history. The
// viewer that shows them is the BacklogViewer.
//
// Saved games hold the buffer as 201 rows of 70 bytes, oldest first, the row
// being filled last. In memory the rows form a ring, so that dropping the
// oldest row when the buffer is full moves nothing.

#include <algorithm>
#include <array>
#include <cstring>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "text/text_grid.h"

namespace kv {

inline constexpr int kBacklogRows = 201;
inline constexpr int kBacklogRowSize = 70;
inline constexpr int kHistoryPages = 20;
inline constexpr size_t kPageSceneSize = 128;   // bytes stored, the NUL included
inline constexpr size_t kPageVoicesSize = 256;

// One page of the history as it looked.
struct PageRecord {
  TextGrid grid{};
  std::string scene;    // background name, a comma, the standing pictures
  int32_t layout = 0;   // S150: 0 window, 1 full screen
  int32_t overlay = 0;  // S023, the overlay's opacity then (kept with saved games)
  std::string voices;   // each voice of the page followed by a blank
};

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
  // Records the page at a page wait into the history ring: its text grid,
  // its scene (background name, a comma, the standing pictures) and layout,
  // and the page's voice list, which starts again empty. With `advance`
  // false the next record overwrites this one (line waits).
  void RecordPage(const TextGrid& grid, std::string_view scene, int32_t layout, int32_t overlay, bool advance);
  void ClearHistory() { pageCounter_ = 0; }

  // Rows with text, oldest first, for state dumps (the row being filled last).
  std::vector<std::string> Rows() const;
  // Row `row` (0 oldest .. logRow() being filled) as stored, up to its NUL.
  std::string_view RowText(int row) const {
    const char* data = RowData(row);
    return {data, strnlen(data, kBacklogRowSize)};
  }
  // The buffer in its stored layout: 201 rows of 70 bytes, oldest first.
  std::array<char, kBacklogRows * kBacklogRowSize> Stored() const;
  int logRow() const { return logRow_; }

  // The page history: 20 recorded pages in a ring indexed by the page
  // counter modulo 20.
  const PageRecord& page(int entry) const { return pages_[((entry % kHistoryPages) + kHistoryPages) % kHistoryPages]; }
  PageRecord& page(int entry) { return pages_[((entry % kHistoryPages) + kHistoryPages) % kHistoryPages]; }
  int32_t pageCounter() const { return pageCounter_; }
  void SetPageCounter(int32_t counter) { pageCounter_ = counter; }

  // Saved games: the offset of the next character in the stored layout, and
  // putting a stored buffer back (`rows`: whole rows, oldest first; rows it
  // lacks are empty) with its row being filled and that offset, clamped to
  // the buffer and the row's text.
  int logPos() const { return logRow_ * kBacklogRowSize + length_; }
  void Restore(std::span<const uint8_t> rows, int logRow, int logPos);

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
  int32_t pageCounter_ = 0;
  std::array<PageRecord, kHistoryPages> pages_{};
};

}  // namespace kv
