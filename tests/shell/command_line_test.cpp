// Runs the real binaries as a player or a game maker would.

#include <gtest/gtest.h>

#include <cstdlib>

#include "backends/instance_lock.h"
#include "test_support.h"

namespace kv {
namespace {

using test::RunCommand;
using test::TempDir;

const std::string kEngine = KV_ENGINE_PATH;

TEST(CommandLine, HeadlessDemoRunWritesState) {
  TempDir out;
  auto r = RunCommand(kEngine + " --headless " + KV_DEMO_DIR + " --run-ms 2000 --config-dir " + out.path() +
                      " --save-dir " + (out / "save") + " --dump-state " + (out / "s.json") + " --dump-frame " + (out / "f.png"));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  std::string json = test::ReadText(out / "s.json");
  // The demo starts at its title screen, which leaves the menus to loading.
  for (const char* field : {"\"engineMode\":0", "\"scriptName\":\"stitle\"", "\"loadedName\":\"stitle\"",
                            "\"callDepth\":0", "\"V\":[", "\"S\":[1,", "\"G\":[", "\"F\":[]", "\"strings\":[\"如月\"",
                            "\"textGrid\":[", "\"backlog\":["})
    EXPECT_NE(json.find(field), std::string::npos) << field;
  std::string png = test::ReadText(out / "f.png");
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
}

// Page waits end by a click, by auto mode (Space) and by skip (Ctrl held),
// which stops at text the player has not read yet.
TEST(CommandLine, ClicksAutoModeAndSkipEndPageWaits) {
  TempDir game, cfg;
  test::MakeGame(game.path(), {{"_config", "TITLE:t\nMAKER_REG:Software\\t\nGAME_ID:t\nMOJI_MAX_X:40\n"},
                               {"main", "one\n\\\ntwo\n\\\n*mark 1\nthree\n\\\nfour\n\\\n"}});
  struct Case {
    const char* name;
    const char* events;
    int runMs;
    const char* page;
    std::vector<std::string> fields;
  };
  const std::vector<Case> cases = {
      {"no input", "", 1300, "one", {"\"clickWait\":1", "\"skipMode\":0"}},
      {"a click", "1000 click 400 300\n", 1300, "two", {"\"clickWait\":1"}},
      {"auto mode", "10 key Space\n", 1300, "two", {"\"clickWait\":1"}},
      {"skip held", "300 keydown Ctrl\n", 1000, "three", {"\"clickWait\":1", "\"skipMode\":0", "\"textAlreadyRead\":false"}},
  };
  for (const Case& c : cases) {
    test::WriteText(game / "events.txt", c.events);
    auto r = RunCommand(kEngine + " --headless " + game.path() + " --run-ms " + std::to_string(c.runMs) +
                        " --config-dir " + cfg.path() + " --events " + (game / "events.txt") + " --dump-state " +
                        (game / "s.json"));
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.output;
    const std::string json = test::ReadText(game / "s.json");
    EXPECT_NE(json.find(std::string("\"textGrid\":[\"\",\"  ") + c.page + "\"]"), std::string::npos) << c.name << ": " << json.substr(0, 600);
    for (const auto& field : c.fields) EXPECT_NE(json.find(field), std::string::npos) << c.name << ": " << field;
  }
}

// A choice in a headless run: shown in the state dump while open, taken by
// pointing at a row and clicking.
TEST(CommandLine, ChoicesAreTakenByPointerAndClick) {
  TempDir game, cfg;
  test::MakeGame(game.path(), {{"_config", "TITLE:t\n"}, {"main", "*select\n{North\n!V001=1\n{South\n!V001=2\n}\n"}});
  struct Case {
    const char* events;
    std::vector<std::string> fields;
  } cases[] = {
      {"", {"\"choiceState\":1", "\"choiceOptions\":[\"North\",\"South\"]", "\"choiceHovered\":0", "\"V\":[0,0,"}},
      {"500 move 400 240\n", {"\"choiceState\":1", "\"choiceHovered\":2"}},
      {"500 move 400 240\n600 click 400 240\n", {"\"choiceState\":0", "\"V\":[0,2,"}},
  };
  for (const Case& c : cases) {
    test::WriteText(game / "events.txt", c.events);
    auto r = RunCommand(kEngine + " --headless " + game.path() + " --run-ms 2000 --config-dir " + cfg.path() +
                        " --events " + (game / "events.txt") + " --dump-state " + (game / "s.json"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string json = test::ReadText(game / "s.json");
    for (const auto& field : c.fields) EXPECT_NE(json.find(field), std::string::npos) << c.events << ": " << field;
  }
}

TEST(CommandLine, StartUpErrorsEndTheRunWithTheirMessage) {
  TempDir empty, cfg, bad;
  auto r = RunCommand(kEngine + " --headless " + empty.path() + " --run-ms 1000 --config-dir " + cfg.path());
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.output.find("Cannot read game data"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("kv_data.kvl: the file is missing"), std::string::npos) << r.output;

  // A kv_data.kvl whose index cannot be read is the same error, with its reason.
  TempDir refused;
  test::MakeGame(refused.path(), {{"main", "x\n"}});
  test::WriteText(refused / "kv_data.kvl", "abc");
  r = RunCommand(kEngine + " --headless " + refused.path() + " --run-ms 1000 --config-dir " + cfg.path());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.output.find("Cannot read game data"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("kv_data.kvl: file too short"), std::string::npos) << r.output;

  test::MakeGame(bad.path(), {{"_config", "TITLE:x\nTXW_SIZE_X:7OO\n"}, {"main", "x\n"}});
  r = RunCommand(kEngine + " --headless " + bad.path() + " --run-ms 1000 --config-dir " + cfg.path());
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.output.find("TXW_SIZE_X"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("7OO"), std::string::npos) << r.output;
}

// A damaged save0.dat found at start is repaired and the player is told
// once, after the window is up.
TEST(CommandLine, DamagedGlobalDataIsToldOnceAtStart) {
  TempDir game, cfg, saves;
  test::MakeGame(game.path(), {{"_config", "TITLE:T\n"}, {"main", "Hello\n\\\n"}});
  test::WriteText(saves / "save0.dat", std::string(10884, 'x'));
  test::WriteText(saves / "save0.dat.damaged", "an older one");
  auto r = RunCommand(kEngine + " --headless " + game.path() + " --run-ms 1000 --config-dir " + cfg.path() +
                      " --save-dir " + saves.path());
  EXPECT_EQ(r.exitCode, 0) << r.output;
  const size_t told = r.output.find("was damaged");
  EXPECT_NE(told, std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("was damaged", told + 1), std::string::npos) << r.output;
  EXPECT_EQ(test::ReadText(saves / "save0.dat.damaged"), "an older one");
  EXPECT_EQ(test::ReadText(saves / "save0.dat.damaged.2"), std::string(10884, 'x'));
}

TEST(CommandLine, BadArgumentsAndEventFilesAreRefused) {
  TempDir dir;
  test::WriteText(dir / "ev.txt", "100 click 5 5\n50 click 1 1\n");
  EXPECT_EQ(RunCommand(kEngine + " --headless --run-ms x").exitCode, 2);
  EXPECT_EQ(RunCommand(kEngine + " --bogus").exitCode, 2);
  auto r = RunCommand(kEngine + " --headless " + KV_DEMO_DIR + " --events " + (dir / "ev.txt"));
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.output.find("line 2"), std::string::npos) << r.output;
}

TEST(CommandLine, SecondInstanceSaysSoAndExitsWithCodeOne) {
  TempDir runtime;
  setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  InstanceLock first;
  ASSERT_TRUE(first.Acquire());
  // The windowed engine checks the lock before it opens a window (after it
  // made sure there is a display: SDL's dummy driver, asked for by name,
  // passes for one here).
  auto r = RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy " + kEngine + " " + KV_DEMO_DIR);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.output, "kvengine: another kvengine is already running (it holds " + runtime.path() + "/kvengine.lock)\n");
  unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

TEST(CommandLine, DemoStoryTakesItsBranches) {
  TempDir out;
  // The player points at the top of the stage, presses Down and Enter twice a
  // second: text moves on, a choice in the window takes its last option (Down
  // puts the pointer there), a full-screen choice the option under the
  // pointer, the town map the church the first time and its timeout after.
  // First "Start" on the title screen. The name entry and the save point's
  // save window are closed as they open. Down only until the scenario tree
  // (at about two minutes): on the tree and the morning's map the arrows move
  // between the routes and the places, and this player presses only where it
  // points, so the tree goes on and the map waits.
  std::string events = "100 dialog cancel\n101 dialog cancel\n1500 click 400 155\n";
  for (int t = 2500; t <= 230000; t += 500)
    for (const char* e : {" move 400 100\n", " key Down\n", " key Return\n"})
      if (t <= 121000 || std::string(e) != " key Down\n") events += std::to_string(t) + e;
  test::WriteText(out / "events.txt", events);
  auto r = RunCommand(kEngine + " --headless " + KV_DEMO_DIR + " --run-ms 240000 --seed 3 --events " +
                      (out / "events.txt") + " --config-dir " + out.path() + " --save-dir " + (out / "save") +
                      " --dump-state " + (out / "s.json"));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const std::string json = test::ReadText(out / "s.json");
  // V003 the ferry waited for, V004 the church seen, V005 the map's timeout,
  // V006 the log's second page, V007 the signal sent and V008 as replayed.
  // The morning's map then waits for a press on one of its places.
  for (const char* field : {"\"scriptName\":\"morning\"", "\"callDepth\":0", "\"V\":[0,4,3,1,1,1,1,111,111,",
                            "\"G\":[1,", "\"F\":[1]", "\"lighthouse\"", "灯台の光は", "Three streets, all uphill",
                            "The lamp blinked: a short flash.", "A ship's lamp is blinking back.", "A turning star.",
                            "The lamp burned on until the sky grew pale."})
    EXPECT_NE(json.find(field), std::string::npos) << field;
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// The arithmetic and branching rules as a player's game meets them: one
// script, run headless, checked through the state dump.
TEST(CommandLine, ScriptLogicThroughAHeadlessRun) {
  TempDir game, out;
  test::MakeGame(game.path(), {{"_config", "TITLE:logic\n"},
                               {"main",
                                "!V001=2+3*4\n!V002=10-20\n!V003=7%0\n!v004 = 1 ; f001 = 1\n!F005=1\n!F005=2\n"
                                "!V010=2005\n!P010=7\n!V011=6_&3\n!V012=6_|3\n!V013=6_X3\n!V014=2147483647+1\n"
                                "!E100=1\n!V015=E1000\n!V016=-7%3\n"
                                "*if (V001>=3&F001=1) *calc V020=1\n"
                                "*if (V001=1|V002=-10) yes\n!V021=99\n:yes\n!V021=1\n"
                                "*cjmp 1\n{\n!V022=1\n{\n!V022=2\n}\n"
                                "!T0012=1\n*switch\n{(T0012=0)\n!V023=1\n{(T0012=1,V001=20)\n!V023=2\n}\n"
                                "*string 4 done\n*call sub:Entry\n!V025=V024+1\n"},
                               {"sub", "!V024=100\n:entry\n!V024=V024+5\n"}});
  auto r = RunCommand(kEngine + " --headless " + game.path() + " --run-ms 3000 --config-dir " + out.path() +
                      " --dump-state " + (out / "s.json"));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const std::string json = test::ReadText(out / "s.json");
  const std::string expectedV = "\"V\":[0,20,-10,0,1,0,0,0,0,0,2005,2,7,5,-2147483648,10,-1,0,0,0,1,1,2,2,5,6,";
  EXPECT_NE(json.find(expectedV), std::string::npos) << json.substr(json.find("\"V\""), 120);
  EXPECT_NE(json.find("\"S\":[3,0,0,0,0,7,"), std::string::npos);  // P010 wrote S005
  EXPECT_NE(json.find("\"F\":[1,5]"), std::string::npos);
  EXPECT_NE(json.find("\"T\":[12]"), std::string::npos);
  EXPECT_NE(json.find("\"E\":[100]"), std::string::npos);
  EXPECT_NE(json.find("\"done\""), std::string::npos);
}

// Without a display SDL would fall back to its offscreen driver and play
// unseen for ever, holding the instance lock: the start is refused at once,
// before the lock (held here, so a late refusal would name it instead).
TEST(CommandLine, WindowedStartWithoutADisplayIsRefusedBeforeTheLock) {
  TempDir cfg;
  InstanceLock held;
  const bool holding = held.Acquire();
  auto r = RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 60 " + kEngine + " " +
                      KV_DEMO_DIR + " --config-dir " + cfg.path());
  EXPECT_EQ(r.exitCode, 1) << r.output;
  EXPECT_NE(r.output.find("no display: set DISPLAY or WAYLAND_DISPLAY, or use --headless"), std::string::npos)
      << r.output;
  if (holding) EXPECT_EQ(r.output.find("already running"), std::string::npos) << r.output;
}

// A termination signal once main has begun ends the engine in order (exit
// code 0), never by the signal's default action.
TEST(CommandLine, TerminationSignalRightAfterStartEndsInOrder) {
  TempDir out;
  const std::string run = kEngine + " --headless --trace " + KV_DEMO_DIR + " --run-ms 600000 --config-dir " +
                          out.path() + " --save-dir " + (out / "save");
  // The signal follows the first line the engine prints.
  const std::string script = "coproc ENGINE { exec " + run +
                             " 2>&1; }\n"
                             "pid=$ENGINE_PID; out=${ENGINE[0]}\n"
                             "read -r line <&$out\n"
                             "kill -TERM $pid\n"
                             "cat <&$out >/dev/null\n"
                             "wait $pid\n";
  test::WriteText(out / "run.sh", script);
  for (int i = 0; i < 3; ++i) {
    auto r = RunCommand("bash " + (out / "run.sh"));
    EXPECT_EQ(r.exitCode, 0) << r.output;
  }
}

}  // namespace
}  // namespace kv
