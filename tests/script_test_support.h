#pragma once
// A headless engine over a tiny game whose scripts a test writes, stepped by
// hand: each Step() is one call of the interpreter, as one idle tick makes.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/diag.h"
#include "backends/headless/headless_backend.h"
#include "backends/ini_settings_store.h"
#include "shell/engine.h"
#include "test_support.h"
#include "base/bitmap.h"

namespace kv::test {

class ScriptRun {
 public:
  // Scripts by name, as UTF-8 sources; `config` adds "_config" lines;
  // `pictures` go packed into kv_gra.kvl; `events` is a timed input script.
  explicit ScriptRun(std::initializer_list<std::pair<const std::string, std::string>> sources,
                     const std::string& config = "", const std::map<std::string, Bitmap>& pictures = {},
                     const std::string& events = "")
      : backend(ParseEventScript(events).value()), store(configDir / "cfg") {
    std::map<std::string, std::string> scripts(sources);
    scripts.emplace("_config", "TITLE:T\nMAKER_REG:Software\\T\nGAME_ID:t\nMOJI_MAX_X:40\nMOJI_MAX2_X:40\n"
                               "DEFAULT_NAME:Aoi\nDEFAULT_NAME2:Kisaragi\n" + config);
    MakeGame(game.path(), scripts);
    if (!pictures.empty()) AddPictures(game.path(), pictures);
    EngineOptions options;
    options.gameDir = game.path();
    options.seed = 7;
    engine = std::make_unique<Engine>(platform, options);
    engine->FormCreate();
    engine->AppIdle();  // boots: "main" is loaded
  }
  ScriptRun(const ScriptRun&) = delete;
  ScriptRun& operator=(const ScriptRun&) = delete;

  void Step() { engine->interpreter.StepScript(); }
  // Steps until a click wait, a timer wait or the end of the script (at most n steps).
  int StepUntilWait(int n = 1000) {
    int steps = 0;
    while (steps < n && e().clickWait == 0 && e().waitTicks == 0 && e().stepHold == 0 &&
           !(e().lineDone && e().readPos >= engine->loader.scriptSize())) {
      Step();
      ++steps;
    }
    return steps;
  }
  EngineState& e() { return engine->state; }
  Variables& vars() { return engine->vars; }
  int32_t V(int n) { return engine->vars.V(n); }
  std::vector<std::string> Rows() { return engine->messageWindow.TextRows(); }
  bool Diagnosed(const std::string& part) const {
    for (const auto& d : captured.messages)
      if (d.find(part) != std::string::npos) return true;
    return false;
  }

  CapturedDiagnostics captured;
  TempDir game, configDir;
  HeadlessBackend backend;
  IniSettingsStore store;
  Platform platform{backend.clock, backend.display, backend.events, backend.audio, backend.dialogs, store};
  std::unique_ptr<Engine> engine;
};

}  // namespace kv::test
