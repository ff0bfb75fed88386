#pragma once
// The layout rule of word-wrapped text (games that set TX_WORD_WRAP):
// half-width glyphs advance by their own widths, rows break at spaces, a
// word longer than a row breaks where the row ends, and a page holds as many
// rows as the window has; text that would run past them goes on a new page.
//
// The engine types glyph by glyph and asks FitWord before the first glyph
// of each word and FitGlyph before every other one; LayOutPage runs the same
// rule over whole lines for tools that warn about text overflowing its
// window. Both measure glyphs through a callback, so the rule needs no font.
//
// The byte layout stays that of the fixed grid: a row's glyphs lie in
// consecutive grid columns after the row's margin, so a row also ends when
// its bytes would not fit the grid or a backlog row.

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "base/text_encoding.h"

namespace kv {

// The width in pixels of one glyph (one character's bytes).
using GlyphWidth = std::function<int(std::string_view glyph)>;

struct WrapRules {
  int rowWidth = 0;  // pixels from the row's first glyph to its right margin
  int rowBytes = 0;  // bytes a row may hold
  int firstRow = 0;  // the page's first text row
  int lastRow = 0;   // its last text row
};

// Where the typing position stands.
struct Pen {
  int x = 0;      // pixels from the row's first glyph
  int bytes = 0;  // bytes placed in the row
  int row = 0;
};

enum class Fit { Here, NextRow, NextPage };

// Before the first glyph of a word `wordWidth` pixels and `wordBytes` bytes
// long: whether it goes at the pen, at the start of the next row, or on a
// new page. A word that is too long for any row starts where it is (or on
// the next row when its own row already holds text) and breaks glyph by
// glyph.
Fit FitWord(const Pen& pen, int wordWidth, int wordBytes, const WrapRules& rules);
// Before any other glyph: whether it still fits the row.
Fit FitGlyph(const Pen& pen, int glyphWidth, int glyphBytes, const WrapRules& rules);

// The word that starts `text`: the bytes up to a blank, a text code ('[',
// '<', '%') or the end. Empty when the text starts with one of those.
std::string_view LeadingWord(std::string_view text, const TextEncoding& encoding);
// The width of `word`, glyph by glyph.
int WordWidth(std::string_view word, const TextEncoding& encoding, const GlyphWidth& width);

// The left edge of ruby `rubyWidth` pixels wide over a word at `wordX`,
// `wordWidth` wide: centred over the word, and moved as little as needed to
// lie within [left, right).
int RubyX(int wordX, int wordWidth, int rubyWidth, int left, int right);

// One row of laid-out text: the line it comes from and the byte range of it
// the row shows (blanks at a break are left out).
struct LaidRow {
  size_t line = 0;
  size_t begin = 0, end = 0;
};
struct LaidPage {
  std::vector<LaidRow> rows;
};

// Lays out the text lines of one page (script text lines between two page
// waits; text codes take no room) as the engine types them: each line
// starts a row of its own, and rows that do not fit the window's rows go on
// further pages.
std::vector<LaidPage> LayOutPage(const std::vector<std::string_view>& lines, const TextEncoding& encoding,
                                 const GlyphWidth& width, const WrapRules& rules);

}  // namespace kv
