// A real quick save of the demo, damaged one bit at a time: each damaged
// file is either refused with a message or loads a game that goes on to its
// next wait. (scripts/save_bitflip.py runs thousands of flips through the
// binary; this is its quick in-process sibling.)

#include <gtest/gtest.h>

#include <random>

#include "base/files.h"
#include "backends/headless/headless_backend.h"
#include "backends/ini_settings_store.h"
#include "save/save_format.h"
#include "shell/engine.h"
#include "test_support.h"

namespace kv {
namespace {

using test::RunCommand;
using test::TempDir;

enum class Outcome { Refused, ReachedAWait, Stuck };

// Loads save99.dat from `saveDir` into a fresh engine over the demo, clicks
// once to end the wait the game was saved in and runs 5 s of virtual time.
Outcome LoadAndRun(const std::string& saveDir, const std::string& configDir) {
  test::CapturedDiagnostics captured;
  HeadlessBackend backend(ParseEventScript("300 click 400 300\n").value());
  IniSettingsStore store(configDir);
  Platform platform{backend.clock, backend.display, backend.events, backend.audio, backend.dialogs, store};
  EngineOptions options;
  options.gameDir = KV_DEMO_DIR;
  options.saveDir = saveDir;
  options.loadSlot = 99;
  options.seed = 7;
  Engine engine(platform, options);
  engine.FormCreate();
  constexpr int64_t kClickMs = 300, kLimitMs = kClickMs + 5000;
  bool refused = false;
  while (!engine.closed() && backend.clock.NowMs() < kLimitMs) {
    const bool clicked = backend.clock.NowMs() >= kClickMs;  // delivered by this pump at the latest
    engine.ProcessMessages();
    engine.AppIdle();
    if (!refused)
      for (const auto& m : captured.messages) refused = refused || m.find("was not loaded") != std::string::npos;
    if (refused) return Outcome::Refused;
    const EngineState& s = engine.state;
    if (clicked && !s.bootPending && (s.clickWait != 0 || s.choiceState != 0 || s.waitTicks > 0))
      return Outcome::ReachedAWait;
  }
  return engine.closed() ? Outcome::ReachedAWait : Outcome::Stuck;  // a game that ends has moved on
}

TEST(DamagedQuickSave, EveryFlipIsRefusedOrReachesItsNextWait) {
  TempDir dir;
  // "Start" on the title screen, the names as they are, two pages of the
  // prologue, then Q.
  test::WriteText(dir / "events.txt",
                  "100 dialog cancel\n1500 click 400 155\n3000 click 400 300\n6000 click 400 300\n9000 key Q\n");
  auto made = RunCommand(std::string(KV_ENGINE_PATH) + " --headless " + KV_DEMO_DIR + " --events " +
                         (dir / "events.txt") + " --run-ms 10000 --config-dir " + (dir / "cfg") + " --save-dir " +
                         (dir / "made"));
  ASSERT_EQ(made.exitCode, 0) << made.output;
  const auto original = ReadWholeFile(dir / "made/save99.dat");
  ASSERT_TRUE(original && original->size() == save::kSlotFileSize);

  const std::string saveDir = dir / "save", configDir = dir / "cfg";
  ASSERT_TRUE(MakeDirectories(saveDir));
  ASSERT_TRUE(WriteFileAtomically(saveDir + "/save99.dat", *original));
  ASSERT_EQ(LoadAndRun(saveDir, configDir), Outcome::ReachedAWait);

  // Half the flips anywhere in the file, half in the blocks that steer where
  // and how the game resumes (the interpreter record and the names).
  std::mt19937 random(12345);
  int refused = 0, loaded = 0;
  for (int i = 0; i < 200; ++i) {
    const save::Block& block = i % 3 == 0 ? save::kNames : save::kInterpreter;
    const size_t byte = i % 2 == 0 ? random() % original->size() : block.offset + random() % block.size;
    const int bit = static_cast<int>(random() % 8);
    std::vector<uint8_t> damaged = *original;
    damaged[byte] ^= static_cast<uint8_t>(1 << bit);
    ASSERT_TRUE(WriteFileAtomically(saveDir + "/save99.dat", damaged));
    const Outcome outcome = LoadAndRun(saveDir, configDir);
    EXPECT_NE(outcome, Outcome::Stuck) << "byte " << byte << " bit " << bit;
    (outcome == Outcome::Refused ? refused : loaded) += 1;
  }
  // Both kinds occur: the check is neither blind nor refusing everything.
  EXPECT_GT(refused, 0);
  EXPECT_GT(loaded, 0);
}

}  // namespace
}  // namespace kv
