#include "data/game_config.h"

#include "base/numbers.h"
#include "base/sjis.h"

namespace kv {

namespace {

struct IntKey {
  const char* key;
  int32_t GameConfig::*field;
};

constexpr IntKey kIntKeys[] = {
    {"TXW_OFS_X", &GameConfig::txwOfsX},
    {"TXW_OFS_Y", &GameConfig::txwOfsY},
    {"TXW_SIZE_X", &GameConfig::txwSizeX},
    {"TXW_SIZE_Y", &GameConfig::txwSizeY},
    {"TXW_COLOR_R", &GameConfig::txwColorR},
    {"TXW_COLOR_G", &GameConfig::txwColorG},
    {"TXW_COLOR_B", &GameConfig::txwColorB},
    {"TXW_ALPHA", &GameConfig::txwAlpha},
    {"TXW_ALPHA2", &GameConfig::txwAlpha2},
    {"FONT_SIZE", &GameConfig::fontSize},
    {"TX_OFS_X", &GameConfig::txOfsX},
    {"TX_OFS_Y", &GameConfig::txOfsY},
    {"TX_PITCH_X", &GameConfig::txPitchX},
    {"TX_PITCH_Y", &GameConfig::txPitchY},
    {"MOJI_MAX_X", &GameConfig::mojiMaxX},
    {"MOJI_MAX_Y", &GameConfig::mojiMaxY},
    {"TX2_OFS_X", &GameConfig::tx2OfsX},
    {"TX2_OFS_Y", &GameConfig::tx2OfsY},
    {"TX2_PITCH_X", &GameConfig::tx2PitchX},
    {"TX2_PITCH_Y", &GameConfig::tx2PitchY},
    {"MOJI_MAX2_X", &GameConfig::mojiMax2X},
    {"MOJI_MAX2_Y", &GameConfig::mojiMax2Y},
    {"CLICK_WAIT_OFS_X", &GameConfig::clickWaitOfsX},
    {"CLICK_WAIT_OFS_Y", &GameConfig::clickWaitOfsY},
    {"CLICK_WAIT_SIZE_X", &GameConfig::clickWaitSizeX},
    {"CLICK_WAIT_SIZE_Y", &GameConfig::clickWaitSizeY},
    {"CLICK_WAIT_PAT", &GameConfig::clickWaitPat},
    {"CLICK_WAIT_TIMING", &GameConfig::clickWaitTiming},
    {"NP_OFS_X", &GameConfig::npOfsX},
    {"NP_OFS_Y", &GameConfig::npOfsY},
    {"NP_SZ_X", &GameConfig::npSzX},
    {"NP_SZ_Y", &GameConfig::npSzY},
    {"KVD_GRA", &GameConfig::kvdGra},
    {"KVD_WAV", &GameConfig::kvdWav},
    {"KVD_OGG", &GameConfig::kvdOgg},
    {"KVD_SE", &GameConfig::kvdSe},
    {"KVD_GJP", &GameConfig::kvdGjp},
    {"KVD_ANIM", &GameConfig::kvdAnim},
    {"TACHI_TYPE", &GameConfig::tachiType},
    {"TX_WORD_WRAP", &GameConfig::txWordWrap},
};

struct TextKey {
  const char* key;
  std::string GameConfig::*field;
};

constexpr TextKey kTextKeys[] = {
    {"TITLE", &GameConfig::title},
    {"MAKER_REG", &GameConfig::makerReg},
    {"GAME_ID", &GameConfig::gameId},
    {"DEFAULT_NAME", &GameConfig::defaultName},
    {"DEFAULT_NAME2", &GameConfig::defaultName2},
    {"FONT_NAME", &GameConfig::fontName},
    {"CFG_VOL_KNOB", &GameConfig::cfgVolKnob},
};

struct RectKey {
  const char* key;
  ButtonRect GameConfig::*field;
};

constexpr RectKey kRectKeys[] = {
    {"CFG_WM_WIN", &GameConfig::cfgWmWin},       {"CFG_WM_FULL", &GameConfig::cfgWmFull},
    {"CFG_GM_NORMAL", &GameConfig::cfgGmNormal}, {"CFG_GM_FAST", &GameConfig::cfgGmFast},
    {"CFG_TM_NORMAL", &GameConfig::cfgTmNormal}, {"CFG_TM_FAST", &GameConfig::cfgTmFast},
    {"CFG_MS_STOP", &GameConfig::cfgMsStop},     {"CFG_MS_NONE", &GameConfig::cfgMsNone},
    {"CFG_CLOSE", &GameConfig::cfgClose},        {"CFG_DETAIL", &GameConfig::cfgDetail},
    {"CFG_VOL_DEFAULT", &GameConfig::cfgVolDefault}, {"CFG_VOL_CVTEST", &GameConfig::cfgVolCvtest},
};

// Converts `count` comma-separated fields of `value` into `out`.
std::optional<ConfigError> ParseIntList(const std::string& key, std::string_view value, int32_t* out, int count) {
  for (int i = 0; i < count; ++i) {
    std::string field = CsvField(value, i);
    auto parsed = ParseStrictInt(field);
    if (!parsed) return ConfigError{key, field, {}};
    out[i] = *parsed;
  }
  return std::nullopt;
}

std::optional<ConfigError> StoreValue(GameConfig& config, const std::string& key, std::string_view value) {
  for (const auto& k : kTextKeys)
    if (key == k.key) {
      config.*k.field = std::string(value);
      return std::nullopt;
    }
  for (const auto& k : kIntKeys)
    if (key == k.key) {
      auto parsed = ParseStrictInt(value);
      if (!parsed) return ConfigError{key, std::string(value), {}};
      config.*k.field = *parsed;
      return std::nullopt;
    }
  for (const auto& k : kRectKeys)
    if (key == k.key) return ParseIntList(key, value, (config.*k.field).data(), 4);
  for (int i = 0; i < 4; ++i) {
    if (key == "VOLUME" + std::to_string(i + 1)) {
      auto parsed = ParseStrictInt(value);
      if (!parsed) return ConfigError{key, std::string(value), {}};
      config.volume[i] = *parsed;
      return std::nullopt;
    }
    if (key == "CFG_VOL" + std::to_string(i + 1)) return ParseIntList(key, value, config.cfgVol[i].data(), 2);
  }
  if (key == "CFG_GRA") {
    config.cfgGra = {CsvField(value, 0), CsvField(value, 1)};
    return std::nullopt;
  }
  if (key == "CODE_PAGE") {
    const auto number = ParseStrictInt(value);
    const auto encoding = number ? TextEncoding::FromNumber(*number) : std::nullopt;
    if (!encoding) return ConfigError{key, std::string(value), "932, 1250, 1251 or 1252"};
    config.encoding = *encoding;
    return std::nullopt;
  }
  if (key == "CFG_VOL_BAR") return ParseIntList(key, value, config.cfgVolBar.data(), 2);
  if (key == "NAME") {
    std::string numberText = CsvField(value, 0);
    auto number = ParseStrictInt(numberText);
    if (!number) return ConfigError{key, numberText, {}};
    // Only entries 0..59 exist; other numbers are ignored.
    if (*number < 0 || *number >= kSpeakerCount) return std::nullopt;
    Speaker& speaker = config.speakers[*number];
    speaker.defined = true;
    speaker.name = CsvField(value, 1);
    speaker.colour = DecodeSpeakerColour(CsvField(value, 2));
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::string> ConfigKeys() {
  std::vector<std::string> keys;
  for (const auto& k : kTextKeys) keys.emplace_back(k.key);
  for (const auto& k : kIntKeys) keys.emplace_back(k.key);
  for (const auto& k : kRectKeys) keys.emplace_back(k.key);
  for (int i = 1; i <= 4; ++i) {
    keys.push_back("VOLUME" + std::to_string(i));
    keys.push_back("CFG_VOL" + std::to_string(i));
  }
  for (const char* key : {"CFG_GRA", "CFG_VOL_BAR", "NAME", "CODE_PAGE"}) keys.emplace_back(key);
  return keys;
}

std::string ConfigKeyForm(std::string_view key) {
  auto is = [&](const auto& table) {
    for (const auto& k : table)
      if (key == k.key) return true;
    return false;
  };
  if (is(kTextKeys)) return "text";
  if (is(kIntKeys) || (key.size() == 7 && key.substr(0, 6) == "VOLUME" && key[6] >= '1' && key[6] <= '4'))
    return "a whole number, e.g. 12";
  if (is(kRectKeys)) return "four whole numbers: left,top,right,bottom";
  if (key == "CFG_VOL_BAR" || (key.size() == 8 && key.substr(0, 7) == "CFG_VOL" && key[7] >= '1' && key[7] <= '4'))
    return "two whole numbers, e.g. 540,116";
  if (key == "CFG_GRA") return "two picture names: NORMAL,LIT";
  if (key == "NAME") return "number,name,colour, e.g. 1,Aoi,GGG";
  if (key == "CODE_PAGE") return "one of 932, 1250, 1251 or 1252";
  return {};
}

std::string ConfigError::Message() const {
  if (!expected.empty()) return key + ": '" + text + "' is not one of " + expected;
  return key + ": '" + text + "' is not a valid integer value";
}

std::string CsvField(std::string_view text, int n) {
  size_t start = 0;
  for (int i = 0; i < n; ++i) {
    size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) return {};
    start = comma + 1;
  }
  size_t end = text.find(',', start);
  return std::string(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

uint32_t DecodeSpeakerColour(std::string_view field) {
  return field.empty() ? 0xFFFFFF : DecodeColourDigits(field);
}

uint32_t DecodeColourDigits(std::string_view field) {
  std::string upper = UpperSjis(field);
  uint32_t channels[3] = {0, 0, 0};
  for (size_t i = 0; i < 3 && i < upper.size(); ++i) {
    char c = upper[i];
    if (c >= '0' && c <= '9') channels[i] = 16u * static_cast<uint32_t>(c - '0');
    else if (c >= 'A' && c <= 'F') channels[i] = 16u * static_cast<uint32_t>(c - 'A' + 10);
    else if (c == 'G') channels[i] = 255;
  }
  return channels[0] | channels[1] << 8 | channels[2] << 16;
}

ConfigResult ParseGameConfig(std::string_view text) {
  ConfigResult result;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\0', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    std::string upper = UpperSjis(line);
    if (upper == "END") break;
    if (line.empty() || line[0] == ';' || line[0] == '*') continue;
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    auto error = StoreValue(result.config, upper.substr(0, colon), line.substr(colon + 1));
    if (error) {
      result.error = std::move(error);
      break;
    }
  }
  return result;
}

}  // namespace kv
