// The save and load window's rows, preview, comment, deletion, sort and
// remembered row, over slot files in a temporary folder (no drawing).

#include <gtest/gtest.h>

#include <filesystem>

#include "base/files.h"
#include "base/sjis.h"
#include "save/save_format.h"
#include "save/save_list.h"
#include "test_support.h"

namespace kv {
namespace {

using test::TempDir;

// A slot file with a header, a thumbnail of one colour and a page of text.
void WriteSlot(const TempDir& dir, int slot, const std::string& title, const std::string& comment,
               uint8_t shade = 0x40, std::vector<std::string> page = {}) {
  save::SlotFile f;
  f.header.date = save::DateText(2026, 12, slot % 28 + 1, 10, 20, 30);
  f.header.title = title;
  f.header.comment = comment;
  f.thumbnail.fill(shade);
  for (size_t r = 0; r < page.size(); ++r)
    std::copy(page[r].begin(), page[r].end(), f.textGrid.begin() + r * 100 + 2);  // text starts at column 2
  ASSERT_TRUE(WriteFileAtomically(SlotFilePath(dir.path(), slot), save::EncodeSlotFile(f)));
}

struct Calls {
  std::vector<std::pair<int, std::string>> saved;
  std::vector<int> loaded;
};

SaveList::Actions Record(Calls& calls) {
  return {[&calls](int slot, const std::string& comment) {
            calls.saved.emplace_back(slot, comment);
            return true;
          },
          [&calls](int slot) {
            calls.loaded.push_back(slot);
            return true;
          }};
}

std::vector<int> Slots(const SaveList& list) {
  std::vector<int> slots;
  for (int r = 0; r < list.RowCount(); ++r) slots.push_back(list.SlotOf(r));
  return slots;
}

TEST(SaveList, RowsComeFromTheSlotHeaders) {
  TempDir dir;
  WriteSlot(dir, 2, "Prologue", "by the sea");
  WriteSlot(dir, 99, "Chapter 1", "Quick Save");
  SaveListMemory memory;
  Calls calls;
  SaveList save(true, dir.path(), memory, Record(calls));
  SaveList load(false, dir.path(), memory, Record(calls));
  // Slot 99, the quick save, can be loaded but not chosen for saving.
  ASSERT_EQ(save.RowCount(), 98);
  ASSERT_EQ(load.RowCount(), 99);
  EXPECT_EQ(load.RowText(98)[0], "99");
  EXPECT_EQ(load.RowText(98)[3], "Quick Save");
  const std::array<std::string, 4> used{"02", "2026/12/03 10:20:30", " Prologue", "by the sea"};
  const std::array<std::string, 4> unused{"01", "Unused", "", ""};
  EXPECT_EQ(save.RowText(1), used);
  EXPECT_EQ(save.RowText(0), unused);
  EXPECT_TRUE(save.RowUsed(1));
  EXPECT_FALSE(save.RowUsed(0));
}

TEST(SaveList, ThePreviewShowsTheThumbnailPageAndComment) {
  TempDir dir;
  WriteSlot(dir, 1, "t", "note", 0x5A, {"first line", "", "third line"});
  SaveListMemory memory;
  Calls calls;
  SaveList list(false, dir.path(), memory, Record(calls));
  list.Select(0);
  ASSERT_EQ(list.Thumbnail().Width(), 160);
  ASSERT_EQ(list.Thumbnail().Height(), 120);
  EXPECT_EQ(list.Thumbnail().Row(119)[159 * 3], 0x5A);
  // Empty lines of the page are left out; the empty cells before the text are no end of it.
  EXPECT_EQ(list.PageLines(), (std::vector<std::string>{"first line", "third line"}));
  EXPECT_EQ(list.Comment(), "note");
  // An unused row: the placeholder, no text, no comment.
  list.Select(1);
  EXPECT_NE(list.Thumbnail().Row(0)[0], 0x5A);
  EXPECT_TRUE(list.PageLines().empty());
  EXPECT_EQ(list.Comment(), "");
}

TEST(SaveList, CommentsAreCutToThirtyBytesOfWholeCharacters) {
  const std::string kana = "\x82\xA0";  // one double-byte character
  std::string twenty, fifteen;
  for (int i = 0; i < 20; ++i) twenty += kana;
  for (int i = 0; i < 15; ++i) fifteen += kana;
  const struct {
    std::string typed, stored;
  } cases[] = {
      {twenty, fifteen},                                                // 40 bytes: the first 30
      {"a" + twenty, "a" + fifteen.substr(0, 28)},                      // 30 would split a character: 29
      {std::string(35, 'x'), std::string(30, 'x')},
      {"short", "short"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    WriteSlot(dir, 4, "t", "old comment");
    const std::string path = SlotFilePath(dir.path(), 4);
    const auto before = ReadWholeFile(path).value();
    SaveListMemory memory;
    memory.row = 3;
    Calls calls;
    SaveList list(true, dir.path(), memory, Record(calls));
    EXPECT_EQ(list.SetComment(c.typed), c.stored);
    EXPECT_EQ(list.RowText(3)[3], c.stored);
    const auto after = ReadWholeFile(path).value();
    ASSERT_EQ(after.size(), save::kSlotFileSize);
    const std::string field(after.begin() + 96, after.begin() + 128);
    EXPECT_EQ(field, c.stored + std::string(32 - c.stored.size(), '\0'));
    // Nothing else in the file changed, and no temporary file was left.
    EXPECT_TRUE(std::equal(before.begin() + 128, before.end(), after.begin() + 128));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  }
  // Saving with a long comment passes the cut text on.
  TempDir dir;
  SaveListMemory memory;
  Calls calls;
  SaveList list(true, dir.path(), memory, Record(calls));
  EXPECT_TRUE(list.Act(twenty));
  ASSERT_EQ(calls.saved.size(), 1u);
  EXPECT_EQ(calls.saved[0], std::make_pair(1, fifteen));
  // A comment for a slot without a file writes nothing.
  EXPECT_FALSE(WriteSlotCommentFile(SlotFilePath(dir.path(), 5), "x"));
  EXPECT_FALSE(FileExists(SlotFilePath(dir.path(), 5)));
}

TEST(SaveList, DeletingEmptiesTheRowAtOnce) {
  TempDir dir;
  WriteSlot(dir, 3, "t", "c");
  SaveListMemory memory;
  memory.row = 2;
  Calls calls;
  SaveList list(false, dir.path(), memory, Record(calls));
  ASSERT_TRUE(list.RowUsed(2));
  list.DeleteSelected();
  EXPECT_FALSE(FileExists(SlotFilePath(dir.path(), 3)));
  EXPECT_EQ(list.RowText(2), (std::array<std::string, 4>{"03", "Unused", "", ""}));
  EXPECT_FALSE(list.RowUsed(2));
  EXPECT_TRUE(list.PageLines().empty());
}

TEST(SaveList, HeaderClicksSortForwardsBackwardsAndForwardsWithoutCase) {
  TempDir dir;
  WriteSlot(dir, 1, "t", "b-comment");
  WriteSlot(dir, 2, "t", "A-comment");
  WriteSlot(dir, 3, "t", "c-comment");
  SaveListMemory memory;
  memory.row = 1;  // slot 2
  Calls calls;
  SaveList list(false, dir.path(), memory, Record(calls));
  auto firstThree = [&] {
    const std::vector<int> slots = Slots(list);
    return std::vector<int>(slots.begin(), slots.begin() + 3);
  };
  auto lastThree = [&] {
    const std::vector<int> slots = Slots(list);
    return std::vector<int>(slots.end() - 3, slots.end());
  };
  list.SortBy(3);
  // Unused rows have no comment and come first; then A, b, c whatever the case.
  EXPECT_EQ(lastThree(), (std::vector<int>{2, 1, 3}));
  EXPECT_EQ(firstThree(), (std::vector<int>{4, 5, 6}));  // equal texts keep slot order
  list.SortBy(3);
  EXPECT_TRUE(list.SortDescending());
  EXPECT_EQ(firstThree(), (std::vector<int>{3, 1, 2}));
  list.SortBy(3);
  EXPECT_FALSE(list.SortDescending());
  EXPECT_EQ(lastThree(), (std::vector<int>{2, 1, 3}));
  // The selection stays with its slot.
  EXPECT_EQ(list.SlotOf(list.Selected()), 2);
  // Another column starts forwards; the sort is kept for the next opening.
  list.SortBy(0);
  list.SortBy(0);
  SaveList again(false, dir.path(), memory, Record(calls));
  EXPECT_EQ(again.SlotOf(0), 99);
  EXPECT_TRUE(again.SortDescending());
}

TEST(SaveList, ActionsByModeAndRow) {
  TempDir dir;
  WriteSlot(dir, 2, "t", "c");
  SaveListMemory memory;
  Calls calls;
  SaveList load(false, dir.path(), memory, Record(calls));
  load.Select(0);
  // Loading an unused row does nothing and the window stays open.
  EXPECT_FALSE(load.Act(""));
  EXPECT_TRUE(calls.loaded.empty());
  EXPECT_FALSE(load.ActionNeedsConfirm());
  load.Select(1);
  EXPECT_TRUE(load.Act(""));
  EXPECT_EQ(calls.loaded, std::vector<int>{2});
  // Saving: an unused row at once, a used one after asking.
  SaveList save(true, dir.path(), memory, Record(calls));
  save.Select(0);
  EXPECT_FALSE(save.ActionNeedsConfirm());
  save.Select(1);
  EXPECT_TRUE(save.ActionNeedsConfirm());
  EXPECT_TRUE(save.Act("x"));
  EXPECT_EQ(calls.saved.back(), std::make_pair(2, std::string("x")));
}

TEST(SaveList, TheRowChosenLastIsSelectedNextTime) {
  TempDir dir;
  SaveListMemory memory;
  Calls calls;
  {
    SaveList load(false, dir.path(), memory, Record(calls));
    EXPECT_EQ(load.Selected(), 0);
    load.Select(98);
  }
  // The save list is one row shorter: its last row.
  SaveList save(true, dir.path(), memory, Record(calls));
  EXPECT_EQ(save.Selected(), 97);
  save.Select(41);
  SaveList load(false, dir.path(), memory, Record(calls));
  EXPECT_EQ(load.Selected(), 41);
}

}  // namespace
}  // namespace kv
