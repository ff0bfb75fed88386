// Places in a script found again after the script was edited: by label, by
// the text of the line and by counting lines.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "save/resume_anchor.h"
#include "test_support.h"

namespace kv::save {
namespace {

// Wraps the string's bytes as unsigned bytes without copying, so the view is valid only while `s`
// lives.
std::span<const uint8_t> Bytes(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

// The offset of line `index` (from 0) of a NUL-lined script; its size past the last line.
int32_t LineOffset(const std::string& script, int index) {
  // Each step moves `pos` just past the next NUL. For "a\0bc\0", index 1 gives 2 and index 2 gives
  // 5, the size; the loop stops once `pos` reaches the size, so any larger index also gives the
  // size.
  int32_t pos = 0;
  for (int i = 0; i < index && pos < static_cast<int32_t>(script.size()); ++i)
    pos = static_cast<int32_t>(script.find('\0', pos)) + 1;
  return pos;
}

// Counts the NULs before `pos`, which is the index of the line that holds `pos`: in "a\0bc\0",
// offsets 2 to 4 all give 1.
int LineIndex(const std::string& script, int32_t pos) {
  int index = 0;
  for (int32_t i = 0; i < pos; ++i) index += script[i] == '\0';
  return index;
}

// Each case anchors a line of `original`, maps the anchor into an edited script, and checks where
// it lands. In these cases quality is 2 wherever the line's own text is found again, and 0 or 1
// where the place is only counted out from its label.
TEST(ResumeAnchor, FindsTheSameLineInTheEditedScript) {
  const std::string original = test::NulLines({
      "*gra bg 1",      // 0
      "Hello.",         // 1
      "\\",             // 2
      ":scene",         // 3
      "First line.",    // 4
      "\\",             // 5
      "Second line.",   // 6
      "\\",             // 7
      "Third line.",    // 8
      "\\",             // 9
      ":later",         // 10
      "Later.",         // 11
  });
  // `savedLine` indexes `original` and `expectedLine` indexes `edited`, both from 0.
  struct Case {
    const char* what;
    int savedLine;
    std::string edited;
    int expectedLine;
    int quality;
  };
  const Case cases[] = {
      {"unchanged", 6, original, 6, 2},
      {"lines above the label", 8,
       test::NulLines({"*gra bg 1", "Hello.", "\\", "New.", "\\", "More.", ":scene", "First line.", "\\",
                       "Second line.", "\\", "Third line.", "\\", ":later", "Later."}),
       11, 2},
      {"lines inside the block before the place", 8,
       test::NulLines({"*gra bg 1", "Hello.", "\\", ":scene", "First line.", "\\", "Inserted.", "\\", "Also.",
                       "Second line.", "\\", "Third line.", "\\", ":later", "Later."}),
       11, 2},
      {"the line itself translated: counted from the label", 6,
       test::NulLines({"*gra bg 1", "Hallo.", "\\", ":scene", "Erste Zeile.", "\\", "Zweite Zeile.", "\\",
                       "Dritte Zeile.", "\\", ":later", "Später."}),
       6, 0},
      {"a wait line: the one after the same text", 7,
       test::NulLines({"*gra bg 1", "Hello.", "\\", ":scene", "\\", "First line.", "\\", "Second line.", "\\",
                       "Third line.", "\\", ":later", "Later."}),
       8, 2},
      {"the block got shorter: its last line", 8,
       test::NulLines({"*gra bg 1", "Hello.", "\\", ":scene", "Eins.", "\\", ":later", "Later."}), 5, 0},
      {"the end of its block stays the end of its block", 10,
       test::NulLines({"*gra bg 1", ":scene", "Eins.", "\\", "Zwei.", ":later", "Later."}), 5, 1},
      {"the label gone, the text found elsewhere", 8,
       test::NulLines({"*gra bg 1", "Hello.", "\\", "Third line.", "\\"}), 3, 2},
      {"names compare without regard to case", 6,
       test::NulLines({"Prelude.", ":SCENE", "First line.", "\\", "Second line.", "\\"}), 4, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The anchor is always taken at the first byte of the saved line.
    const auto anchor = AnchorPosition(Bytes(original), LineOffset(original, c.savedLine));
    ASSERT_TRUE(anchor);
    const auto mapped = MapAnchor(Bytes(c.edited), *anchor);
    ASSERT_TRUE(mapped);
    EXPECT_EQ(LineIndex(c.edited, mapped->pos), c.expectedLine);
    // Landing on the right line is not enough: the mapped offset must be that line's first byte,
    // not a point inside it.
    EXPECT_EQ(mapped->pos, LineOffset(c.edited, c.expectedLine));  // the start of a line
    EXPECT_EQ(mapped->quality, c.quality);
  }
}

TEST(ResumeAnchor, TellsRepeatedLabelsApartAndGivesUpWhenNothingIsLeft) {
  const std::string script = test::NulLines({":loop", "a", "\\", ":loop", "b", "\\", "c"});
  const auto anchor = AnchorPosition(Bytes(script), LineOffset(script, 6));
  ASSERT_TRUE(anchor);
  EXPECT_EQ(anchor->label, "loop");
  EXPECT_EQ(anchor->labelOccurrence, 1u);
  EXPECT_EQ(anchor->line, 2u);
  const std::string edited = test::NulLines({":loop", "a", "\\", "x", ":loop", "b", "\\", "d"});
  EXPECT_EQ(LineIndex(edited, MapAnchor(Bytes(edited), *anchor)->pos), 7);

  // Neither the label nor the line's text: no place.
  EXPECT_FALSE(MapAnchor(Bytes(test::NulLines({"other", "text"})), *anchor));
}

TEST(ResumeAnchor, OffsetsInsideLinesAndOutsideTheScript) {
  const std::string script = test::NulLines({"one", ":l", "two", "three"});
  // The middle of "two" is anchored as its start.
  const auto inside = AnchorPosition(Bytes(script), LineOffset(script, 2) + 1);
  ASSERT_TRUE(inside);
  EXPECT_EQ(*inside, *AnchorPosition(Bytes(script), LineOffset(script, 2)));
  // Two bytes into "two" still resolves to the offset where "two" begins.
  EXPECT_EQ(StartOfLineAt(Bytes(script), LineOffset(script, 2) + 2), LineOffset(script, 2));
  // The end of the script is a place; past it or before it is not.
  const auto end = AnchorPosition(Bytes(script), static_cast<int32_t>(script.size()));
  ASSERT_TRUE(end);
  // An offset equal to the script size is accepted, but it anchors no line.
  EXPECT_FALSE(end->hasLine);
  EXPECT_FALSE(AnchorPosition(Bytes(script), static_cast<int32_t>(script.size()) + 1));
  EXPECT_FALSE(AnchorPosition(Bytes(script), -1));
  // An empty script has one place, its end.
  const auto empty = AnchorPosition({}, 0);
  ASSERT_TRUE(empty);
  EXPECT_EQ(MapAnchor({}, *empty)->pos, 0);
}

}  // namespace
}  // namespace kv::save
