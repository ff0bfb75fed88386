/*
 * Works out where each glyph of word-wrapped text goes, then runs that rule over whole lines.
 * FitWord and FitGlyph share one test. A pen past lastRow goes to a new page, and an empty row
 * takes anything. Otherwise the row's pixel and byte budgets decide, and a miss moves to the next
 * row, or to a new page from the last row. LayOutPage walks each line glyph by glyph and skips
 * text codes. It asks FitWord at a word's first glyph, measuring the word with LeadingWord and
 * WordWidth, and FitGlyph after that. It adds each row's byte range to the current LaidPage.
 */
#include "text/text_layout.h"

#include <algorithm>

namespace kv {

namespace {

bool FitsRow(const Pen& pen, int width, int bytes, const WrapRules& rules) {
  // Both budgets must hold. With rowWidth 100 and pen.x 80, a 30-pixel item gives 110 and fails
  // even when its bytes would fit.
  return pen.x + width <= rules.rowWidth && pen.bytes + bytes <= rules.rowBytes;
}

// With lastRow 3, a pen on row 3 gives 4 > 3 and so NextPage; a pen on row 2 gives NextRow.
Fit Onwards(const Pen& pen, const WrapRules& rules) { return pen.row + 1 > rules.lastRow ? Fit::NextPage : Fit::NextRow; }

bool IsCodeStart(char c) { return c == '[' || c == '<' || c == '%'; }

// The bytes a text code at text[i] takes: "[...]", "<...>" or "%" with its
// digits (an unclosed bracket runs to the end, as the engine reads it).
size_t CodeLength(std::string_view text, size_t i) {
  // A "%" with no digits after it takes just its own byte.
  if (text[i] == '%') {
    size_t end = i + 1;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    return end - i;
  }
  const size_t close = text.find(text[i] == '[' ? ']' : '>', i + 1);
  // For "[ab]x" at i = 0 the close is found at 3, so the code takes 3 + 1 - 0 = 4 bytes.
  return close == std::string_view::npos ? text.size() - i : close + 1 - i;
}

}  // namespace

Fit FitWord(const Pen& pen, int wordWidth, int wordBytes, const WrapRules& rules) {
  if (pen.row > rules.lastRow) return Fit::NextPage;
  // pen.bytes == 0 means nothing is placed in the row yet, so even an over-long word is accepted
  // there; its later glyphs then go through FitGlyph and break where the row ends.
  if (pen.bytes == 0 || FitsRow(pen, wordWidth, wordBytes, rules)) return Fit::Here;
  return Onwards(pen, rules);
}

Fit FitGlyph(const Pen& pen, int glyphWidth, int glyphBytes, const WrapRules& rules) {
  if (pen.row > rules.lastRow) return Fit::NextPage;
  if (pen.bytes == 0 || FitsRow(pen, glyphWidth, glyphBytes, rules)) return Fit::Here;
  return Onwards(pen, rules);
}

std::string_view LeadingWord(std::string_view text, const TextEncoding& encoding) {
  size_t end = 0;
  while (end < text.size() && text[end] != ' ' && text[end] != '\0' && !IsCodeStart(text[end]))
    end += std::min(encoding.CharLength(text, end), text.size() - end);
  return text.substr(0, end);
}

int WordWidth(std::string_view word, const TextEncoding& encoding, const GlyphWidth& width) {
  int total = 0;
  for (size_t i = 0; i < word.size();) {
    const size_t length = encoding.CharLength(word, i);
    total += width(word.substr(i, length));
    i += length;
  }
  return total;
}

int RubyX(int wordX, int wordWidth, int rubyWidth, int left, int right) {
  // Integer division truncates toward zero. With wordX 100, wordWidth 40 and rubyWidth 60, x = 100
  // + (-20)/2 = 90. With left 95 that becomes 95. When the ruby is wider than right - left, the
  // outer max makes left win.
  const int x = wordX + (wordWidth - rubyWidth) / 2;
  return std::max(left, std::min(x, right - rubyWidth));
}

std::vector<LaidPage> LayOutPage(const std::vector<std::string_view>& lines, const TextEncoding& encoding,
                                 const GlyphWidth& width, const WrapRules& rules) {
  std::vector<LaidPage> pages(1);
  Pen pen{0, 0, rules.firstRow};
  for (size_t li = 0; li < lines.size(); ++li) {
    const std::string_view line = lines[li];
    // Each line after the first starts a fresh row even if the previous line was empty. A row
    // pushed past lastRow is caught by the next Fit call, which starts a new page.
    if (li > 0) pen = Pen{0, 0, pen.row + 1};
    LaidRow row{li, 0, 0};
    bool rowOpen = false;      // whether `row` holds a glyph yet
    bool continued = false;    // whether the row began at a break
    bool inWord = false;
    // Trailing blanks kept while they fitted are trimmed here. Only rows that received a glyph are
    // stored, so an empty line records no row but still uses up a row position.
    auto close = [&] {
      while (row.end > row.begin && line[row.end - 1] == ' ') --row.end;
      if (rowOpen) pages.back().rows.push_back(row);
      rowOpen = false;
    };
    for (size_t i = 0; i < line.size();) {
      if (IsCodeStart(line[i])) {
        // Codes take no room and leave the pen where it is. They end the current word, so the
        // glyph after a code is measured as the start of a new word.
        i += CodeLength(line, i);
        inWord = false;
        continue;
      }
      const size_t length = std::min(encoding.CharLength(line, i), line.size() - i);
      const std::string_view glyph = line.substr(i, length);
      const int w = width(glyph);
      if (glyph == " ") {
        inWord = false;
        // Blanks at a break are not shown: neither at the end of the row
        // nor at the start of the next.
        if ((continued && pen.bytes == 0) || FitGlyph(pen, w, 1, rules) != Fit::Here) {
          // A blank that would overflow is dropped instead of forcing a break. The next word then
          // decides the break itself.
          i += 1;
          continue;
        }
      } else {
        const std::string_view word = LeadingWord(line.substr(i), encoding);
        // Inside a word only the glyph itself must fit, so a word that was too long for a row
        // breaks at the row's end.
        const Fit fit = inWord ? FitGlyph(pen, w, static_cast<int>(length), rules)
                               : FitWord(pen, WordWidth(word, encoding, width), static_cast<int>(word.size()), rules);
        inWord = true;
        if (fit != Fit::Here) {
          close();
          if (fit == Fit::NextPage) pages.emplace_back();
          // A new page restarts at firstRow with an empty pen. The fresh row is then marked as
          // begun at a break, so blanks at its start are dropped.
          pen = Pen{0, 0, fit == Fit::NextPage ? rules.firstRow : pen.row + 1};
          continued = true;
        }
      }
      // The row's range begins at its first placed glyph, so codes and dropped blanks before it
      // fall outside. Codes between glyphs fall inside, because end follows the last glyph.
      if (!rowOpen) row = LaidRow{li, i, i};
      rowOpen = true;
      pen.x += w;
      pen.bytes += static_cast<int>(length);
      i += length;
      row.end = i;
    }
    close();
  }
  return pages;
}

}  // namespace kv
