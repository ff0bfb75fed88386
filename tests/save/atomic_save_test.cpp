// A crash while saving never costs a save: the engine is killed (SIGKILL) at
// random moments while it quick-saves over and over, and after every kill
// each save file is either not there yet or whole and loadable.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <thread>

#include "base/files.h"
#include "save/save_format.h"
#include "test_support.h"

extern char** environ;

namespace kv {
namespace {

using test::RunCommand;
using test::TempDir;

pid_t Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// What is wrong with a save file, or empty when it is whole.
std::string SlotProblem(const std::string& path, int32_t& counter) {
  auto bytes = ReadWholeFile(path);
  if (!bytes) return "unreadable";
  auto slot = save::DecodeSlotFile(*bytes);
  if (!slot.ok()) return slot.error();
  if (std::string problem = save::CheckRecord(*slot); !problem.empty()) return problem;
  if (slot->header.comment != "Quick Save" || slot->header.title != "Kill test") return "header";
  counter = slot->v[1];
  return {};
}

std::string GlobalProblem(const std::string& path) {
  auto bytes = ReadWholeFile(path);
  if (!bytes) return "unreadable";
  if (bytes->size() != save::kGlobalFileSize) return "size " + std::to_string(bytes->size());
  auto global = save::DecodeGlobalFile(*bytes);
  return global.ok() && global->checksumHolds ? "" : "checksum";
}

TEST(AtomicSave, KilledWhileSavingEveryFileIsAbsentOrWhole) {
  TempDir src, game, config, saves;
  test::WriteText(src / "scripts/_config.txt", "TITLE:T\nMAKER_REG:Software\\T\nGAME_ID:t\n");
  test::WriteText(src / "scripts/main.txt",
                  "!S000=0\n*stitle Kill test\n*mark 3\n:loop\n!V001=V001+1\n*tw_set 1\nx%1\n*go loop\n");
  std::string error;
  ASSERT_TRUE(tool::BuildGame(src.path(), game.path(), error)) << error;
  // A quick save ("q") every 60 ms of virtual time: a few hundred a second.
  std::string events;
  for (int t = 100; t < 600000; t += 60) events += std::to_string(t) + " char q\n";
  test::WriteText(src / "events.txt", events);
  const std::vector<std::string> command = {KV_ENGINE_PATH, "--headless", game.path(), "--run-ms", "600000",
                                            "--events", src / "events.txt", "--config-dir", config.path(),
                                            "--save-dir", saves.path()};

  // Odd kills come at any moment of a run, start-up included; even ones
  // once the run has saved, so that however busy the machine is most of
  // them land among the saves.
  const int kKills = 40;
  std::mt19937 random(20240601);
  std::uniform_int_distribution<int> anyMomentMs(0, 80), amongSavesMs(0, 30);
  const std::string slot = saves / "save99.dat", global = saves / "save0.dat", kaiso = saves / "kaiso.dat";
  int slotsChecked = 0, failures = 0, killsMidWrite = 0, lastCounter = 0;
  bool slotSeen = false;
  for (int kill = 0; kill < kKills; ++kill) {
    const auto spawned = std::filesystem::file_time_type::clock::now();
    const pid_t pid = Spawn(command);
    ASSERT_GT(pid, 0);
    if (kill % 2 == 0) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      std::error_code ec;
      while (std::chrono::steady_clock::now() < deadline &&
             !(std::filesystem::exists(slot, ec) && std::filesystem::last_write_time(slot, ec) > spawned))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      std::this_thread::sleep_for(std::chrono::milliseconds(amongSavesMs(random)));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(anyMomentMs(random)));
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before it was killed";

    // A temporary file left behind: the kill came in the middle of a write.
    for (const auto& entry : std::filesystem::directory_iterator(saves.path())) {
      if (entry.path().filename().string().find(".tmp-") == std::string::npos) continue;
      ++killsMidWrite;
      std::filesystem::remove(entry.path());
    }
    if (FileExists(slot)) {
      ++slotsChecked;
      slotSeen = true;
      int32_t counter = 0;
      const std::string problem = SlotProblem(slot, counter);
      EXPECT_EQ(problem, "") << "after kill " << kill;
      failures += !problem.empty();
      lastCounter = counter;
    } else {
      // Only before the very first save has finished.
      EXPECT_FALSE(slotSeen) << "save99.dat vanished after kill " << kill;
      failures += slotSeen;
    }
    if (FileExists(global)) {
      ++slotsChecked;
      const std::string problem = GlobalProblem(global);
      EXPECT_EQ(problem, "") << "save0.dat after kill " << kill;
      failures += !problem.empty();
    }
    if (FileExists(kaiso)) {
      ++slotsChecked;
      const auto size = ReadWholeFile(kaiso)->size();
      EXPECT_EQ(size, save::kKaisoFileSize) << "kaiso.dat after kill " << kill;
      failures += size != save::kKaisoFileSize;
    }
  }
  std::printf("[ figures  ] %d kills, %d files checked, %d caught mid-write, %d failures\n", kKills, slotsChecked,
              killsMidWrite, failures);
  RecordProperty("kills", kKills);
  RecordProperty("filesChecked", slotsChecked);
  RecordProperty("killsMidWrite", killsMidWrite);
  EXPECT_EQ(failures, 0);
  ASSERT_GT(slotsChecked, kKills);  // the saves really happened

  // The last quick save loads in the engine.
  auto r = RunCommand(std::string(KV_ENGINE_PATH) + " --headless " + game.path() + " --run-ms 30 --config-dir " +
                      config.path() + " --save-dir " + saves.path() + " --load 99 --dump-state " + (saves / "s.json"));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const std::string state = test::ReadText(saves / "s.json");
  const size_t v = state.find("\"V\":[0,");
  ASSERT_NE(v, std::string::npos);
  EXPECT_GE(std::stoi(state.substr(v + 7)), lastCounter);
}

TEST(AtomicSave, LoadOptionTakesSlotsOneTo99) {
  TempDir empty;
  for (const char* bad : {"0", "100", "x", "-1"}) {
    auto r = RunCommand(std::string(KV_ENGINE_PATH) + " --headless " + empty.path() + " --load " + bad);
    EXPECT_EQ(r.exitCode, 2) << bad << ": " << r.output;
  }
  // Without game data nothing is loaded, and no save folder appears.
  auto r = RunCommand(std::string(KV_ENGINE_PATH) + " --headless " + empty.path() + " --run-ms 50 --load 3 --config-dir " +
                      (empty / "cfg"));
  EXPECT_EQ(r.exitCode, 1) << r.output;
  EXPECT_FALSE(std::filesystem::exists(empty / "save"));
}

}  // namespace
}  // namespace kv
