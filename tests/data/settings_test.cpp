#include <gtest/gtest.h>

#include "data/game_config.h"
#include "data/settings.h"
#include "backends/ini_settings_store.h"
#include "test_support.h"

namespace kv {
namespace {

using test::TempDir;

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
  EXPECT_FALSE(NamesChanged(s, Config()));
  // A small desktop starts borderless full screen.
  EXPECT_EQ(ReadSettings(store, Config(), 600).sMode, 2);
  EXPECT_EQ(ReadSettings(store, Config(), 601).sMode, 0);
}

TEST(Settings, NamesAreCaseInsensitiveAndSurviveARestart) {
  TempDir dir;
  {
    IniSettingsStore store(dir.path());
    WriteSetting(store, Config(), "FONTBOLD", 1);  // a writer's spelling
    WriteSetting(store, Config(), "Delay", 1);
    WriteSetting(store, Config(), "PlayerName", std::string("\x82\xa9\x82\xba"));
    WriteSetting(store, Config(), "GV03", 77);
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

TEST(Settings, MalformedValuesReadAsDefaults) {
  TempDir dir;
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
  WriteSetting(store, Config(), "Delay", 1);
  Settings s = ReadSettings(store, Config(), 1920);
  EXPECT_EQ(s.fontSize, 19);
  IniSettingsStore reopened(dir / "file");
  EXPECT_EQ(ReadSettings(reopened, Config(), 1920).delay, 0);
}

TEST(Settings, ClearCounterLivesOutsideTheGameSection) {
  TempDir dir;
  IniSettingsStore store(dir.path());
  EXPECT_EQ(IncrementClearCounter(store), 1);
  EXPECT_EQ(IncrementClearCounter(store), 2);
  EXPECT_EQ(ReadSettings(store, Config(), 1920).clear, 0);
  EXPECT_EQ(store.ReadInteger("Software\\Quorvend", "VREL", "clear", 0), 2);
  EXPECT_NE(test::ReadText(dir / "Software/Quorvend.ini").find("[vrel]"), std::string::npos);
}

TEST(Settings, KeyPathsCannotLeaveTheRoot) {
  IniSettingsStore store("/root/cfg");
  EXPECT_EQ(store.FileForKey("..\\..\\etc\\x"), "/root/cfg/etc/x.ini");
  EXPECT_EQ(store.FileForKey(""), "/root/cfg/default.ini");
}

}  // namespace
}  // namespace kv
