#include "text/message_window.h"

#include <algorithm>
#include <cstring>

#include "data/game_config.h"
#include "data/settings.h"
#include "logic/variables.h"
#include "shell/engine_state.h"
#include "text/backlog.h"

namespace kv {

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

// Characters that may hang past the right margin instead of starting a row
// (sorted, for a binary search; all are two-byte characters).
bool IsNoBreak(uint16_t code) {
  if (code < 0x8140 || code > 0x8396) return false;
  static constexpr uint16_t kNoBreak[] = {
      0x8140, 0x8141, 0x8142, 0x8148, 0x8149, 0x815B, 0x8160, 0x816A, 0x8176, 0x8178, 0x8193,
      0x81F4, 0x829F, 0x82A1, 0x82A3, 0x82A5, 0x82A7, 0x82C1, 0x82E1, 0x82E3, 0x82E5, 0x82EC,
      0x8340, 0x8342, 0x8344, 0x8346, 0x8348, 0x8362, 0x8383, 0x8385, 0x8387, 0x838E, 0x8396};
  return std::binary_search(std::begin(kNoBreak), std::end(kNoBreak), code);
}

uint16_t CodeOf(std::string_view glyph) {
  return glyph.size() >= 2 ? static_cast<uint16_t>(static_cast<uint8_t>(glyph[0]) << 8 | static_cast<uint8_t>(glyph[1]))
                           : static_cast<uint8_t>(glyph[0]);
}

}  // namespace

MessageWindow::MessageWindow(EngineState& state, Variables& vars, const GameConfig& config, const Settings& settings,
                             Backlog& backlog)
    : state_(state), vars_(vars), config_(config), settings_(settings), backlog_(backlog) {}

bool MessageWindow::FullScreenLayout() const { return vars_.S(150) != 0; }

void MessageWindow::ClearPageState() {
  state_.textRow = 0;
  state_.textCol = 0;
  // Only the rows this page wrote hold anything.
  std::memset(&textGrid_, 0, sizeof textGrid_[0] * usedRows_);
  std::memset(&colourGrid_, 0, sizeof colourGrid_[0] * usedRows_);
  usedRows_ = 0;
  pageEmpty_ = true;
  wideSpacing_ = false;
  colourIndex_ = 0;
  state_.pageChars = 0;
}

void MessageWindow::NewPage() {
  ClearPageState();
  vars_.S(37) = kWhite;
  state_.windowOpen = true;
  speakerName_.clear();
}

void MessageWindow::PlaceGlyph(std::string_view glyph) {
  if (glyph.empty()) return;
  if (!state_.windowOpen) NewPage();
  // Work on local copies: the grid stores are byte stores, which the compiler
  // must otherwise assume may change any field behind a reference.
  const bool fullScreen = FullScreenLayout();
  const int maxColumns = fullScreen ? config_.mojiMax2X : config_.mojiMaxX;
  const uint16_t code = CodeOf(glyph);
  int row = state_.textRow;
  int col = state_.textCol;
  if (!fullScreen && col == 0 && row == 0) row = 1;
  const int wrapAt = IsNoBreak(code) ? maxColumns + 2 : maxColumns;
  if (col >= wrapAt) {
    col = 0;
    row += 1;
    backlog_.CloseRow();
  }
  // Every row after the first is indented by one full-width character,
  // except where it opens with a quotation bracket or parenthesis.
  if (!fullScreen && col == 0 && row != 0 && code != 0x8175 && code != 0x8169) col = 2;
  // A page that runs past the grid keeps its position but is not stored.
  if (row >= 0 && row < kTextGridRows && col >= 0 && col + 1 < kTextGridColumns) {
    if (row >= usedRows_) usedRows_ = row + 1;
    const uint8_t first = static_cast<uint8_t>(glyph[0]);
    const uint8_t second = glyph.size() > 1 ? static_cast<uint8_t>(glyph[1]) : 0;
    textGrid_[row][col] = first;
    textGrid_[row][col + 1] = second;
    colourGrid_[row][col] = static_cast<uint8_t>(colourIndex_);
  }
  pageEmpty_ = false;
  state_.pageChars += 1;
  state_.textRow = row;
  state_.textCol = col + ((wideSpacing_ && !fullScreen) ? 3 : static_cast<int>(glyph.size()));
}

void MessageWindow::SetSpeaker(std::string_view name) {
  auto& row = textGrid_[0];
  row.fill(0);
  usedRows_ = std::max(usedRows_, 1);
  std::memcpy(row.data(), name.data(), std::min(name.size(), row.size() - 1));
  speakerName_ = std::string(name);
  pageEmpty_ = false;
  for (int i = 1; i < kSpeakerCount; ++i) {
    const Speaker& speaker = config_.speakers[i];
    if (speaker.defined && speaker.name == name) {
      vars_.S(37) = static_cast<int32_t>(speaker.colour);
      break;
    }
  }
}

void MessageWindow::OpenWindow() {
  if (state_.windowOpen) return;
  state_.windowOpen = true;
  pageEmpty_ = true;
}

void MessageWindow::CloseWindow() {
  if (FullScreenLayout()) return;
  wideSpacing_ = false;
  colourIndex_ = 0;
  state_.textRow = 0;
  state_.textCol = 0;
  if (state_.windowOpen) {
    state_.windowOpen = false;
    pageEmpty_ = true;
  }
}

void MessageWindow::TwSet(int32_t open) {
  ClearPageState();
  state_.windowOpen = open != 0;
}

void MessageWindow::Mode(int32_t mode) {
  vars_.S(37) = kWhite;
  if (mode == vars_.S(150)) return;
  ClearPageState();
  vars_.S(150) = vars_.S(150) != 0 ? 0 : 1;
}

void MessageWindow::Mark(int32_t number) {
  if (number < 0 || number > kMaxReadMark) return;
  uint8_t& byte = readMarks_[number / 8];
  const uint8_t bit = static_cast<uint8_t>(1 << (number % 8));
  if (byte & bit) {
    textAlreadyRead_ = true;
    return;
  }
  byte |= bit;
  if (settings_.seen != 0) {
    textAlreadyRead_ = false;
    state_.skipMode = 0;
    vars_.S(60) = 0;
  }
}

bool MessageWindow::ReadMarkSet(int32_t number) const {
  return number >= 0 && number <= kMaxReadMark && (readMarks_[number / 8] >> (number % 8) & 1);
}

int32_t MessageWindow::AutoDelay() const {
  const int32_t level = vars_.S(26);
  // Auto levels run 1..10; a script that stores 25 or more must not divide by zero.
  const int32_t divisor = std::max(1, 25 - level);
  return state_.pageChars / divisor + 2 * level + 2;
}

std::vector<std::string> MessageWindow::TextRows() const {
  std::vector<std::string> rows;
  for (const auto& row : textGrid_) {
    // Empty cells show as blanks, so indents and wide spacing stay visible.
    std::string text;
    for (int c = 0; c < kTextGridColumns; ++c) {
      uint8_t b = row[c];
      if (b == 0) {
        text += ' ';
        continue;
      }
      text += static_cast<char>(b);
      if (b >= 0x80 && c + 1 < kTextGridColumns && row[c + 1] != 0) text += static_cast<char>(row[++c]);
    }
    text.erase(text.find_last_not_of(' ') + 1);
    rows.push_back(text);
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

}  // namespace kv
