// Numbers in "_config" that no layout can use: refused with the key, the
// value and the range, the key keeping its default, by the engine and by
// kvtool check alike; and a game whose configuration held them draws.

#include <gtest/gtest.h>

#include <cstring>

#include "check.h"
#include "data/game_config.h"
#include "script_test_support.h"
#include "test_support.h"

namespace kv {
namespace {

using test::NulLines;
using test::Solid;

// Each line's value lies outside its key's range. The parser must record one refusal carrying the
// key, the parsed value and the range text.
TEST(ConfigRanges, ExtremeNumbersAreRefusedNamingKeyValueAndRange) {
  struct Case {
    const char* line;
    const char* key;
    int32_t value;
    const char* range;
  } cases[] = {
      {"TXW_OFS_X:-2147483648", "TXW_OFS_X", INT32_MIN, "-1600..1600"},
      {"NP_OFS_Y:-2147483648", "NP_OFS_Y", INT32_MIN, "-1200..1200"},
      {"TX_PITCH_X:2147483647", "TX_PITCH_X", INT32_MAX, "0..800"},
      {"CLICK_WAIT_SIZE_Y:2147483647", "CLICK_WAIT_SIZE_Y", INT32_MAX, "0..600"},
      {"MOJI_MAX_X:99", "MOJI_MAX_X", 99, "0..98"},
      {"TXW_ALPHA:-1", "TXW_ALPHA", -1, "0..255"},
      {"VOLUME3:1", "VOLUME3", 1, "-10000..0"},
      {"CFG_CLOSE:1,2,3,99999", "CFG_CLOSE", 99999, "-1600..1600"},
      {"CFG_VOL2:5,-2147483648", "CFG_VOL2", INT32_MIN, "-1600..1600"},
  };
  // The lines before c.line give TXW_OFS_X and CFG_CLOSE usable values, and TXW_OFS_Y:7 comes
  // after it, so the test shows both the reset to default and that parsing continues.
  for (const Case& c : cases) {
    // The key had a usable value before: the refusal puts back the default.
    const ConfigResult r = ParseGameConfig(NulLines({"TXW_OFS_X:5", "CFG_CLOSE:1,2,3,4", c.line, "TXW_OFS_Y:7"}));
    // A refused value is not a parse error: r.error stays empty and only the refused list grows.
    ASSERT_FALSE(r.error) << c.line;
    ASSERT_EQ(r.refused.size(), 1u) << c.line;
    const ConfigRefusal& refused = r.refused[0];
    EXPECT_EQ(refused.key, c.key);
    // The value is the full int32, even at INT32_MIN or INT32_MAX, so reading the number does not
    // overflow before the range check.
    EXPECT_EQ(refused.value, c.value);
    const std::string message = refused.Message();
    EXPECT_NE(message.find(c.key), std::string::npos) << message;
    EXPECT_NE(message.find(std::to_string(c.value)), std::string::npos) << message;
    EXPECT_NE(message.find(c.range), std::string::npos) << message;
    const ConfigRange* row = FindNumericConfigKey(c.key);
    ASSERT_NE(row, nullptr);
    GameConfig config = r.config;
    // A refusal resets every field of the row, not just the bad one. "CFG_CLOSE:1,2,3,99999"
    // leaves all four at the fallback, including the earlier valid 1, 2 and 3. TXW_OFS_X drops
    // from 5 to its fallback, not back to 5.
    for (int i = 0; i < row->count; ++i) EXPECT_EQ(row->fields(config)[i], row->fallback) << c.line;
    EXPECT_EQ(r.config.txwOfsY, 7);  // reading went on
  }
  // The ends of a range are usable.
  const ConfigResult edges = ParseGameConfig(NulLines({"TXW_OFS_X:-1600", "MOJI_MAX_X:98", "VOLUME1:-10000"}));
  // Each end of a range is inclusive: -1600, 98 and -10000 are kept without a refusal.
  EXPECT_TRUE(edges.refused.empty());
  EXPECT_EQ(edges.config.txwOfsX, -1600);
  EXPECT_EQ(edges.config.mojiMaxX, 98);
}

// Checks each row in NumericConfigKeys: its fallback must lie inside low..high and its key must
// have a non-empty form. TITLE has no numeric row.
TEST(ConfigRanges, EveryNumericKeyHasARowWithItsDefaultInsideItsRange) {
  for (const ConfigRange& row : NumericConfigKeys()) {
    EXPECT_LE(row.low, row.fallback) << row.key;
    EXPECT_GE(row.high, row.fallback) << row.key;
    EXPECT_EQ(ConfigKeyForm(row.key).empty(), false) << row.key;
  }
  EXPECT_EQ(FindNumericConfigKey("TITLE"), nullptr);
}

TEST(ConfigRanges, CheckReportsTheSameRefusalsAsErrors) {
  test::TempDir dir;
  test::WriteText(dir / "scripts/_config.txt", "TITLE:Check\nTX_PITCH_X:2147483647\nTXW_OFS_X:-1600\nEND\n");
  test::WriteText(dir / "scripts/main.txt", "text\n\\\n");
  tool::GameFiles game;
  std::string error;
  ASSERT_TRUE(tool::ReadGameFiles(dir.path(), game, error)) << error;
  int refusals = 0;
  for (const tool::CheckDiagnostic& d : tool::CheckGame(game)) {
    // Only diagnostics with this exact message are counted. The in-range TXW_OFS_X:-1600 must not
    // add one.
    if (d.message.find("TX_PITCH_X: 2147483647 is outside the allowed range 0..800") == std::string::npos) continue;
    EXPECT_EQ(d.severity, tool::Severity::Error);
    EXPECT_EQ(d.line, 2);
    ++refusals;
  }
  EXPECT_EQ(refusals, 1);
}

// A window, a name plate and a two-frame click-wait mark, drawn with each
// line's numbers (the values that once read and wrote outside the stage).
TEST(ConfigRanges, ExtremeLayoutsDrawHeadless) {
  // Builds a picture twice the given height: the top half is the solid colour, and every row of
  // the lower half is set to 0xFF bytes, three per pixel.
  auto stacked = [](int width, int height, uint32_t colour) {
    Bitmap b = Solid(width, 2 * height, colour);
    for (int r = height; r < 2 * height; ++r) std::memset(b.Row(r), 0xFF, 3 * static_cast<size_t>(width));
    return b;
  };
  const std::map<std::string, Bitmap> pictures = {
      {"sys_tw", stacked(800, 200, 0xFF0000)}, {"np01", stacked(80, 40, 0xFF)}, {"sys_clickw", stacked(64, 32, 0xFFFF)}};
  // A working base layout. Each extreme is appended after it, so the extreme's key ends with
  // either its fallback (if refused) or the range end.
  const char* base =
      "TXW_OFS_X:0\nTXW_OFS_Y:400\nTXW_SIZE_X:800\nTXW_SIZE_Y:200\nTX_OFS_X:10\nTX_OFS_Y:10\nTX_PITCH_X:10\n"
      "TX_PITCH_Y:40\nMOJI_MAX_Y:4\nNP_OFS_X:600\nNP_OFS_Y:150\nNP_SZ_X:80\nNP_SZ_Y:40\nCLICK_WAIT_OFS_X:700\n"
      "CLICK_WAIT_OFS_Y:540\nCLICK_WAIT_SIZE_X:32\nCLICK_WAIT_SIZE_Y:32\nCLICK_WAIT_PAT:2\nNAME:1,Aoi,G00\n";
  const char* extremes[] = {
      "TXW_OFS_X:-2147483648", "NP_OFS_X:-2147483648",   "NP_OFS_Y:-2147483648",
      "CLICK_WAIT_OFS_X:-2147483648", "TX_PITCH_X:2147483647", "CLICK_WAIT_SIZE_X:2147483647",
      "CLICK_WAIT_SIZE_Y:2147483647", "TXW_SIZE_X:2147483647", "TX_OFS_Y:2147483647",
      // The ends of the ranges, which are kept.
      "TXW_OFS_X:-1600\nTXW_SIZE_X:1600\nNP_OFS_X:1600\nCLICK_WAIT_SIZE_X:800\nCLICK_WAIT_SIZE_Y:600",
      "CLICK_WAIT_OFS_X:-1600\nCLICK_WAIT_OFS_Y:1200\nTX_PITCH_X:800\nTX2_PITCH_Y:600\nMOJI_MAX_X:98",
  };
  for (const char* extreme : extremes) {
    // Two pages of text, each ending in a wait, so the window, name plate and click mark are drawn
    // twice for each extreme.
    test::ScriptRun run({{"main", ">Aoi\nA line of text.\n\\\n!S150=1\nFull screen.\n\\\n"}},
                        std::string(base) + extreme + "\n", pictures);
    for (int page = 0; page < 2; ++page) {
      run.StepUntilWait();
      // Four animation ticks step the two-frame click mark through both frames twice. Clearing
      // clickWait then lets Step move past the wait.
      for (int tick = 0; tick < 4; ++tick) run.engine->messageWindow.AnimateClickMark();
      run.e().clickWait = 0;
      run.Step();
    }
    // The engine staying open means drawing under every extreme layout finished without stopping
    // the game.
    EXPECT_FALSE(run.engine->closed()) << extreme;
  }
}

}  // namespace
}  // namespace kv
