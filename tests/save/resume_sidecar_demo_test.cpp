// A quick save of the demo loaded into an updated demo: three lines added to
// the prologue above the place it was saved at. With its sidecar the game
// resumes at the same line of text; without it, or with a sidecar of another
// save, the slot loads exactly as it always did.

#include <gtest/gtest.h>

#include <filesystem>

#include "base/files.h"
#include "data/archive_set.h"
#include "data/script_loader.h"
#include "save/save_format.h"
#include "state_dump_fields.h"
#include "test_support.h"

namespace kv {
namespace {

using test::RunCommand;
using test::TempDir;

// "Start" on the title screen, the names as they are, two pages of the
// prologue; then a quick save after `clicks` more pages.
std::string QuickSaveEvents(int clicks) {
  std::string events = "100 dialog cancel\n1500 click 400 155\n3000 click 400 300\n6000 click 400 300\n";
  int64_t at = 6000;
  for (int i = 0; i < clicks; ++i) events += std::to_string(at += 3000) + " click 400 300\n";
  return events + std::to_string(at + 3000) + " key Q\n";
}

std::string EngineCommand(const std::string& game, const std::string& saves, const std::string& config) {
  return std::string(KV_ENGINE_PATH) + " --headless " + game + " --save-dir " + saves + " --config-dir " + config;
}

// The line of an unmasked script that starts at `pos`, and its number (from 1).
std::pair<std::string, int> LineAt(const std::string& game, const std::string& script, int32_t pos) {
  ArchiveSet archives;
  const std::string error = archives.OpenScriptIndexes(game);
  EXPECT_EQ(error, "");
  const auto bytes = ReadScript(archives, script);
  if (!bytes || pos < 0 || pos >= static_cast<int32_t>(bytes->size())) return {"", 0};
  return {std::string(reinterpret_cast<const char*>(bytes->data()) + pos), LineNumberAt(*bytes, pos)};
}

int Field(const std::map<std::string, std::string>& fields, const std::string& name) {
  return std::stoi(fields.at(name));
}

TEST(ResumeSidecarDemo, QuickSaveResumesAtTheSameLineOfTheUpdatedPrologue) {
  TempDir dir;
  const std::string made = dir / "made", config = dir / "cfg";
  test::WriteText(dir / "save.events", QuickSaveEvents(0));
  auto r = RunCommand(EngineCommand(KV_DEMO_DIR, made, config) + " --events " + (dir / "save.events") + " --run-ms 10000");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  ASSERT_TRUE(FileExists(made + "/save99.pos"));
  const auto slotBytes = ReadWholeFile(made + "/save99.dat");
  ASSERT_TRUE(slotBytes);
  const auto slot = save::DecodeSlotFile(*slotBytes);
  ASSERT_TRUE(slot.ok()) << slot.error();
  ASSERT_TRUE(EqualsIgnoreCaseSjis(slot->names.loadedName, "prologue"));
  const int32_t savedPos = slot->record[save::kResumePos];
  const auto [savedLine, savedNumber] = LineAt(KV_DEMO_DIR, "prologue", savedPos);
  ASSERT_FALSE(savedLine.empty());

  // The update: a page of three lines right after "*gameinit", above the
  // saved place in the same block of the prologue.
  TempDir src;
  std::filesystem::copy(std::filesystem::path(KV_DEMO_DIR).parent_path() / "demo-src", src.path(),
                        std::filesystem::copy_options::recursive);
  std::string prologue = test::ReadText(src / "scripts/prologue.txt");
  const size_t init = prologue.find("*gameinit\n");
  ASSERT_NE(init, std::string::npos);
  prologue.insert(init + 10, "The wind had turned.\nIt smelled of rain.\n\\\n");
  test::WriteText(src / "scripts/prologue.txt", prologue);
  const std::string updated = dir / "updated";
  std::string error;
  // Built as the demo is, by kvtool build with its read marks: the new page
  // gets a mark line of its own.
  tool::BuildOptions marked;
  marked.readMarks = true;
  ASSERT_TRUE(tool::BuildGame(src.path(), updated, error, {}, marked)) << error;

  // Loads slot 99 from a copy of `files` (the slot, and the sidecar when
  // given) into `game`, clicks once after the notices and dumps the state.
  struct Load {
    test::CommandResult run;
    std::string dump;
  };
  int runs = 0;
  auto load = [&](const std::string& game, const std::string& sidecar) {
    const std::string saves = dir / ("load" + std::to_string(++runs));
    EXPECT_TRUE(MakeDirectories(saves));
    EXPECT_TRUE(WriteFileAtomically(saves + "/save99.dat", *slotBytes));
    if (!sidecar.empty()) std::filesystem::copy_file(sidecar, saves + "/save99.pos");
    test::WriteText(dir / "load.events", "4000 click 400 300\n");
    Load result;
    result.run = RunCommand(EngineCommand(game, saves, config) + " --trace --load 99 --events " + (dir / "load.events") +
                            " --run-ms 7000 --dump-state " + (saves + "/state.json"));
    result.dump = test::ReadText(saves + "/state.json");
    return result;
  };

  const Load original = load(KV_DEMO_DIR, made + "/save99.pos");
  ASSERT_EQ(original.run.exitCode, 0) << original.run.output;
  const Load mapped = load(updated, made + "/save99.pos");
  ASSERT_EQ(mapped.run.exitCode, 0) << mapped.run.output;
  EXPECT_NE(mapped.run.output.find("the game was updated since this save (changed: prologue)"), std::string::npos)
      << mapped.run.output;
  EXPECT_EQ(original.run.output.find("updated since this save"), std::string::npos);

  // The same line was resumed: the click showed the same next page, and the
  // game waits at the same line, four lines further down the script (the
  // new page's three and its read mark).
  const auto was = test::StateDumpFields(original.dump), now = test::StateDumpFields(mapped.dump);
  EXPECT_EQ(now.at("loadedName"), was.at("loadedName"));
  EXPECT_EQ(now.at("textGrid"), was.at("textGrid"));
  EXPECT_EQ(now.at("backlog"), was.at("backlog"));
  EXPECT_EQ(now.at("clickWait"), was.at("clickWait"));
  const auto [lineWas, numberWas] = LineAt(KV_DEMO_DIR, "prologue", Field(was, "readPos"));
  const auto [lineNow, numberNow] = LineAt(updated, "prologue", Field(now, "readPos"));
  EXPECT_EQ(lineNow, lineWas);
  EXPECT_EQ(numberNow, numberWas + 4);
  EXPECT_NE(numberWas, savedNumber);  // the click moved the game on

  // Without the sidecar the slot loads as it always did: the same game the
  // same, the updated one at the saved offsets as they stand, which now
  // fall inside lines (the page's start, or the resume place itself) and
  // are refused.
  const Load plainOriginal = load(KV_DEMO_DIR, "");
  EXPECT_EQ(plainOriginal.dump, original.dump);
  const Load plain = load(updated, "");
  EXPECT_EQ(plain.run.exitCode, 1);
  const int32_t savedLineStart = slot->record[save::kLineStart];
  EXPECT_TRUE(plain.run.output.find("resumePos " + std::to_string(savedPos) + " is not the start of a line") !=
                  std::string::npos ||
              plain.run.output.find("lineStart " + std::to_string(savedLineStart) + " is not the start of a line") !=
                  std::string::npos)
      << plain.run.output;

  // A sidecar of another save (one page later) in the same slot is set
  // aside: the load is the one without a sidecar.
  test::WriteText(dir / "later.events", QuickSaveEvents(1));
  r = RunCommand(EngineCommand(KV_DEMO_DIR, dir / "later", config) + " --events " + (dir / "later.events") +
                 " --run-ms 13000");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const Load foreign = load(updated, dir / "later/save99.pos");
  EXPECT_EQ(foreign.run.exitCode, plain.run.exitCode);
  EXPECT_NE(foreign.run.output.find("save99.pos is ignored: it was written for another save in this slot"),
            std::string::npos)
      << foreign.run.output;
}

}  // namespace
}  // namespace kv
