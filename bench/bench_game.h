#pragma once
// A headless engine over a game built in a temporary folder, booted and ready
// to be driven by a benchmark.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "game_builder.h"
#include "backends/headless/headless_backend.h"
#include "backends/ini_settings_store.h"
#include "shell/engine.h"

namespace kv::bench {

class BenchGame {
 public:
  // Scripts by name, as UTF-8 sources.
  explicit BenchGame(std::initializer_list<std::pair<const std::string, std::string>> scripts)
      : store(dir + "/cfg") {
    std::filesystem::create_directories(dir + "/src/scripts");
    for (const auto& [name, text] : scripts) {
      FILE* f = std::fopen((dir + "/src/scripts/" + name + ".txt").c_str(), "wb");
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
    }
    std::string error;
    tool::BuildGame(dir + "/src", dir + "/game", error);
    EngineOptions options;
    options.gameDir = dir + "/game";
    options.seed = 1;
    engine = std::make_unique<Engine>(platform, options);
    engine->FormCreate();
    engine->AppIdle();  // boots
  }
  ~BenchGame() { std::filesystem::remove_all(dir); }

  std::string dir = std::filesystem::temp_directory_path().string() + "/kvbench-" + std::to_string(getpid());
  HeadlessBackend backend{{}};
  IniSettingsStore store;
  Platform platform{backend.clock, backend.display, backend.events, backend.audio, backend.dialogs, store};
  std::unique_ptr<Engine> engine;
};

}  // namespace kv::bench
