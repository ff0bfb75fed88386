#pragma once
// The player's persistent settings: one section per game (named by the
// configuration's "GAME_ID") under the key path of "MAKER_REG". Read once at
// start-up; each writer stores one value at the moment the player changes it.

#include <array>
#include <cstdint>
#include <string>

namespace kv {

class SettingsStore;
struct GameConfig;

struct Settings {
  std::string cdDir = "NULL";
  int32_t left = -1, top = -1;  // -1: centred (never written back)
  int32_t bgmEna = 1, seEna = 1;
  int32_t delay = 0, gMode = 0, sMode = 0;
  int32_t clear = 0, seen = 1, breakOnSelect = 1, memorySaveMode = 0;
  std::string fontName;
  int32_t directSoundGlobal = 0, animQuality = 0;
  int32_t rcMode = 0, wheelMode = 0, csSwap = 0, efxCut = 1, configMode = 0;
  int32_t datePanel = 1, txwStyle = 1, cvThrough = 0;
  int32_t cv1 = 1, cv2 = 1;
  std::array<int32_t, 5> se{1, 1, 1, 1, 1};
  std::array<int32_t, 5> seLevel{};
  std::array<int32_t, 4> vol{};
  int32_t fontAA = 0, fontSize = 19, fontBold = 0;
  std::string playerName, playerName2;
  int32_t lastSaveSlot = 0;
  std::array<int32_t, 10> gv{};
  int32_t txbgR = 0, txbgG = 0, txbgB = 0, txbgA = 0, txbgA2 = 0;
  // The engine's own: the text read aloud, and the skip and auto badge.
  int32_t selfVoicing = 0, modeBadge = 1;
  // Skip runs as fast as the machine allows; earlier pages can be returned to.
  int32_t fastSkip = 0, rollback = 0;
};

// Where a game's settings live in the store.
struct SettingsLocation {
  std::string key;      // "MAKER_REG"
  std::string section;  // "GAME_ID"
};
SettingsLocation LocationOf(const GameConfig& config);

// The start-up read. `desktopWidth` decides the default screen mode: a desktop
// at most 600 pixels wide starts borderless full screen (2), others windowed.
Settings ReadSettings(SettingsStore& store, const GameConfig& config, int desktopWidth);

// S006: whether either player name differs from the game's default.
bool NamesChanged(const Settings& settings, const GameConfig& config);

void WriteSetting(SettingsStore& store, const GameConfig& config, const std::string& name, int32_t value);
void WriteSetting(SettingsStore& store, const GameConfig& config, const std::string& name, const std::string& value);

// The play-through counter outside the game's section ("Clear" in section
// "vrel" of the fixed key "Software\\Quorvend"): adds one, returns the new value.
int32_t IncrementClearCounter(SettingsStore& store);

}  // namespace kv
