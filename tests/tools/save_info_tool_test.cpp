// kvtool save info: saved games and the global data as JSON.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "base/files.h"
#include "save/save_format.h"
#include "test_support.h"

namespace kv {
namespace {

using test::RunCommand;
using test::TempDir;

TEST(KvtoolSaveInfo, SlotsAndGlobalDataAsJson) {
  save::SlotFile slot;
  slot.header = {"2024/05/06 07:08:09", "\x91\xe6\x88\xea\x8f\xcd(Map)", "Quick Save"};  // 第一章
  // A call depth of 1, resume position 120 and frame name "main" are what the expected "callStack"
  // entry {"name":"main","resumePos":120} is built from.
  slot.record[save::kCallDepth] = 1;
  slot.record[save::kCallResume] = 120;
  slot.record[save::kWindowOpen] = 1;
  slot.record[save::kResumePos] = 345;
  slot.record[save::kLogRow] = 1;
  slot.record[save::kLogPos] = 70;
  slot.names.frameNames[0] = "main";
  slot.names.loadedName = "chapter1";
  slot.names.speakerName = "\x82\xa0";  // あ
  slot.v[7] = -3;
  // F flags are numbered byte * 8 + bit, counting from the low bit. So 0x02 in byte 0 is F 1, and
  // 0x80 in eFlags byte 124 below is 124 * 8 + 7 = 999.
  slot.flagsF[0] = 0x02;
  std::memcpy(slot.backlog.data(), "\x82\xa2\x82\xa4", 4);  // いう
  // "Hi" at byte 100 of the grid is expected as the second row, after an empty first one.
  std::memcpy(slot.textGrid.data() + 100, "Hi", 2);
  // This copy differs only in call depth. 11 is past the range 0..9 that the report checks, so the
  // file still decodes with exit code 0 but is reported as not loadable, with that reason.
  save::SlotFile broken = slot;
  broken.record[save::kCallDepth] = 11;

  save::GlobalBlocks global;
  global.eFlags[124] = 0x80;  // E999
  // 0x0F has four bits set, and the report gives "readMarks":4.
  global.readMarks[0] = 0x0F;
  std::vector<uint8_t> globalBytes = save::EncodeGlobalFile(global);
  std::vector<uint8_t> damaged = globalBytes;
  // One flipped bit leaves the file at its full size, but the report says it no longer holds,
  // still with exit code 0.
  damaged[700] ^= 1;

  struct Case {
    const char* what;
    const char* name;
    std::vector<uint8_t> bytes;
    int exitCode;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"slot", "save05.dat", save::EncodeSlotFile(slot), 0,
       {"\"kind\":\"slot\"", "\"loadable\":true", "\"date\":\"2024/05/06 07:08:09\"", "\"title\":\"第一章(Map)\"",
        "\"comment\":\"Quick Save\"", "\"callDepth\":1", "\"windowOpen\":true", "\"resumePos\":345",
        "\"lineDone\":false", "\"callStack\":[{\"name\":\"main\",\"resumePos\":120}]",
        "\"loadedName\":\"chapter1\"", "\"speakerName\":\"あ\"", "\"backlog\":[\"いう\"]",
        "\"textGrid\":[\"\",\"Hi\"]", "\"V\":{\"7\":-3}", "\"F\":[1]"}},
      {"slot the engine refuses", "save06.dat", save::EncodeSlotFile(broken), 0,
       {"\"loadable\":false", "\"problem\":\"callDepth 11 is outside 0..9\""}},
      {"global", "save0.dat", globalBytes, 0,
       {"\"kind\":\"global\"", "\"holds\":true", "\"E\":[999]", "\"readMarks\":4"}},
      {"damaged global", "SAVE0.DAT", damaged, 0, {"\"holds\":false"}},
      {"short global", "save0.dat", std::vector<uint8_t>(100, 0), 1, {"100 bytes"}},
      {"wrong size", "save07.dat", std::vector<uint8_t>(144000, 0), 1, {"144000 bytes", "144978"}},
  };
  TempDir dir;
  // Each case writes its bytes under its own name and runs kvtool save info on that file. It
  // checks the exit code and that each expected piece of JSON appears somewhere in the output; the
  // name decides whether the file is read as a slot or as the global data, in either letter case.
  for (const Case& c : cases) {
    const std::string path = dir / c.name;
    ASSERT_TRUE(WriteFileAtomically(path, c.bytes));
    auto r = RunCommand(std::string(KV_TOOL_PATH) + " save info " + path);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.what << ": " << r.output;
    for (const auto& text : c.expected) EXPECT_NE(r.output.find(text), std::string::npos) << c.what << ": " << text
                                                                                         << "\n" << r.output;
    std::filesystem::remove(path);
  }
  // With no file named, the command exits with 2, apart from the 1 given for a named file that is
  // missing or cannot be read.
  EXPECT_EQ(RunCommand(std::string(KV_TOOL_PATH) + " save info").exitCode, 2);
  EXPECT_EQ(RunCommand(std::string(KV_TOOL_PATH) + " save info " + (dir / "none.dat")).exitCode, 1);
}

// Beside its game (in the game's "save" folder, or named by --game) a slot
// gets the engine's verdict, positions in the scripts included.
TEST(KvtoolSaveInfo, VerdictChecksPositionsInTheGamesScripts) {
  TempDir game, elsewhere;
  // At offsets 0 and 4 lines start and 8 is the script's end, so each resumePos below picks one of
  // these cases or falls between them.
  test::MakeGame(game.path(), {{"_config", "TITLE:T\n"}, {"main", "one\ntwo\n"}});  // 8 bytes, "two" at 4
  save::SlotFile slot;
  slot.names.loadedName = "main";
  slot.names.scriptName = "main";
  // Reuses the one slot and changes only its resume position. It creates the folder first, since
  // the game's save folder does not exist yet, writes the slot to path and returns the tool's
  // output. Options go after the path.
  auto info = [&](const std::string& path, int32_t resume, const std::string& options = "") {
    slot.record[save::kResumePos] = resume;
    EXPECT_TRUE(MakeDirectories(std::filesystem::path(path).parent_path().string()));
    EXPECT_TRUE(WriteFileAtomically(path, save::EncodeSlotFile(slot)));
    return RunCommand(std::string(KV_TOOL_PATH) + " save info " + path + options).output;
  };
  const std::string inGame = game / "save/save08.dat", outside = elsewhere / "save08.dat";
  struct Case { std::string path; int32_t resume; std::string options; std::vector<std::string> expected; };
  // Inside the game's save folder the scripts are found and checked: 8, the end, is still
  // accepted, 9 is past it and 2 falls inside "one". Outside it nothing is checked and 2 passes,
  // until --game names the game.
  for (const Case& c : std::vector<Case>{
           {inGame, 4, "", {"\"scriptsChecked\":true", "\"loadable\":true"}},
           {inGame, 8, "", {"\"loadable\":true"}},
           {inGame, 9, "", {"\"loadable\":false", "resumePos 9 is outside the script"}},
           {inGame, 2, "", {"\"loadable\":false", "not the start of a line"}},
           {outside, 2, "", {"\"scriptsChecked\":false", "\"loadable\":true"}},
           {outside, 2, " --game " + game.path(), {"\"scriptsChecked\":true", "\"loadable\":false"}}}) {
    const std::string out = info(c.path, c.resume, c.options);
    for (const auto& text : c.expected) EXPECT_NE(out.find(text), std::string::npos) << c.resume << c.options << "\n" << out;
  }
  // A --game folder that is not a game makes the command fail with exit code 1.
  EXPECT_EQ(RunCommand(std::string(KV_TOOL_PATH) + " save info " + outside + " --game " + elsewhere.path()).exitCode, 1);
}

}  // namespace
}  // namespace kv
