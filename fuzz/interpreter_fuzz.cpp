// Untrusted scripts through the interpreter: whatever the bytes, stepping
// must stay inside the script buffer, the line buffer and the variable arrays.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "game_builder.h"
#include "platform/headless/headless_backend.h"
#include "platform/ini_settings_store.h"
#include "shell/engine.h"

namespace {

// A game with a second script for calls and chains, built once.
const std::string& GameDir() {
  static const std::string dir = [] {
    std::string root = std::filesystem::temp_directory_path().string() + "/kvfuzz-game";
    std::filesystem::create_directories(root + "/src/scripts");
    auto write = [&](const char* name, const char* text) {
      FILE* f = std::fopen((root + "/src/scripts/" + name).c_str(), "wb");
      std::fputs(text, f);
      std::fclose(f);
    };
    write("_config.txt", "TITLE:fuzz\nMOJI_MAX_X:40\nMOJI_MAX2_X:40\n");
    write("main.txt", "x\n");
    write("sub.txt", "!V001=1\n:l\nsub text\n*end\n");
    std::string error;
    kv::tool::BuildGame(root + "/src", root + "/game", error);
    return root + "/game";
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kv::HeadlessBackend backend({});
  kv::IniSettingsStore store("/nonexistent/kvfuzz");
  kv::Platform platform{backend.clock, backend.display, backend.events, backend.audio, backend.dialogs, store};
  kv::EngineOptions options;
  options.gameDir = GameDir();
  options.seed = 1;
  kv::Engine engine(platform, options);
  engine.FormCreate();
  engine.AppIdle();
  engine.loader.LoadScriptText("main", std::span(data, size));
  for (int i = 0; i < 200 && !engine.closed(); ++i) {
    engine.interpreter.StepScript();
    // What clicks and timer ticks would do between steps.
    kv::EngineState& s = engine.state;
    s.clickWait = s.waitTicks = s.choiceState = s.stepHold = 0;
    s.voiceWait = false;
    if (i == 100) s.skipMode = 1;
  }
  return 0;
}
