// The demo translated into a Western European code page with word wrap: the
// fixture in tests/fixtures/translated_demo built and played headless.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace kv {
namespace {

using test::ReadText;
using test::RunCommand;
using test::TempDir;

// The strings of the dump's "textGrid" (no escapes needed for this text).
std::vector<std::string> GridRows(const std::string& json) {
  std::vector<std::string> rows;
  size_t pos = json.find("\"textGrid\":[");
  if (pos == std::string::npos) return rows;
  pos += 12;
  while (pos < json.size() && json[pos] == '"') {
    const size_t end = json.find('"', pos + 1);
    rows.push_back(json.substr(pos + 1, end - pos - 1));
    pos = end + 1;
    if (json[pos] == ',') ++pos;
  }
  return rows;
}

TEST(TranslatedDemo, TheLampRoomShowsAccentedTextInWholeWordsOverTwoPages) {
  TempDir work;
  auto made = RunCommand(std::string(KV_SOURCE_DIR) + "/tests/fixtures/translated_demo/make_source.sh " +
                         std::filesystem::path(KV_DEMO_DIR).parent_path().string() + "/demo-src " + (work / "src"));
  ASSERT_EQ(made.exitCode, 0) << made.output;
  test::WriteText(work / "src/scripts/main.txt", "*gameinit\n*chain lamproom\n");
  std::string error;
  ASSERT_TRUE(tool::BuildGame(work / "src", work / "game", error)) << error;

  // The first page waits for a click in the middle of its second line; the
  // click shows the rest of it on a new page.
  test::WriteText(work / "events.txt", "4500 click 400 300\n");
  std::vector<std::string> shown;
  for (int ms : {4200, 7500}) {
    const std::string state = work / ("s" + std::to_string(ms) + ".json");
    auto r = RunCommand(std::string(KV_ENGINE_PATH) + " --headless " + (work / "game") + " --run-ms " +
                        std::to_string(ms) + " --seed 1 --events " + (work / "events.txt") + " --config-dir " +
                        (work / "cfg") + " --save-dir " + (work / "save") + " --dump-state " + state);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string json = ReadText(state);
    EXPECT_NE(json.find("\"clickWait\":1"), std::string::npos) << ms;
    const auto rows = GridRows(json);
    ASSERT_GE(rows.size(), 3u) << json;
    for (size_t r = 1; r < rows.size(); ++r) shown.push_back(rows[r].substr(rows[r].find_first_not_of(' ')));
  }
  std::string joined;
  for (const std::string& row : shown) joined += (joined.empty() ? "" : " ") + row;
  EXPECT_EQ(joined,
            "At the top of the staircase, after two hundred worn steps, stood the door of the lamp room, its brass "
            "handle still warm. Behind the glass the great lens turned slowly, sweeping its beam over the harbour, "
            "the rooftops and the cr\xC3\xA8me-coloured fa\xC3\xA7" "ades of the old town.");
  EXPECT_GE(shown.size(), 5u);  // more than the window's three rows
}

}  // namespace
}  // namespace kv
