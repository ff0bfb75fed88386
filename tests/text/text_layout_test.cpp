/*
 * Checks the text layout. LayOutPage cuts script lines into rows and pages under WrapRules,
 * measuring each glyph with a width function the caller supplies. RubyX places ruby text over its
 * word within given window bounds. Lay turns each laid row back into the bytes of its source line,
 * so the expected pages read as plain strings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/text_layout.h"

namespace kv {
namespace {

// Glyphs 10 pixels wide, blanks 5; rows of 100 pixels, text rows 1..3.
int Width(std::string_view glyph) { return glyph == " " ? 5 : 10 * static_cast<int>(glyph.size()); }
// "The ferry" measures 3 * 10 + 5 + 5 * 10 = 85 pixels; adding " left" makes 130, over 100, so
// "left" starts the next row. The second field caps a row's bytes, and at 69 it never binds for
// these lines.
constexpr WrapRules kRules{100, 69, 1, 3};

using Pages = std::vector<std::vector<std::string>>;

// row.line indexes the input lines, and begin and end are byte offsets into that line.
Pages Lay(const std::vector<std::string_view>& lines, const WrapRules& rules = kRules) {
  Pages shown;
  for (const LaidPage& page : LayOutPage(lines, TextEncoding(CodePage::Cp1252), Width, rules)) {
    shown.emplace_back();
    for (const LaidRow& row : page.rows) shown.back().push_back(std::string(lines[row.line].substr(row.begin, row.end - row.begin)));
  }
  return shown;
}

TEST(TextLayout, RowsBreakAtBlanksAndPagesHoldTheWindowsRows) {
  struct Case {
    const char* what;
    std::vector<std::string_view> lines;
    Pages expected;
  };
  const Case cases[] = {
      {"words move whole to the next row; the blank at the break is dropped",
       {"The ferry left an hour ago"},
       {{"The ferry", "left an", "hour ago"}}},
      {"a word longer than a row starts a row and breaks where it ends",
       {"a Supercalifragilistic day"},
       {{"a", "Supercalif", "ragilistic"}, {"day"}}},
      {"a quote stays with its word after a break",
       {"He said \"shopping\" now"},
       {{"He said", "\"shopping\"", "now"}}},
      {"each script line starts a row; rows past the window go on a new page",
       {"one", "two", "three", "four five"},
       {{"one", "two", "three"}, {"four five"}}},
      {"a page continued mid-line keeps the line's words whole",
       {"alpha beta", "gamma delta epsilon zeta eta theta"},
       {{"alpha beta", "gamma", "delta"}, {"epsilon", "zeta eta", "theta"}}},
      {"text codes, ruby and waits take no room",
       {"[col 2]Hi <ruby>there%20 friend"},
       {{"Hi <ruby>there%20", "friend"}}},
      {"accented letters are one byte each in CP1252",
       {"Caf\xE9 cr\xE8me br\xFBl\xE9" "e"},
       {{"Caf\xE9 cr\xE8me", "br\xFBl\xE9" "e"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Lay(c.lines), c.expected) << c.what;
}

TEST(TextLayout, ARowAlsoEndsWhereItsBytesWouldOverflowTheGrid) {
  // At 1000 pixels width never binds, so only the 6-byte cap does. "ab cd" is 5 bytes, and adding
  // " ef" would make 8.
  const WrapRules narrowBytes{1000, 6, 1, 3};
  EXPECT_EQ(Lay({"ab cd ef gh"}, narrowBytes), (Pages{{"ab cd", "ef gh"}}));
}

TEST(TextLayout, RubyIsCentredOverItsWordAndKeptInsideTheWindow) {
  struct Case {
    int wordX, wordWidth, rubyWidth, expected;
  };
  const Case cases[] = {
      {100, 60, 20, 120},  // centred
      {100, 20, 60, 80},   // wider than its word: hangs over both sides
      {2, 20, 60, 0},      // at the left edge: moved right
      {480, 20, 60, 440},  // at the right edge: moved left
  };
  // The ruby starts at wordX + (wordWidth - rubyWidth) / 2 and is clamped to the span 0..500. So
  // 100 + 20 = 120 and 100 - 20 = 80. Next, 2 - 20 = -18 becomes 0. Last, 480 - 20 = 460 would end
  // at 520, so it becomes 500 - 60 = 440.
  for (const Case& c : cases) EXPECT_EQ(RubyX(c.wordX, c.wordWidth, c.rubyWidth, 0, 500), c.expected) << c.wordX;
}

}  // namespace
}  // namespace kv
