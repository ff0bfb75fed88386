// The global data: "save0.dat" made, merged, replaced when damaged; the
// global variables in the settings; "gameclr"; "kaiso.dat".

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "base/files.h"
#include "core/system_vars.h"
#include "save/global_data.h"
#include "save/save_format.h"
#include "save/save_location.h"
#include "script_test_support.h"

namespace kv {
namespace {

using test::ScriptRun;

Result<save::GlobalFile> ReadGlobal(const std::string& path) {
  auto bytes = ReadWholeFile(path);
  return save::DecodeGlobalFile(bytes ? *bytes : std::vector<uint8_t>{});
}

TEST(GlobalData, StartUpMakesTheFilesWhenMissing) {
  ScriptRun run({{"main", "Hi\n"}});
  const std::string path = run.game / "save/save0.dat";
  auto bytes = ReadWholeFile(path);
  ASSERT_TRUE(bytes);
  ASSERT_EQ(bytes->size(), 10884u);
  auto global = save::DecodeGlobalFile(*bytes);
  ASSERT_TRUE(global.ok() && global->checksumHolds);
  EXPECT_EQ(global->computedChecksum, save::GlobalChecksum(std::vector<uint8_t>(10880, 0)));
  EXPECT_EQ(std::count(bytes->begin(), bytes->begin() + 10880, 0), 10880);
  EXPECT_EQ(run.engine->globalData.lastFileState(), GlobalData::FileState::Missing);
  EXPECT_EQ(ReadWholeFile(run.game / "save/kaiso.dat")->size(), 2640u);
}

TEST(GlobalData, FileAndMemoryAreMergedBitByBit) {
  ScriptRun run({{"main", "Hi\n"}});
  Engine& e = *run.engine;
  e.vars.e.Set(1, true);
  e.messageWindow.Mark(10);
  e.globalData.seenScenes.Set(1999, true);

  save::GlobalBlocks other;  // what another game set
  other.eFlags[0] = 0x04;          // E002
  other.seenPictures[1] = 0x01;    // picture 8
  other.readMarks[10000] = 0x01;   // mark 80000, the last
  ASSERT_TRUE(WriteFileAtomically(run.game / "save/save0.dat", save::EncodeGlobalFile(other)));

  e.globalData.SyncGlobalData();
  EXPECT_EQ(e.globalData.lastFileState(), GlobalData::FileState::Merged);
  EXPECT_TRUE(e.vars.e.Get(1) && e.vars.e.Get(2));
  EXPECT_TRUE(e.globalData.seenPictures.Get(8));
  EXPECT_TRUE(e.globalData.seenScenes.Get(1999));
  EXPECT_TRUE(e.messageWindow.ReadMarkSet(10) && e.messageWindow.ReadMarkSet(80000));

  auto file = ReadGlobal(run.game / "save/save0.dat");
  ASSERT_TRUE(file.ok() && file->checksumHolds);
  EXPECT_EQ(file->blocks.eFlags[0], 0x06);
  EXPECT_EQ(file->blocks.seenPictures[1], 0x01);
  EXPECT_EQ(file->blocks.seenScenes[249], 0x80);
  EXPECT_EQ(file->blocks.readMarks[1], 0x04);
  EXPECT_EQ(file->blocks.readMarks[10000], 0x01);
}

// A damaged or short file holds nothing to trust: it is set aside under the
// next free numbered name and written anew from memory, whose bits (read
// marks included) all stay. The player is told once.
TEST(GlobalData, DamagedFileIsReplacedFromMemory) {
  ScriptRun run({{"main", "Hi\n"}});
  Engine& e = *run.engine;
  const std::string path = run.game / "save/save0.dat";
  ASSERT_TRUE(e.globalData.TakeNotices().empty());
  struct Case { const char* what; size_t size; bool flip; const char* copy; };
  for (const Case& c : std::initializer_list<Case>{{"one byte changed", 10884, true, "save0.dat.damaged"},
                                                   {"short", 10883, false, "save0.dat.damaged.2"},
                                                   {"again", 10, false, "save0.dat.damaged.3"}}) {
    e.vars.e.Set(5, true);
    e.messageWindow.Mark(33);
    save::GlobalBlocks other;
    other.eFlags[0] = 0x80;  // E007, only in the damaged file
    other.readMarks[100] = 0x01;
    std::vector<uint8_t> bytes = save::EncodeGlobalFile(other);
    if (c.flip) bytes[3000] ^= 0x01;
    bytes.resize(c.size);
    ASSERT_TRUE(WriteFileAtomically(path, bytes));

    e.globalData.SyncGlobalData();
    EXPECT_EQ(e.globalData.lastFileState(), GlobalData::FileState::Damaged) << c.what;
    EXPECT_FALSE(e.vars.e.Get(7)) << c.what;
    EXPECT_FALSE(e.messageWindow.ReadMarkSet(800)) << c.what;
    EXPECT_TRUE(e.vars.e.Get(5)) << c.what;
    EXPECT_TRUE(e.messageWindow.ReadMarkSet(33)) << c.what;
    auto file = ReadGlobal(path);
    ASSERT_TRUE(file.ok() && file->checksumHolds) << c.what;
    EXPECT_EQ(file->blocks.eFlags[0], 0x20) << c.what;
    EXPECT_EQ(file->blocks.readMarks[4], 0x02) << c.what;
    EXPECT_EQ(*ReadWholeFile(run.game / (std::string("save/") + c.copy)), bytes) << c.what;
  }
  EXPECT_EQ(ReadWholeFile(run.game / "save/save0.dat.damaged")->size(), 10884u);  // never overwritten
  const std::vector<std::string> notices = e.globalData.TakeNotices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find("was damaged"), std::string::npos) << notices[0];
  EXPECT_NE(notices[0].find("save0.dat.damaged"), std::string::npos) << notices[0];
}

// Files that cannot be written are reported once per kind, not on every sync.
TEST(GlobalData, WriteFailuresAreToldOncePerKind) {
  ScriptRun run({{"main", "Hi\n"}});
  Engine& e = *run.engine;
  // A non-empty folder in a file's place cannot be replaced by it.
  for (const char* name : {"save0.dat", "kaiso.dat"}) {
    const std::string path = run.game / (std::string("save/") + name);
    std::filesystem::remove(path);
    std::filesystem::create_directories(path + "/x");
  }
  for (int i = 0; i < 3; ++i) e.globalData.SyncGlobalData();
  std::vector<std::string> notices = e.globalData.TakeNotices();
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_NE(notices[0].find("Cannot write the global save data"), std::string::npos) << notices[0];
  EXPECT_NE(notices[1].find("kaiso.dat"), std::string::npos) << notices[1];
  e.globalData.SyncGlobalData();
  EXPECT_TRUE(e.globalData.TakeNotices().empty());

  // The engine shows them in a box (headless: on stderr) on its next tick.
  ScriptRun damaged({{"main", "Hi\n"}});
  ASSERT_TRUE(WriteFileAtomically(damaged.game / "save/save0.dat", std::vector<uint8_t>(10884, 1)));
  damaged.engine->globalData.SyncGlobalData();
  testing::internal::CaptureStderr();
  damaged.engine->AppIdle();
  const std::string shown = testing::internal::GetCapturedStderr();
  EXPECT_NE(shown.find("was damaged"), std::string::npos) << shown;
  EXPECT_TRUE(damaged.engine->globalData.TakeNotices().empty());
}

// Every write is a new file renamed into place, so a file that keeps its
// inode was not written. Syncs that change nothing (a start over existing
// files, a close, another sync) write nothing; each change still reaches
// its file, and a file gone from the folder is made again.
TEST(GlobalData, OnlyChangesAreWritten) {
  ScriptRun run({{"main", "Hi\n"}});
  Engine& e = *run.engine;
  const std::string global = run.game / "save/save0.dat", kaiso = run.game / "save/kaiso.dat";
  auto inode = [](const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : ino_t{0};
  };
  const ino_t global0 = inode(global), kaiso0 = inode(kaiso);
  ASSERT_NE(global0, 0u);
  ASSERT_NE(kaiso0, 0u);

  ScriptRun again({{"main", "Hi\n"}});  // another start over the same files
  again.engine->globalData.SetDirectory(run.game / "save");
  again.engine->globalData.SyncGlobalData();
  e.globalData.SyncGlobalData();
  e.EndRun();
  EXPECT_EQ(inode(global), global0);
  EXPECT_EQ(inode(kaiso), kaiso0);

  e.messageWindow.Mark(12);
  e.globalData.SyncGlobalData();
  EXPECT_NE(inode(global), global0);
  EXPECT_EQ(inode(kaiso), kaiso0);
  auto file = ReadGlobal(global);
  ASSERT_TRUE(file.ok() && file->checksumHolds);
  EXPECT_EQ(file->blocks.readMarks[1], 0x10);

  e.globalData.playlists.scenes[2][0] = 5;
  e.globalData.SyncGlobalData();
  EXPECT_NE(inode(kaiso), kaiso0);
  EXPECT_EQ(ReadWholeFile(kaiso), save::EncodeKaisoFile(e.globalData.playlists));

  std::filesystem::remove(kaiso);
  e.globalData.SyncGlobalData();
  EXPECT_EQ(ReadWholeFile(kaiso), save::EncodeKaisoFile(e.globalData.playlists));
}

TEST(GlobalData, GlobalVariablesGoToTheSettings) {
  ScriptRun run({{"main", "!G3=7;G9=-2\n"}});
  run.Step();
  run.engine->globalData.SyncGlobalData();
  EXPECT_EQ(run.store.ReadInteger("Software\\T", "t", "GV03", 0), 7);
  EXPECT_EQ(run.store.ReadInteger("Software\\T", "t", "GV09", 0), -2);
  EXPECT_EQ(run.store.ReadInteger("Software\\T", "t", "GV00", 99), 99);  // never set, never written
}

TEST(GlobalData, GameClearCountsAndSetsE999) {
  ScriptRun run({{"main", "*gameclr\n*gameclr\n"}});
  const int32_t before = run.vars().S(sysvar::kClearCount);
  run.Step();
  EXPECT_EQ(run.vars().S(sysvar::kClearCount), before + 2);
  EXPECT_TRUE(run.vars().e.Get(999));
  auto file = ReadGlobal(run.game / "save/save0.dat");
  ASSERT_TRUE(file.ok() && file->checksumHolds);
  EXPECT_EQ(file->blocks.eFlags[999 / 8], 1 << (999 % 8));
}

TEST(SaveLocation, ChoosesTheFolder) {
  struct Case {
    const char* what;
    SaveLocationInputs in;
    const char* expected;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"override", {"/o", "/g", true, "t", "/x", "/h"}, "/o"},
           {"game folder", {"", "/g", true, "t", "/x", "/h"}, "/g/save"},
           {"read-only game", {"", "/g", false, "t", "/x", "/h"}, "/x/kvengine/t/save"},
           {"no XDG_DATA_HOME", {"", "/g", false, "t", "", "/h"}, "/h/.local/share/kvengine/t/save"},
           {"relative XDG_DATA_HOME", {"", "/g", false, "t", "rel", "/h"}, "/h/.local/share/kvengine/t/save"},
           {"GAME_ID with a slash", {"", "/g", false, "a/..", "/x", "/h"}, "/x/kvengine/a_../save"},
           {"GAME_ID of dots", {"", "/g", false, "..", "/x", "/h"}, "/x/kvengine/_../save"},
           {"GAME_ID in Shift-JIS", {"", "/g", false, "\x82\xa0", "/x", "/h"}, "/x/kvengine/\xe3\x81\x82/save"}})
    EXPECT_EQ(ChooseSaveDirectory(c.in), c.expected) << c.what;

  test::TempDir game;
  EXPECT_EQ(SaveDirectoryFor("", game.path(), "t"), game / "save");
  EXPECT_EQ(SaveDirectoryFor("/elsewhere", game.path(), "t"), "/elsewhere");
  // A file in the way of "save" sends the saves to the player's folder.
  test::WriteText(game / "save", "not a folder");
  EXPECT_NE(SaveDirectoryFor("", game.path(), "t"), game / "save");
  // A game installed with the system keeps no saves among its files, even
  // for a user who may write there.
  EXPECT_NE(SaveDirectoryFor("", "/usr/share", "t"), "/usr/share/save");
}

}  // namespace
}  // namespace kv
