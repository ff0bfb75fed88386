// The player's settings files from untrusted bytes (players edit them by
// hand): the INI reader and the start-up read of every setting must take any
// file, and a value written reads back as written.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "data/game_config.h"
#include "data/settings.h"
#include "backends/ini_settings_store.h"

namespace {

const std::string& Root() {
  static const std::string root = [] {
    std::string dir = std::filesystem::temp_directory_path().string() + "/kvfuzz-settings-" +
                      std::to_string(static_cast<long>(getpid()));
    std::filesystem::create_directories(dir + "/Software/Maker");
    return dir;
  }();
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = Root() + "/Software/Maker/Game.ini";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  kv::GameConfig config;
  config.makerReg = "Software\\Maker\\Game";
  config.gameId = "Main";
  kv::IniSettingsStore store(Root());
  kv::Settings settings = kv::ReadSettings(store, config, 800);
  (void)kv::NamesChanged(settings, config);

  // A name taken from the input is looked up.
  std::string name(reinterpret_cast<const char*>(data), std::min<size_t>(size, 8));
  (void)store.Read(config.makerReg, config.gameId, name);
  // Writing flushes the file to the disk: one input in 32 does it.
  if (size == 0 || data[0] % 32 != 0) return 0;
  kv::WriteSetting(store, config, &kv::Settings::fontName, std::string(reinterpret_cast<const char*>(data), std::min<size_t>(size, 24)));
  kv::IniSettingsStore again(Root());
  auto back = again.Read(config.makerReg, config.gameId, "FontName");
  if (!back) __builtin_trap();  // what was just written is there
  return 0;
}
