/*
 * Checks ReadSettings, WriteSetting, NamesChanged and IncrementClearCounter against an
 * IniSettingsStore, which keeps each backslash key path as an .ini file below a root directory.
 * The cases cover defaults taken from the table and from GameConfig, names and sections matched
 * without case, and a round trip of every setting row. They also cover malformed values falling
 * back to defaults, an unwritable root, and key paths held inside the root.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "data/game_config.h"
#include "data/settings.h"
#include "backends/ini_settings_store.h"
#include "test_support.h"

namespace kv {
namespace {

using test::TempDir;

// The key path becomes Software/Maker/Game.ini below the store root and gameId its section; the
// font name, volumes, window colours and default names supply setting defaults.
GameConfig Config() {
  GameConfig c;
  c.makerReg = "Software\\Maker\\Game";
  c.gameId = "GameOne";
  c.fontName = "IPAGothic";
  c.defaultName = "Aoi";
  c.defaultName2 = "Kisaragi";
  c.volume = {-100, -200, -300, -400};
  c.txwColorR = 10;
  c.txwAlpha2 = 99;
  return c;
}

TEST(Settings, DefaultsComeFromTheTableAndTheConfiguration) {
  TempDir dir;
  IniSettingsStore store(dir.path());
  // The last argument decides the starting SMode: 600 gives 2, while 601 and 1920 give 0.
  Settings s = ReadSettings(store, Config(), 1920);
  EXPECT_EQ(s.cdDir, "NULL");
  EXPECT_EQ(s.bgmEna, 1);
  EXPECT_EQ(s.seen, 1);
  EXPECT_EQ(s.efxCut, 1);
  EXPECT_EQ(s.fontSize, 19);
  EXPECT_EQ(s.sMode, 0);
  EXPECT_EQ(s.fontName, "IPAGothic");
  EXPECT_EQ(s.vol, (std::array<int32_t, 4>{-100, -200, -300, -400}));
  EXPECT_EQ(s.txbgR, 10);
  EXPECT_EQ(s.txbgA2, 99);
  EXPECT_EQ(s.playerName, "Aoi");
  // The player names still equal the configuration's default names, so nothing counts as changed;
  // after the writes in the next test it does.
  EXPECT_FALSE(NamesChanged(s, Config()));
  // A small desktop starts borderless full screen.
  EXPECT_EQ(ReadSettings(store, Config(), 600).sMode, 2);
  EXPECT_EQ(ReadSettings(store, Config(), 601).sMode, 0);
}

TEST(Settings, NamesAreCaseInsensitiveAndSurviveARestart) {
  TempDir dir;
  {
    // This store goes out of scope before the reads, so the second store on the same directory
    // must find the values on disk.
    IniSettingsStore store(dir.path());
    store.WriteInteger(Config().makerReg, Config().gameId, "FONTBOLD", 1);  // another writer's spelling
    WriteSetting(store, Config(), &Settings::delay, 1);
    WriteSetting(store, Config(), &Settings::playerName, std::string("\x82\xa9\x82\xba"));
    // SettingOf picks one element of the gv array, stored under its own name (GV03 in the full
    // file below).
    WriteSetting(store, Config(), SettingOf(&Settings::gv, 3), 77);
  }
  IniSettingsStore store(dir.path());
  Settings s = ReadSettings(store, Config(), 1920);
  EXPECT_EQ(s.fontBold, 1);  // the reader's "FONTBold"
  EXPECT_EQ(s.delay, 1);
  EXPECT_EQ(s.playerName, "\x82\xa9\x82\xba");
  EXPECT_EQ(s.gv[3], 77);
  EXPECT_TRUE(NamesChanged(s, Config()));
  // The file is where the key path says, readable as UTF-8.
  std::string text = test::ReadText(dir / "Software/Maker/Game.ini");
  EXPECT_NE(text.find("[GameOne]"), std::string::npos);
  EXPECT_NE(text.find("PlayerName=かぜ"), std::string::npos);
}

// Every value of a settings file as the engine has always written it: what
// each name is read into, and that writing the values back gives the same
// lines, whatever writes them.
const char kEveryValue[] =
    "[GameOne]\n"
    "CDDir=D:\\\n"
    "Left=11\nTop=12\nBGM_ENA=0\nSE_ENA=0\nDelay=1\nGMode=1\nSMode=2\nClear=3\nSeen=0\nBreakonSelect=0\n"
    "MemorySaveMode=1\nFontName=IPAMincho\nDirectSoundGlobal=1\nAnimQuality=2\nRC_MODE=4\nWHEEL_MODE=1\n"
    "CS_SWAP=1\nEFX_CUT=0\nCONFIG_MODE=1\nFastSkip=1\nRollback=1\nDatePanel=0\nTXWStyle=2\nCV_THROUGH=1\n"
    "CV1=0\nCV2=0\nSE0=0\nSE1=2\nSE2=3\nSE3=4\nSE4=5\nSE_LVL0=10\nSE_LVL1=11\nSE_LVL2=12\nSE_LVL3=13\n"
    "SE_LVL4=14\nVol1=-1\nVol2=-2\nVol3=-3\nVol4=-4\nFONTAA=1\nFONTSIZE=22\nFONTBold=1\n"
    "PlayerName=かぜ\nPlayerName2=Mio\nLastSaveSlot=7\nGV00=100\nGV01=101\nGV02=102\nGV03=103\nGV04=104\n"
    "GV05=105\nGV06=106\nGV07=107\nGV08=108\nGV09=109\nTXBG_R=21\nTXBG_G=22\nTXBG_B=23\nTXBG_A=24\n"
    "TXBG_A2=25\nSelfVoicing=1\nModeBadge=0\n";

// A file's lines in order, without blank ones.
std::vector<std::string> SortedLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  // Only text ended by a newline is collected, and a line is kept only when it is not empty.
  for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    if (end > at) lines.push_back(text.substr(at, end - at));  // blank lines only part sections
  // Sorting lets two files compare equal whatever order their rows were written in.
  std::sort(lines.begin(), lines.end());
  return lines;
}

TEST(Settings, EveryValueOfTheFileIsReadIntoItsSettingAndWrittenBackAlike) {
  TempDir dir;
  test::WriteText(dir / "old/Software/Maker/Game.ini", kEveryValue);
  IniSettingsStore old(dir / "old");
  const Settings s = ReadSettings(old, Config(), 1920);

  Settings want;
  want.cdDir = "D:\\";
  // Comma expressions chain the assignments; every field the file names is set, so the comparison
  // below covers all of them.
  want.left = 11, want.top = 12, want.bgmEna = 0, want.seEna = 0, want.delay = 1, want.gMode = 1, want.sMode = 2;
  want.clear = 3, want.seen = 0, want.breakOnSelect = 0, want.memorySaveMode = 1, want.fontName = "IPAMincho";
  want.directSoundGlobal = 1, want.animQuality = 2, want.rcMode = 4, want.wheelMode = 1, want.csSwap = 1;
  want.efxCut = 0, want.configMode = 1, want.fastSkip = 1, want.rollback = 1, want.datePanel = 0;
  want.txwStyle = 2, want.cvThrough = 1, want.cv1 = 0, want.cv2 = 0;
  want.se = {0, 2, 3, 4, 5};
  want.seLevel = {10, 11, 12, 13, 14};
  want.vol = {-1, -2, -3, -4};
  want.fontAA = 1, want.fontSize = 22, want.fontBold = 1;
  want.playerName = "\x82\xa9\x82\xba", want.playerName2 = "Mio", want.lastSaveSlot = 7;
  want.gv = {100, 101, 102, 103, 104, 105, 106, 107, 108, 109};
  want.txbgR = 21, want.txbgG = 22, want.txbgB = 23, want.txbgA = 24, want.txbgA2 = 25;
  want.selfVoicing = 1, want.modeBadge = 0;
  EXPECT_TRUE(s == want) << "a name is read into the wrong setting, or not read";

  // Every setting written through its row: the same lines, names and text.
  IniSettingsStore fresh(dir / "new");
  Settings from = s;
  // Each row carries either an integer or a text getter, and the one that is set decides which
  // WriteSetting overload stores the value.
  for (const SettingSpec& row : SettingRows()) {
    if (row.integer) WriteSetting(fresh, Config(), row, row.integer(from));
    else WriteSetting(fresh, Config(), row, row.text(from));
  }
  // Matching lines mean each row writes the file's exact spelling of its name, such as FONTBold
  // and BreakonSelect, with the same value text and section header.
  EXPECT_EQ(SortedLines(test::ReadText(dir / "new/Software/Maker/Game.ini")), SortedLines(kEveryValue));
  EXPECT_TRUE(ReadSettings(fresh, Config(), 1920) == want);
}

TEST(Settings, MalformedValuesReadAsDefaults) {
  TempDir dir;
  // The lower-case section, a lower-case name and blanks around '=' are still read; the
  // non-numeric FONTSIZE falls back to 19.
  test::WriteText(dir / "Software/Maker/Game.ini", "[gameone]\nFONTSIZE=big\nseen=0\nGMode = 1\n");
  IniSettingsStore store(dir.path());
  Settings s = ReadSettings(store, Config(), 1920);
  EXPECT_EQ(s.fontSize, 19);
  EXPECT_EQ(s.seen, 0);
  EXPECT_EQ(s.gMode, 1);
}

TEST(Settings, AnUnwritableStoreKeepsDefaultsAndLosesWritesSilently) {
  TempDir dir;
  test::WriteText(dir / "file", "x");
  IniSettingsStore store(dir / "file");  // the root is a file: nothing can be created below it
  // The write reaches nothing: the reopened store below still reads delay as its default 0.
  WriteSetting(store, Config(), &Settings::delay, 1);
  Settings s = ReadSettings(store, Config(), 1920);
  EXPECT_EQ(s.fontSize, 19);
  IniSettingsStore reopened(dir / "file");
  EXPECT_EQ(ReadSettings(reopened, Config(), 1920).delay, 0);
}

TEST(Settings, ClearCounterLivesOutsideTheGameSection) {
  TempDir dir;
  IniSettingsStore store(dir.path());
  // Each call returns the count after incrementing, starting from 1 on an empty store.
  EXPECT_EQ(IncrementClearCounter(store), 1);
  EXPECT_EQ(IncrementClearCounter(store), 2);
  EXPECT_EQ(ReadSettings(store, Config(), 1920).clear, 0);
  // The counter sits under its own key path and section, named VREL here and written lower-case in
  // the file.
  EXPECT_EQ(store.ReadInteger("Software\\Quorvend", "VREL", "clear", 0), 2);
  EXPECT_NE(test::ReadText(dir / "Software/Quorvend.ini").find("[vrel]"), std::string::npos);
}

TEST(Settings, KeyPathsCannotLeaveTheRoot) {
  IniSettingsStore store("/root/cfg");
  // The ".." segments are dropped and backslashes become directory separators, so the path stays
  // under the root; an empty key maps to default.ini.
  EXPECT_EQ(store.FileForKey("..\\..\\etc\\x"), "/root/cfg/etc/x.ini");
  EXPECT_EQ(store.FileForKey(""), "/root/cfg/default.ini");
}

}  // namespace
}  // namespace kv
