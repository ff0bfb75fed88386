// A Cyrillic game (CODE_PAGE:1251) played, saved and inspected: its last
// letters, whose bytes are Shift-JIS lead bytes, show on the choice plates,
// reach the state dump and stay in the saved game that kvtool reads back.

#include <gtest/gtest.h>

#include <string>

#include "game_builder.h"
#include "starter.h"
#include "test_support.h"

namespace kv {
namespace {

using test::ReadText;
using test::RunCommand;
using test::TempDir;
using test::WriteText;

// The starter game in CP1251 with a scene of our own; returns the dumped
// state and leaves the frame in dir/frame.png and the quick save in
// dir/save.
std::string PlayCyrillicGame(const TempDir& dir, const std::string& option) {
  const std::string src = dir / "src";
  std::string error;
  EXPECT_TRUE(tool::WriteStarterGame(src, error)) << error;
  std::string config = ReadText(src + "/scripts/_config.txt");
  const size_t font = config.find("FONT_NAME:IPAGothic");
  EXPECT_NE(font, std::string::npos);
  config.replace(font, 19, "FONT_NAME:DejaVu Sans\nCODE_PAGE:1251");
  WriteText(src + "/scripts/_config.txt", config);
  WriteText(src + "/scripts/main.txt", "*chain scene1\n");
  WriteText(src + "/scripts/scene1.txt",
            "!S000=0;S028=1\n*stitle Парк\n*string 3 Пашь\n*gra Aroom 0\nТекст.\n\\\n*select\n{" + option +
                "\n*exitgame\n{Выйти\n*exitgame\n}\n");
  EXPECT_TRUE(tool::BuildGame(src, dir / "game", error)) << error;
  WriteText(dir / "events.txt", "2000 key Q\n4000 click 400 200\n");
  const auto r = RunCommand(std::string(KV_ENGINE_PATH) + " --headless " + (dir / "game") +
                            " --run-ms 7000 --events " + (dir / "events.txt") + " --config-dir " + (dir / "cfg") +
                            " --save-dir " + (dir / "save") + " --dump-state " + (dir / "state.json") +
                            " --dump-frame " + (dir / "frame.png"));
  EXPECT_EQ(r.exitCode, 0) << r.output;
  return ReadText(dir / "state.json");
}

TEST(CodePageGame, CyrillicOptionsAndTitlesShowAndSaveWhole) {
  TempDir whole, cut;
  const std::string state = PlayCyrillicGame(whole, "Начать");
  EXPECT_NE(state.find("\"choiceOptions\":[\"Начать\",\"Выйти\"]"), std::string::npos) << state.substr(0, 600);
  EXPECT_NE(state.find("\"Пашь\""), std::string::npos) << state;

  // The quick save holds the title and the slot whole, and kvtool decodes
  // them by the game's code page.
  const auto info = RunCommand(std::string(KV_TOOL_PATH) + " save info " + (whole / "save/save99.dat") + " --game " +
                               (whole / "game"));
  ASSERT_EQ(info.exitCode, 0) << info.output;
  EXPECT_NE(info.output.find("\"title\":\"Парк\""), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("\"Пашь\""), std::string::npos) << info.output;

  // The plate shows the last letter: the frame differs from one whose
  // option lacks it.
  PlayCyrillicGame(cut, "Начат");
  EXPECT_TRUE(ReadText(whole / "frame.png") != ReadText(cut / "frame.png"));
}

}  // namespace
}  // namespace kv
