#pragma once
// The message window's page of text as it is stored: 20 rows of 100 bytes,
// each glyph's bytes at its column (a one-byte glyph's second byte is 0).

#include <array>
#include <cstdint>
#include <string>

namespace kv {

inline constexpr int kTextGridRows = 20;
inline constexpr int kTextGridColumns = 100;

using TextGrid = std::array<std::array<uint8_t, kTextGridColumns>, kTextGridRows>;

// One row of kTextGridColumns cells as text: empty cells show as blanks, so
// indents and wide spacing stay visible; blanks at the end are dropped.
// `doubleByte` says whether a byte from 0x80 up starts a two-byte glyph (the
// Shift-JIS games) or is a glyph of its own (single-byte code pages).
inline std::string GridRowText(const uint8_t* row, bool doubleByte = true) {
  std::string text;
  for (int c = 0; c < kTextGridColumns; ++c) {
    const uint8_t b = row[c];
    if (b == 0) {
      text += ' ';
      continue;
    }
    text += static_cast<char>(b);
    if (doubleByte && b >= 0x80 && c + 1 < kTextGridColumns && row[c + 1] != 0) text += static_cast<char>(row[++c]);
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace kv
