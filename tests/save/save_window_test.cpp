// The save and load window in a running engine, driven headless by clicks
// at its widgets, typed text and keys: saving with a comment, overwriting
// after asking, deleting, loading (an "Unused" row keeps the window open),
// and the round trip through the real binary compared field by field.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "base/files.h"
#include "base/sjis.h"
#include "ui/dialog_ui.h"
#include "ui/forms/save_list_form.h"
#include "save/save_format.h"
#include "save/save_list.h"
#include "script_test_support.h"
#include "state_dump_fields.h"

namespace kv {
namespace {

using test::TempDir;

std::string At(const Rect& r) {
  return std::to_string((r.left + r.right) / 2) + " " + std::to_string((r.top + r.bottom) / 2);
}

// Where the window's widgets are (the first rows shown, as on a first
// opening), and the prompt's buttons once it is up.
SaveListForm::Layout WindowLayout(bool saveMode) {
  TempDir dir;
  save::SlotFile f;
  WriteFileAtomically(SlotFilePath(dir.path(), 1), save::EncodeSlotFile(f));
  SaveListMemory memory;
  SaveList list(saveMode, dir.path(), memory, {[](int, const std::string&) { return false; }, [](int) { return false; }});
  DialogUi ui;
  SaveListForm form(list);
  ui.OpenForm(form);
  SaveListForm::Layout layout = form.layout();
  // Saving over the used slot 1 asks: the prompt's buttons.
  const Rect action = layout.actionButton;
  ui.MouseMove((action.left + action.right) / 2, (action.top + action.bottom) / 2);
  ui.MouseButton(true, (action.left + action.right) / 2, (action.top + action.bottom) / 2);
  ui.MouseButton(false, (action.left + action.right) / 2, (action.top + action.bottom) / 2);
  ui.MouseMove(1, 1);
  ui.MouseMove(2, 2);
  layout.promptYes = form.layout().promptYes;
  layout.promptNo = form.layout().promptNo;
  return layout;
}

std::string Comment(const std::string& path) {
  const auto bytes = ReadWholeFile(path).value_or(std::vector<uint8_t>{});
  if (bytes.size() != save::kSlotFileSize) return "(no file)";
  const char* at = reinterpret_cast<const char*>(bytes.data() + 96);
  return std::string(at, strnlen(at, 32));
}

const char* kStory = "!V001=7\n*stitle Harbour\nPage one.\n\\\n*save\n!V001=8\nPage two.\n\\\n";

TEST(SaveWindow, SavesWithACommentAsksBeforeOverwritingAndDeletes) {
  const SaveListForm::Layout save = WindowLayout(true);
  ASSERT_GT(save.rows.size(), 3u);
  ASSERT_GT(save.promptYes.right, save.promptYes.left);
  const std::string row3 = At(save.rows[2]), field = At(save.commentField), action = At(save.actionButton);
  const struct {
    std::string what, events;
    bool slot3Before;
    std::string comment;  // of save03.dat afterwards
    bool closed;
  } cases[] = {
      {"a comment typed and saved", "100 click " + row3 + "\n200 click " + field + "\n300 char 灯\n310 char 台\n320 char !\n" +
                                        "400 click " + action + "\n",
       false, "灯台!", true},
      {"Return saves the selected row", "100 click " + row3 + "\n200 key Return\n", false, "", true},
      {"overwriting: No keeps the file", "100 click " + row3 + "\n200 click " + action + "\n300 click " +
                                             At(save.promptNo) + "\n400 key Escape\n",
       true, "old", false},
      // The comment field shows the slot's comment: saved again with it.
      {"overwriting: Yes", "100 click " + row3 + "\n200 click " + action + "\n300 click " + At(save.promptYes) + "\n",
       true, "old", true},
      {"deleting asks first", "100 click " + row3 + "\n200 click " + At(save.deleteButton) + "\n300 click " +
                                  At(save.promptYes) + "\n400 click " + At(save.closeButton) + "\n",
       true, "(no file)", false},
  };
  for (const auto& c : cases) {
    test::ScriptRun run({{"main", kStory}}, "", {}, c.events);
    MakeDirectories(run.engine->saves.directory());
    const std::string path = run.engine->saves.SlotPath(3);
    if (c.slot3Before) {
      save::SlotFile old;
      old.header.comment = "old";
      WriteFileAtomically(path, save::EncodeSlotFile(old));
    }
    run.StepUntilWait();
    run.e().clickWait = 0;
    run.StepUntilWait();  // "*save" opens the window and returns once it closed
    EXPECT_EQ(SjisToUtf8(Comment(path)), c.comment) << c.what;
    EXPECT_TRUE(run.e().scriptRunning) << c.what;
    EXPECT_EQ(run.e().saveScreenState, 0) << c.what;
    if (c.closed) {
      auto file = save::DecodeSlotFile(ReadWholeFile(path).value());
      ASSERT_TRUE(file.ok()) << c.what;
      EXPECT_EQ(file->v[1], 7) << c.what;
      EXPECT_EQ(file->header.title, "Harbour") << c.what;
    }
  }
}

TEST(SaveWindow, LoadingAnUnusedRowKeepsTheWindowOpen) {
  const SaveListForm::Layout load = WindowLayout(false);
  // First the "Unused" slot 1 (nothing happens), then slot 3.
  const std::string events = "100 click " + At(load.rows[0]) + "\n200 click " + At(load.actionButton) + "\n" +
                             "300 click " + At(load.rows[2]) + "\n400 click " + At(load.actionButton) + "\n";
  test::ScriptRun run({{"main", "!V001=7\nPage one.\n\\\n!V001=8\nPage two.\n\\\n*load\n"}}, "", {}, events);
  // The saved game: V001 = 7 at page one.
  run.StepUntilWait();
  ASSERT_TRUE(run.engine->saves.SaveGame(3, true, "here"));
  const std::string page = run.Rows()[1];
  // On to "*load": V001 = 8.
  run.e().clickWait = 0;
  run.StepUntilWait();
  ASSERT_EQ(run.V(1), 8);
  run.e().clickWait = 0;
  run.StepUntilWait();
  // The window stayed open over slot 1, then loaded slot 3.
  EXPECT_EQ(run.V(1), 7);
  EXPECT_EQ(run.Rows()[1], page);
  EXPECT_TRUE(run.e().scriptRunning);
  EXPECT_EQ(run.backend.clock.NowMs(), 400);
}

// The list by keys alone: the arrows, Page Up and Down, Home and End move
// the selection (the typed character after them does not go into the
// comment field, which takes focus only when chosen) and Return saves there.
TEST(SaveWindow, TheListsKeysMoveTheSelectionAndReturnSavesThere) {
  const struct {
    std::vector<const char*> keys;
    int slot;
  } cases[] = {
      {{"Down", "Down"}, 3},
      {{"Down", "PageDown", "Up"}, 16},
      {{"End", "Up"}, 97},
      {{"End", "Home", "Down"}, 2},
      {{"Up", "Down"}, 2},  // the first row stays the first
  };
  for (const auto& c : cases) {
    std::string events;
    int ms = 100;
    for (const char* key : c.keys) {
      events += std::to_string(ms) + " key " + key + "\n";
      ms += 100;
    }
    events += std::to_string(ms) + " char x\n" + std::to_string(ms + 100) + " key Return\n";
    test::ScriptRun run({{"main", kStory}}, "", {}, events);
    MakeDirectories(run.engine->saves.directory());
    run.StepUntilWait();
    run.e().clickWait = 0;
    run.StepUntilWait();
    std::string saved;
    for (int slot = 1; slot <= 98; ++slot)
      if (FileExists(run.engine->saves.SlotPath(slot))) saved += std::to_string(slot) + " ";
    EXPECT_TRUE(FileExists(run.engine->saves.SlotPath(c.slot))) << c.slot << " saved: " << saved;
    EXPECT_EQ(Comment(run.engine->saves.SlotPath(c.slot)), "") << c.slot;
    EXPECT_EQ(run.e().saveScreenState, 0) << c.slot;
  }
}

// "Continue" (a script's "*load") opens the list on the slot saved last,
// and Return loads it.
TEST(SaveWindow, TheLoadListOpensOnTheSlotSavedLastAndReturnLoadsIt) {
  test::ScriptRun run({{"main", "!V001=7\nPage one.\n\\\n!V001=8\nPage two.\n\\\n*load\n"}}, "", {}, "100 key Return\n");
  run.StepUntilWait();
  ASSERT_TRUE(run.engine->saves.SaveGame(5, true, "here"));
  ASSERT_EQ(run.engine->settings.lastSaveSlot, 5);
  run.e().clickWait = 0;
  run.StepUntilWait();
  ASSERT_EQ(run.V(1), 8);
  run.e().clickWait = 0;
  run.StepUntilWait();
  EXPECT_EQ(run.V(1), 7) << "slot 5 loaded";
  EXPECT_EQ(run.backend.clock.NowMs(), 100);
}

// Saved to slot 3 with a comment through the save window (key S), then, in a
// second run that has gone on two pages, loaded through the load window
// (key L): the state is the state at saving, field by field.
TEST(SaveWindow, ARoundTripThroughTheWindowsRestoresTheStateSaved) {
  TempDir game, cfg, saves;
  test::MakeGame(game.path(), {{"_config", "TITLE:t\nMAKER_REG:Software\\t\nGAME_ID:t\nMOJI_MAX_X:40\n"},
                               {"main", "!S000=0;S028=1\n!V001=7;F010=1;T0042=1\n*string 3 lamp\n*stitle Harbour\n"
                                        ">Ren\nPage one.\n\\\n!V001=8\nPage two.\n\\\n!V001=9\nPage three.\n\\\n"}});
  const SaveListForm::Layout save = WindowLayout(true), load = WindowLayout(false);
  const std::string run = KV_ENGINE_PATH + std::string(" --headless ") + game.path() + " --config-dir " + cfg.path() +
                          " --save-dir " + saves.path();
  test::WriteText(game / "save.txt", "1000 key S\n1200 click " + At(save.rows[2]) + "\n1300 click " +
                                         At(save.commentField) + "\n1400 char 灯\n1410 char 台\n1420 char 1\n" +
                                         "1500 click " + At(save.actionButton) + "\n");
  auto r = test::RunCommand(run + " --run-ms 3000 --events " + (game / "save.txt") + " --dump-state " + (game / "a.json"));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // The comment sits at offset 96 of save03.dat.
  EXPECT_EQ(SjisToUtf8(Comment(saves / "save03.dat")), "灯台1");

  test::WriteText(game / "load.txt", "500 click 400 300\n1000 click 400 300\n2000 key L\n2200 click " + At(load.rows[2]) +
                                         "\n2300 click " + At(load.actionButton) + "\n");
  r = test::RunCommand(run + " --run-ms 4000 --events " + (game / "load.txt") + " --dump-state " + (game / "b.json"));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const auto saved = test::StateDumpFields(test::ReadText(game / "a.json"));
  const auto loaded = test::StateDumpFields(test::ReadText(game / "b.json"));
  ASSERT_GT(saved.size(), 30u);
  ASSERT_EQ(saved.size(), loaded.size());
  EXPECT_NE(saved.at("V").find("[0,7,"), std::string::npos);
  // The run's own counters differ: how long each ran, and the characters
  // typed on the page (a saved game does not keep that count).
  for (const auto& [key, value] : saved) {
    if (key == "idleTicks" || key == "timerTicks" || key == "pageChars") continue;
    EXPECT_EQ(loaded.at(key), value) << key;
  }
}

}  // namespace
}  // namespace kv
