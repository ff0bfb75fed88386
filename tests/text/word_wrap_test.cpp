// Text of translated games: a single-byte code page, proportional glyphs,
// rows broken at spaces, pages continued after a click, ruby over its word.

#include <gtest/gtest.h>

#include <algorithm>

#include "script_test_support.h"

namespace kv {
namespace {

using test::ScriptRun;

// A window of two text rows (rows 1 and 2; row 0 is the speaker's), each
// (40 - 2) x 10 = 380 pixels wide.
const std::string kTranslated =
    "CODE_PAGE:1252\nTX_WORD_WRAP:1\nFONT_NAME:DejaVu Sans\nTXW_OFS_X:20\nTXW_OFS_Y:400\nTXW_SIZE_X:600\n"
    "TXW_SIZE_Y:150\nTX_OFS_X:10\nTX_OFS_Y:10\nTX_PITCH_X:10\nTX_PITCH_Y:30\nMOJI_MAX_X:40\nMOJI_MAX_Y:3\n";

const std::string kSentence =
    "The shop on the corner sold caf\xC3\xA9 cr\xC3\xA8me, cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e and tarte tatin to "
    "everyone passing by in the long summer evenings, until the ferry stopped running.";

struct WrapRun : ScriptRun {
  explicit WrapRun(const std::string& main) : ScriptRun({{"main", main}}, kTranslated) {}
  void Click() { engine->OnMouseDown(MouseButton::Left, 400, 300, {}); }
  // The rows the window shows, as UTF-8.
  std::vector<std::string> Shown() {
    std::vector<std::string> rows;
    for (const std::string& row : Rows()) rows.push_back(engine->config.encoding.ToUtf8(row));
    return rows;
  }
};

std::string Trimmed(std::string text) {
  text.erase(0, text.find_first_not_of(' '));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

TEST(WordWrap, RowsBreakAtSpacesAndALongPageGoesOnAfterAClickWithTheBacklogKeepingTheRows) {
  WrapRun run(kSentence + "\n\\\n*end\n");
  std::vector<std::string> seen;
  int pages = 0;
  for (; pages < 5; ++pages) {
    run.StepUntilWait();
    ASSERT_EQ(run.e().clickWait, WaitPageEnd) << pages;
    const auto rows = run.Shown();
    ASSERT_LE(rows.size(), 3u);  // row 0 (the speaker's) and two rows of text
    for (size_t r = 1; r < rows.size(); ++r) seen.push_back(Trimmed(rows[r]));
    const bool lastPage = run.e().lineDone;
    run.Click();
    if (lastPage) break;
  }
  // More than one page, and every row ends at a space: the rows joined by
  // single spaces give the sentence back.
  EXPECT_GE(pages, 1);
  std::string joined;
  for (const std::string& row : seen) joined += (joined.empty() ? "" : " ") + row;
  EXPECT_EQ(joined, kSentence);
  // The backlog holds the same rows, in the game's bytes.
  std::vector<std::string> logged;
  for (const std::string& row : run.engine->backlog.Rows())
    if (!row.empty()) logged.push_back(Trimmed(run.engine->config.encoding.ToUtf8(row)));
  EXPECT_EQ(logged, seen);
}

TEST(WordWrap, HalfWidthGlyphsAdvanceByTheirOwnWidths) {
  WrapRun run("iiiiWWWW\n\\\n");
  run.StepUntilWait();
  int x0, x4, x8, y;
  run.engine->messageWindow.GridPosition(1, 2, x0, y);
  run.engine->messageWindow.GridPosition(1, 6, x4, y);
  run.engine->messageWindow.GridPosition(1, 10, x8, y);
  EXPECT_GT(x4 - x0, 0);
  EXPECT_GT(x8 - x4, 2 * (x4 - x0));  // four W are far wider than four i
  // The grid keeps one byte a glyph, as in the fixed layout.
  EXPECT_EQ(run.Rows().at(1), "  iiiiWWWW");
}

TEST(WordWrap, RubyIsCentredOverAWordThatWrappedAndStaysInTheWindow) {
  // Words that fill row 1 so far that "lighthouse" no longer fits: it and
  // its ruby go to the next row.
  std::string words;
  {
    WrapRun measure("\n");
    GlyphRenderer& glyphs = measure.engine->glyphs;
    while (glyphs.TextWidth(words + "lighthouse") <= 380) words += "at the ";
  }
  WrapRun plain(words + "lighthouse\n\\\n");
  WrapRun ruby(words + "<phare>lighthouse\n\\\n");
  plain.StepUntilWait();
  ruby.StepUntilWait();
  ASSERT_EQ(ruby.Shown().at(2), "  lighthouse");
  // The pixels the ruby changed: above the word on row 2, centred over it.
  const Bitmap& a = plain.engine->stage.frameBitmap;
  const Bitmap& b = ruby.engine->stage.frameBitmap;
  int left = Bitmap::kStageWidth, right = -1, top = Bitmap::kStageHeight, bottom = -1;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (std::memcmp(a.Row(y) + 3 * x, b.Row(y) + 3 * x, 3) != 0) {
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
      }
  ASSERT_GE(right, 0) << "no ruby drawn";
  int wordX, rowY, wordEnd, unused;
  ruby.engine->messageWindow.GridPosition(2, 2, wordX, rowY);
  ruby.engine->messageWindow.GridPosition(2, 12, wordEnd, unused);
  EXPECT_NEAR((left + right) / 2, (wordX + wordEnd) / 2, 4);
  EXPECT_GE(top, rowY - 7);
  EXPECT_LT(bottom, rowY + 10);
  EXPECT_GE(left, 20);
  EXPECT_LT(right, 620);
}

TEST(WordWrap, ASingleBytePageHasNoLeadBytesAndNoShiftJisWaitCharacters) {
  // In CP1251 0x81 0xA5 is two letters ("\xD0\x83\xD2\x90"); in Shift-JIS the
  // same bytes would be the page-end triangle.
  ScriptRun run({{"main", "\xD0\x83\xD2\x90 \xD0\x96\n\\\n"}}, "CODE_PAGE:1251\n");
  run.StepUntilWait();
  EXPECT_EQ(run.e().clickWait, WaitPageEnd);
  EXPECT_TRUE(run.e().lineDone);
  EXPECT_EQ(run.Rows().at(1), "  \x81\xA5 \xC6");
}

}  // namespace
}  // namespace kv
