#include "data/settings.h"

#include <cstdio>

#include "data/game_config.h"
#include "platform/settings_store.h"

namespace kv {

SettingsLocation LocationOf(const GameConfig& config) { return {config.makerReg, config.gameId}; }

Settings ReadSettings(SettingsStore& store, const GameConfig& config, int desktopWidth) {
  const SettingsLocation at = LocationOf(config);
  auto integer = [&](const char* name, int32_t fallback) {
    return store.ReadInteger(at.key, at.section, name, fallback);
  };
  auto text = [&](const char* name, const std::string& fallback) {
    return store.ReadString(at.key, at.section, name, fallback);
  };

  Settings s;
  s.cdDir = text("CDDir", "NULL");
  s.left = integer("Left", -1);
  s.top = integer("Top", -1);
  s.bgmEna = integer("BGM_ENA", 1);
  s.seEna = integer("SE_ENA", 1);
  s.delay = integer("Delay", 0);
  s.gMode = integer("GMode", 0);
  s.sMode = integer("SMode", desktopWidth <= 600 ? 2 : 0);
  s.clear = integer("Clear", 0);
  s.seen = integer("Seen", 1);
  s.breakOnSelect = integer("BreakonSelect", 1);
  s.memorySaveMode = integer("MemorySaveMode", 0);
  s.fontName = text("FontName", config.fontName);
  s.directSoundGlobal = integer("DirectSoundGlobal", 0);
  s.animQuality = integer("AnimQuality", 0);
  s.rcMode = integer("RC_MODE", 0);
  s.wheelMode = integer("WHEEL_MODE", 0);
  s.csSwap = integer("CS_SWAP", 0);
  s.efxCut = integer("EFX_CUT", 1);
  s.configMode = integer("CONFIG_MODE", 0);
  s.fastSkip = integer("FastSkip", 0);
  s.rollback = integer("Rollback", 0);
  s.datePanel = integer("DatePanel", 1);
  s.txwStyle = integer("TXWStyle", 1);
  s.cvThrough = integer("CV_THROUGH", 0);
  s.cv1 = integer("CV1", 1);
  s.cv2 = integer("CV2", 1);
  char name[16];
  for (int i = 0; i < 5; ++i) {
    std::snprintf(name, sizeof name, "SE%d", i);
    s.se[i] = integer(name, 1);
    std::snprintf(name, sizeof name, "SE_LVL%d", i);
    s.seLevel[i] = integer(name, 0);
  }
  for (int i = 0; i < 4; ++i) {
    std::snprintf(name, sizeof name, "Vol%d", i + 1);
    s.vol[i] = integer(name, config.volume[i]);
  }
  s.fontAA = integer("FONTAA", 0);
  s.fontSize = integer("FONTSIZE", 19);
  s.fontBold = integer("FONTBold", 0);
  s.playerName = text("PlayerName", config.defaultName);
  s.playerName2 = text("PlayerName2", config.defaultName2);
  s.lastSaveSlot = integer("LastSaveSlot", 0);
  for (int i = 0; i < 10; ++i) {
    std::snprintf(name, sizeof name, "GV%02d", i);
    s.gv[i] = integer(name, 0);
  }
  s.txbgR = integer("TXBG_R", config.txwColorR);
  s.txbgG = integer("TXBG_G", config.txwColorG);
  s.txbgB = integer("TXBG_B", config.txwColorB);
  s.txbgA = integer("TXBG_A", config.txwAlpha);
  s.txbgA2 = integer("TXBG_A2", config.txwAlpha2);
  s.selfVoicing = integer("SelfVoicing", 0);
  s.modeBadge = integer("ModeBadge", 1);
  return s;
}

bool NamesChanged(const Settings& settings, const GameConfig& config) {
  return settings.playerName != config.defaultName || settings.playerName2 != config.defaultName2;
}

void WriteSetting(SettingsStore& store, const GameConfig& config, const std::string& name, int32_t value) {
  const auto [key, section] = LocationOf(config);
  store.WriteInteger(key, section, name, value);
}

void WriteSetting(SettingsStore& store, const GameConfig& config, const std::string& name, const std::string& value) {
  const auto [key, section] = LocationOf(config);
  store.Write(key, section, name, value);
}

int32_t IncrementClearCounter(SettingsStore& store) {
  static const std::string kKey = "Software\\Quorvend", kSection = "vrel";
  int32_t value = store.ReadInteger(kKey, kSection, "Clear", 0) + 1;
  store.WriteInteger(kKey, kSection, "Clear", value);
  return value;
}

}  // namespace kv
