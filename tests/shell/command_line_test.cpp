// Runs the real binaries as a player or a game maker would.

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/instance_lock.h"
#include "test_support.h"

namespace kv {
namespace {

using test::RunCommand;
using test::TempDir;

const std::string kEngine = KV_ENGINE_PATH;

TEST(CommandLine, HeadlessDemoRunWritesState) {
  TempDir out;
  auto r = RunCommand(kEngine + " --headless " + KV_DEMO_DIR + " --run-ms 2000 --config-dir " + out.path() +
                      " --dump-state " + (out / "s.json") + " --dump-frame " + (out / "f.png"));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  std::string json = test::ReadText(out / "s.json");
  for (const char* field : {"\"engineMode\":0", "\"scriptName\":\"main\"", "\"loadedName\":\"main\"",
                            "\"callDepth\":0", "\"V\":[", "\"S\":[3,", "\"G\":[", "\"F\":[]", "\"strings\":[\"Aoi\"",
                            "\"textGrid\":[", "\"backlog\":["})
    EXPECT_NE(json.find(field), std::string::npos) << field;
  std::string png = test::ReadText(out / "f.png");
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
}

TEST(CommandLine, StartUpErrorsEndTheRunWithTheirMessage) {
  TempDir empty, cfg, bad;
  auto r = RunCommand(kEngine + " --headless " + empty.path() + " --run-ms 1000 --config-dir " + cfg.path());
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.output.find("Cannot read game data"), std::string::npos) << r.output;

  test::MakeGame(bad.path(), {{"_config", "TITLE:x\nTXW_SIZE_X:7OO\n"}, {"main", "x\n"}});
  r = RunCommand(kEngine + " --headless " + bad.path() + " --run-ms 1000 --config-dir " + cfg.path());
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.output.find("TXW_SIZE_X"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("7OO"), std::string::npos) << r.output;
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

TEST(CommandLine, SecondInstanceExitsAtOnceWithCodeOne) {
  TempDir runtime;
  setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  InstanceLock first;
  ASSERT_TRUE(first.Acquire());
  // The windowed engine checks the lock before it touches the display.
  auto r = RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY " + kEngine + " " + KV_DEMO_DIR);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.output, "");
  unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

TEST(CommandLine, DemoStoryTakesItsBranches) {
  TempDir out;
  std::string events;
  for (int t = 1000; t <= 40000; t += 1000) events += std::to_string(t) + " click 400 300\n";
  test::WriteText(out / "events.txt", events);
  auto r = RunCommand(kEngine + " --headless " + KV_DEMO_DIR + " --run-ms 60000 --seed 3 --events " +
                      (out / "events.txt") + " --config-dir " + out.path() + " --dump-state " + (out / "s.json"));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const std::string json = test::ReadText(out / "s.json");
  for (const char* field : {"\"scriptName\":\"chapter1\"", "\"callDepth\":0", "\"V\":[0,4,3,", "\"G\":[1,",
                            "\"F\":[1]", "\"lighthouse\"", "灯台の光は", "Three streets, all uphill"})
    EXPECT_NE(json.find(field), std::string::npos) << field;
}

}  // namespace
}  // namespace kv
