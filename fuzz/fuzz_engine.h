#pragma once
// One headless engine kept for a whole fuzzing run: building an engine (the
// font, the archives, the stage) costs far more than a run, so each run
// starts from the state the engine had right after its boot instead. An
// engine a run closed is built anew.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "base/png.h"
#include "game_builder.h"
#include "backends/headless/headless_backend.h"
#include "backends/ini_settings_store.h"
#include "shell/engine.h"

namespace kvfuzz {

// A game with a second script for calls and chains, built once per process.
inline const std::string& GameRoot() {
  static const std::string root = [] {
    std::string dir = std::filesystem::temp_directory_path().string() + "/kvfuzz-game-" +
                      std::to_string(static_cast<long>(getpid()));
    std::filesystem::create_directories(dir + "/src/scripts");
    std::filesystem::create_directories(dir + "/save");
    auto write = [&](const char* name, const char* text) {
      FILE* f = std::fopen((dir + "/src/scripts/" + name).c_str(), "wb");
      std::fputs(text, f);
      std::fclose(f);
    };
    write("_config.txt", "TITLE:fuzz\nMOJI_MAX_X:40\nMOJI_MAX2_X:40\n");
    // The slot file of the seed corpus was quick-saved in this script.
    write("main.txt", "*gameinit\n!S028=1;S000=0\n*win_open\n>Aoi\nfirst line of text\n\\\nsecond line\n\\\n"
                      "*call sub\nthird\n\\\n");
    write("sub.txt", "!V001=1\n:l\nsub text\n*end\n");
    write("fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
    // A click-wait mark (eight frames of 24 x 24 over their masks), a window
    // skin and a name plate, so the drawing that configured sizes and
    // offsets steer is exercised.
    std::filesystem::create_directories(dir + "/src/pictures");
    kv::Bitmap mark(8 * 24, 48), skin(800, 400), plate(160, 32);
    mark.Fill(0x808080);
    skin.Fill(0x404040);
    plate.Fill(0xC0C0C0);
    kv::WritePng(dir + "/src/pictures/sys_clickw.png", mark);
    kv::WritePng(dir + "/src/pictures/sys_tw.png", skin);
    kv::WritePng(dir + "/src/pictures/np01.png", plate);
    std::string error;
    kv::tool::BuildGame(dir + "/src", dir + "/game", error);
    return dir;
  }();
  return root;
}

// A window that shows nothing: presenting a frame is a full-stage copy,
// made for every typed glyph, which would cost most of a run.
class NullDisplay final : public kv::Display {
 public:
  void Present(const kv::Bitmap&, const kv::Rect&) override {}
  void SetTitle(const char*) override {}
  void SetPosition(int, int) override {}
  bool SetDisplayMode(kv::DisplayMode) override { return true; }
  void WarpPointer(int, int) override {}
  int DesktopWidth() override { return 1920; }
  int DesktopHeight() override { return 1080; }
};

class KeptEngine {
 public:
  KeptEngine()
      : noFonts_(setenv("FONTCONFIG_FILE", (GameRoot() + "/src/scripts/fonts.conf").c_str(), 1)),
        backend_({}),
        store_("/nonexistent/kvfuzz"),
        platform_{backend_.clock, display_, backend_.events, backend_.audio, backend_.dialogs, store_} {}

  // The engine as it was right after its boot.
  kv::Engine& Fresh() {
    if (!engine_ || engine_->closed()) {
      kv::EngineOptions options;
      options.gameDir = GameRoot() + "/game";
      options.saveDir = GameRoot() + "/save";
      options.seed = 1;
      engine_ = std::make_unique<kv::Engine>(platform_, options);
      engine_->FormCreate();
      engine_->settings.gMode = 1;
      // The skip badge is redrawn over every frame presented while skipping;
      // it reads no outside bytes and would cost most of a skipping run.
      engine_->settings.modeBadge = 0;
      engine_->AppIdle();
      bootState_ = engine_->state;
      bootVars_ = engine_->vars;
    } else {
      engine_->screenStack.Clear();
      engine_->sound.StopAllSounds();
      engine_->state = bootState_;
      engine_->vars = bootVars_;
    }
    return *engine_;
  }

 private:
  int noFonts_;  // set before anything asks fontconfig for a face
  kv::HeadlessBackend backend_;
  NullDisplay display_;
  kv::IniSettingsStore store_;
  kv::Platform platform_;
  std::unique_ptr<kv::Engine> engine_;
  kv::EngineState bootState_;
  kv::Variables bootVars_;
};

}  // namespace kvfuzz
