/*
 * Feeds ParseGameConfig NUL-ended key:value lines and checks the GameConfig it fills. Values keep
 * their case and trailing blanks, and the last duplicate wins. Comments, labels, colon-less lines
 * and unknown keys are passed over. It also covers NAME speaker entries and DecodeSpeakerColour,
 * errors carrying the key and text of a malformed integer, an "end" line in any case, and
 * CsvField's zero-based fields.
 */
#include <gtest/gtest.h>

#include "data/game_config.h"

namespace kv {
namespace {

// Builds "_config" text the way the loader hands it over: NUL-ended lines.
std::string Lines(std::initializer_list<const char*> lines) {
  std::string text;
  // Appending a char keeps the '\0' inside the string, so every line, the last included, ends with
  // a NUL.
  for (const char* l : lines) text += std::string(l) + '\0';
  return text;
}

TEST(GameConfig, ValuesKeepTheirCaseAndBlanks) {
  // None of the comment, label, colon-less or unknown-key lines sets an error; they are skipped.
  auto r = ParseGameConfig(Lines({"TITLE:My Game  ", "maker_reg:Software\\Maker", "game_id:Game1",
                                  "; a comment", "*label", "no colon here", "TXW_OFS_X:12", "UNKNOWN_KEY:5",
                                  "TXW_OFS_X:34", "CFG_GRA:cfg_a,cfg_b", "CFG_CLOSE:1,2,3,4", "VOLUME2:-500",
                                  "CFG_VOL3:7,8"}));
  ASSERT_FALSE(r.error);
  EXPECT_EQ(r.config.title, "My Game  ");
  EXPECT_EQ(r.config.makerReg, "Software\\Maker");
  EXPECT_EQ(r.config.gameId, "Game1");
  EXPECT_EQ(r.config.txwOfsX, 34);  // the last of two wins
  EXPECT_EQ(r.config.cfgGra[1], "cfg_b");
  EXPECT_EQ(r.config.cfgClose, (ButtonRect{1, 2, 3, 4}));
  EXPECT_EQ(r.config.volume[1], -500);
  EXPECT_EQ(r.config.cfgVol[2], (IntPair{7, 8}));
}

TEST(GameConfig, EndStopsReadingInAnyCase) {
  // The malformed TXW_OFS_Y after eNd would set an error if it were parsed, so a clean result
  // shows reading stopped at eNd.
  auto r = ParseGameConfig(Lines({"TXW_OFS_X:1", "eNd", "TXW_OFS_X:2", "TXW_OFS_Y:oops"}));
  ASSERT_FALSE(r.error);
  EXPECT_EQ(r.config.txwOfsX, 1);
}

TEST(GameConfig, SpeakerEntriesAndColours) {
  // Slots 60 and -1 are dropped without an error, and slot 3's second entry replaces its first.
  auto r = ParseGameConfig(Lines({"NAME:3,Ren,F0G", "NAME:4,Aoi,", "NAME:5,Kei,8c", "NAME:60,Out,FFF",
                                  "NAME:-1,Neg,FFF", "NAME:3,Ren2,000"}));
  ASSERT_FALSE(r.error);
  const auto& s = r.config.speakers;
  EXPECT_TRUE(s[3].defined);
  EXPECT_EQ(s[3].name, "Ren2");
  EXPECT_EQ(s[3].colour, 0x000000u);
  EXPECT_EQ(s[4].colour, 0xFFFFFFu);                            // empty field: white
  EXPECT_EQ(s[5].colour, 0x80u | 0xC0u << 8);                   // lower case accepted, blue missing = 0
  EXPECT_EQ(DecodeSpeakerColour("F0G"), 0xF0u | 0x00u << 8 | 0xFFu << 16);
  EXPECT_EQ(DecodeSpeakerColour("Z9"), 0x00u | 0x90u << 8);
  for (int i = 0; i < kSpeakerCount; ++i) {
    if (i < 3 || i > 5) {
      EXPECT_FALSE(s[i].defined) << i;
    }
  }
}

TEST(GameConfig, MalformedIntegersStopWithKeyAndText) {
  struct Case {
    const char* line;
    const char* key;
    const char* text;
  } cases[] = {
      {"TXW_OFS_X:12px", "TXW_OFS_X", "12px"},
      {"FONT_SIZE:", "FONT_SIZE", ""},
      {"MOJI_MAX_X:20 ", "MOJI_MAX_X", "20 "},
      {"CFG_CLOSE:1,2,3", "CFG_CLOSE", ""},  // the missing fourth field
      {"NAME:x,Ren,FFF", "NAME", "x"},
  };
  for (const auto& c : cases) {
    // Because valid lines surround the bad one, the expected key shows the error names the bad
    // line and not its neighbours.
    auto r = ParseGameConfig(Lines({"TITLE:t", c.line, "TXW_OFS_Y:1"}));
    ASSERT_TRUE(r.error) << c.line;
    EXPECT_EQ(r.error->key, c.key);
    EXPECT_EQ(r.error->text, c.text);
    EXPECT_NE(r.error->Message().find(c.key), std::string::npos);
  }
}

// Indexes past the last comma and empty fields both give an empty string.
TEST(GameConfig, CsvFieldCountsFromZero) {
  EXPECT_EQ(CsvField("a,b,,d", 0), "a");
  EXPECT_EQ(CsvField("a,b,,d", 2), "");
  EXPECT_EQ(CsvField("a,b,,d", 3), "d");
  EXPECT_EQ(CsvField("a,b,,d", 4), "");
  EXPECT_EQ(CsvField("", 0), "");
}

}  // namespace
}  // namespace kv
