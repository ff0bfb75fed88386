#include "text/backlog.h"

#include <algorithm>
#include <cstring>

#include "logic/variables.h"
#include "shell/engine_state.h"

namespace kv {

void Backlog::Clear() {
  buffer_.fill(0);
  first_ = 0;
  logRow_ = 0;
  length_ = 0;
  current_ = buffer_.data();
  pageVoices_.clear();
}

void Backlog::Unappend(size_t count) {
  length_ = std::max(0, length_ - static_cast<int>(count));
  current_[length_] = 0;
}

void Backlog::CloseRow() {
  current_[length_] = 0;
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
  if (!RowEmpty()) CloseRow();
  Append(text);
  CloseRow();
}

void Backlog::AddPageVoice(std::string_view name) {
  // The list holds at most 255 bytes; later voices of a long page are not kept.
  if (pageVoices_.size() + name.size() + 1 > 255) return;
  pageVoices_.append(name);
  pageVoices_ += ' ';
}

void Backlog::RecordPage(bool advance) {
  // The history entries themselves (text grid, scene, voices) are kept by the
  // page-history viewer; here the running voice list starts again.
  pageVoices_.clear();
  if (advance) ++pageCounter_;
}

void Backlog::OpenHistory(EngineState& state, Variables& vars) {
  // The pages themselves are not stored yet: a history that showed nothing
  // would only look like a frozen game, so it stays closed until they are.
  if (!kPageHistoryStored) return;
  // With fewer than two recorded pages there is no page before the one on
  // screen (its entry number would be negative).
  if (vars.S(28) == 0 || state.choiceState != 0 || pageCounter_ < 2) return;
  historyLayout_ = vars.S(150);
  historyPos_ = 2;
  state.engineMode = ModeHistoryView;
}

void Backlog::HistoryStep(EngineState& state, Variables& vars, int direction) {
  if (historyPos_ == 0) return;
  if (direction > 0) {
    if (historyPos_ < 20 && pageCounter_ - historyPos_ > 0) ++historyPos_;
    return;
  }
  --historyPos_;
  if (historyPos_ <= 1) CloseHistory(state, vars);
}

void Backlog::CloseHistory(EngineState& state, Variables& vars) {
  vars.S(37) = 0xFFFFFF;
  vars.S(60) = 0;
  vars.S(150) = historyLayout_;
  state.engineMode = ModeScript;
  historyPos_ = 0;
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
  for (int r = 0; r < kBacklogRows; ++r) std::memcpy(stored.data() + r * kBacklogRowSize, RowData(r), kBacklogRowSize);
  return stored;
}

}  // namespace kv
