/*
 * Keeps the text log as a ring of fixed-size rows in one flat buffer. Logical row 0 is the oldest
 * and sits at physical row first_; Physical wraps first_ + row back into the buffer. Append and
 * Unappend edit the row being filled through current_. CloseRow moves to the next row, or turns
 * the ring once it is full. Stored and Restore convert to and from the oldest-first layout that
 * saved games use, while the page records and the page's voice list are kept beside the rows.
 */
#include "text/backlog.h"

#include <algorithm>
#include <cstring>


namespace kv {

// With first_ and logRow_ both zero, the row being filled is the start of the buffer. The page
// history and pageCounter_ are left alone.
void Backlog::Clear() {
  buffer_.fill(0);
  first_ = 0;
  logRow_ = 0;
  length_ = 0;
  current_ = buffer_.data();
  pageVoices_.clear();
}

void Backlog::Unappend(size_t count) {
  // The length stops at zero: a count of 5 on a row holding 3 bytes leaves it empty.
  length_ = std::max(0, length_ - static_cast<int>(count));
  current_[length_] = 0;
}

void Backlog::CloseRow() {
  current_[length_] = 0;
  // Until logRow_ reaches 200 there is a fresh row to move to. After that first_ steps instead, so
  // the physical row with the oldest text becomes the one being filled, and the memset below wipes
  // it.
  if (logRow_ < kBacklogRows - 1) {
    ++logRow_;
  } else {
    first_ = Physical(first_ + 1);  // the oldest row becomes the new one
  }
  length_ = 0;
  current_ = RowData(logRow_);
  std::memset(current_, 0, kBacklogRowSize);
}

void Backlog::AppendRow(std::string_view text) {
  // A partly filled row is closed first so the text stands alone; an empty row is reused.
  if (!RowEmpty()) CloseRow();
  Append(text);
  CloseRow();
}

void Backlog::AddPageVoice(std::string_view name) {
  // The list holds at most 255 bytes; later voices of a long page are not kept.
  if (pageVoices_.size() + name.size() + 1 > kPageVoicesSize - 1) return;
  pageVoices_.append(name);
  pageVoices_ += ' ';
}

void Backlog::RecordPage(const TextGrid& grid, std::string_view scene, int32_t layout, int32_t overlay,
                         bool advance) {
  PageRecord& record = page(pageCounter_);
  record.grid = grid;
  record.scene = std::string(scene.substr(0, kPageSceneSize - 1));
  record.layout = layout;
  record.overlay = overlay;
  record.voices = pageVoices_;
  pageVoices_.clear();
  // Without advance the counter stays, so the same ring slot is written again.
  if (advance) ++pageCounter_;
}

std::vector<std::string> Backlog::Rows() const {
  std::vector<std::string> rows;
  for (int r = 0; r <= logRow_; ++r) {
    const char* row = RowData(r);
    const size_t length = strnlen(row, kBacklogRowSize);
    if (length > 0) rows.emplace_back(row, length);
  }
  return rows;
}

std::array<char, kBacklogRows * kBacklogRowSize> Backlog::Stored() const {
  std::array<char, kBacklogRows * kBacklogRowSize> stored{};
  // Unrolls the ring so stored row 0 is logical row 0, wherever first_ points.
  for (int r = 0; r < kBacklogRows; ++r) std::memcpy(stored.data() + r * kBacklogRowSize, RowData(r), kBacklogRowSize);
  return stored;
}

void Backlog::Restore(std::span<const uint8_t> rows, int logRow, int logPos) {
  buffer_.fill(0);
  std::memcpy(buffer_.data(), rows.data(), std::min(rows.size(), buffer_.size()));
  first_ = 0;
  logRow_ = std::clamp(logRow, 0, kBacklogRows - 1);
  current_ = RowData(logRow_);
  // With logRow 7 and logPos 500, the offset is 500 - 490 = 10, cut back to the row's stored text
  // length.
  length_ = std::clamp(logPos - logRow_ * kBacklogRowSize, 0,
                       static_cast<int>(strnlen(current_, kBacklogRowSize - 1)));
  current_[length_] = 0;
  pageVoices_.clear();
}

}  // namespace kv
