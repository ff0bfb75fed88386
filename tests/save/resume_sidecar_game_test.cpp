// Saved games in a running engine across an update of the game's scripts:
// a game saved inside a called script, loaded after lines were added to the
// caller and to the called script, plays on from the same lines; the
// sidecar's life beside its slot.

#include <gtest/gtest.h>

#include <filesystem>

#include "base/files.h"
#include "save/resume_sidecar.h"
#include "script_test_support.h"

namespace kv {
namespace {

using test::ScriptRun;

void Click(ScriptRun& run) {
  if (run.e().clickWait == 1) run.engine->messageWindow.NewPage();
  run.e().clickWait = 0;
  run.StepUntilWait();
  if (run.e().lineDone && run.e().readPos >= run.engine->loader.scriptSize() && run.e().callDepth > 0) {
    run.Step();  // the end of a called script returns to its caller
    run.StepUntilWait();
  }
}

std::string Page(ScriptRun& run) {
  std::string text;
  // The rows without the blanks that indent them.
  for (const std::string& row : run.Rows()) {
    const size_t start = row.find_first_not_of(' ');
    if (start != std::string::npos) text += row.substr(start);
  }
  return text;
}

const char* kMain = "First page.\n\\\n*call sub\nBack in main.\n\\\n";
const char* kSub = "Sub one.\n\\\nSub two.\n\\\nSub three.\n\\\n";

TEST(ResumeSidecarGame, SavedInsideACallResumesAtTheSameLinesOfTheUpdatedScripts) {
  ScriptRun before({{"main", kMain}, {"sub", kSub}});
  before.StepUntilWait();
  Click(before);
  Click(before);
  ASSERT_EQ(Page(before), "Sub two.");
  ASSERT_EQ(before.e().callDepth, 1);
  SaveSlots& saved = before.engine->saves;
  saved.QuickSave();
  ASSERT_TRUE(FileExists(saved.SidecarPath(99)));

  // Lines added above the call in "main" and above the saved place in "sub".
  ScriptRun after({{"main", "; the title changed\nA new first page.\n\\\nFirst page.\n\\\n*call sub\nBack in main.\n\\\n"},
                   {"sub", "Sub one.\n\\\nAn added page.\n\\\nSub two.\n\\\nSub three.\n\\\n"}});
  SaveSlots& saves = after.engine->saves;
  ASSERT_TRUE(MakeDirectories(saves.directory()));
  std::filesystem::copy_file(saved.SlotPath(99), saves.SlotPath(99));
  std::filesystem::copy_file(saved.SidecarPath(99), saves.SidecarPath(99));
  saves.QuickLoad();
  EXPECT_EQ(saves.updatedScripts(), (std::vector<std::string>{"sub", "main"}));
  EXPECT_TRUE(after.Diagnosed("the game was updated since this save (changed: sub, main)"));
  EXPECT_EQ(Page(after), "Sub two.");
  Click(after);
  EXPECT_EQ(Page(after), "Sub three.");
  Click(after);
  EXPECT_EQ(Page(after), "Back in main.");
  EXPECT_EQ(after.e().callDepth, 0);

  // Saved again in the updated game, the same game loads without a word.
  saves.QuickSave();
  Click(after);
  saves.QuickLoad();
  EXPECT_TRUE(saves.updatedScripts().empty());
  EXPECT_EQ(Page(after), "Back in main.");
}

TEST(ResumeSidecarGame, TheSidecarFollowsItsSlot) {
  ScriptRun run({{"main", kMain}, {"sub", kSub}});
  run.StepUntilWait();
  SaveSlots& saves = run.engine->saves;
  ASSERT_TRUE(saves.SaveGame(7, true, "first"));
  const auto slot = ReadWholeFile(saves.SlotPath(7));
  const auto bytes = ReadWholeFile(saves.SidecarPath(7));
  ASSERT_TRUE(slot && bytes);
  const Result<save::Sidecar> sidecar = save::DecodeSidecar(*bytes);
  ASSERT_TRUE(sidecar.ok()) << sidecar.error();
  EXPECT_EQ(sidecar->slot, 7);
  EXPECT_EQ(sidecar->gameId, "t");
  EXPECT_EQ(sidecar->slotIdentity, save::SlotIdentity(*slot));
  // The slot file is the same with or without its sidecar.
  EXPECT_EQ(slot->size(), save::kSlotFileSize);

  // A damaged sidecar is set aside and the slot loads.
  std::vector<uint8_t> damaged = *bytes;
  damaged[damaged.size() / 2] ^= 0x10;
  ASSERT_TRUE(WriteFileAtomically(saves.SidecarPath(7), damaged));
  EXPECT_TRUE(saves.LoadGame(7, true));
  EXPECT_TRUE(run.Diagnosed("save07.pos is ignored: the checksum does not match"));

  // Deleting the slot in the save list deletes its sidecar.
  SaveListMemory memory;
  SaveList list(false, saves.directory(), memory, {});
  ASSERT_EQ(list.SlotOf(6), 7);
  list.Select(6);
  list.DeleteSelected();
  EXPECT_FALSE(FileExists(saves.SlotPath(7)));
  EXPECT_FALSE(FileExists(saves.SidecarPath(7)));
}

}  // namespace
}  // namespace kv
