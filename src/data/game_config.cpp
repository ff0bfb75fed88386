/*
 * Reads a game's configuration text into a GameConfig. The text is NUL-separated KEY:value lines,
 * and each one goes by its upper-cased key to a text field, to a row of the numeric table, or to
 * one of three keys with their own parsing (CFG_GRA, CODE_PAGE, NAME). A numeric row pairs a key
 * with a count of numbers, an accessor that gives where they are written, and an inclusive range.
 * A number outside that range records a ConfigRefusal and resets the row to its fallback, while
 * text that is not a number ends the parse with a ConfigError. The same tables answer the tool
 * queries for the list of keys and the form each value takes.
 */
#include "data/game_config.h"

#include "base/numbers.h"
#include "base/sjis.h"

#include <limits>

#include "base/bitmap.h"

namespace kv {

namespace {

// Every numeric key, one row each: where its numbers go, how many it takes
// and what a layout can use. A number outside its range is refused (the key
// keeps its default), so no drawing code ever sees a position, size or count
// that could overflow its arithmetic or point outside a bitmap. The ranges are
// wide: the stage is 800 x 600, and a position may lie a whole stage beyond it
// on either side (windows slid in from outside).
template <int32_t GameConfig::*Member>
int32_t* One(GameConfig& c) {
  // Each accessor returns the first of a row's count consecutive int32 cells, and StoreNumbers
  // writes count values from there, so the member must hold that many.
  return &(c.*Member);
}
template <ButtonRect GameConfig::*Member>
int32_t* Rect4(GameConfig& c) {
  return (c.*Member).data();
}
template <IntPair GameConfig::*Member>
int32_t* Pair(GameConfig& c) {
  return (c.*Member).data();
}
// Volume<I> and BarOrigin<I> select one array element by a compile-time index, which gives each
// VOLUMEn and CFG_VOLn key its own accessor.
template <size_t I>
int32_t* Volume(GameConfig& c) {
  return &c.volume[I];
}
template <size_t I>
int32_t* BarOrigin(GameConfig& c) {
  return c.cfgVol[I].data();
}

using G = GameConfig;
// With a low of -kAny - 1 and a high of kAny the range covers all of int32, so rows using it never
// refuse a number that parsed.
constexpr int32_t kAny = std::numeric_limits<int32_t>::max();
// Positions may range from minus to plus twice the stage size, and sizes from zero up to twice the
// stage size.
constexpr int32_t kPosX = 2 * Bitmap::kStageWidth, kPosY = 2 * Bitmap::kStageHeight;
constexpr int32_t kSizeX = 2 * Bitmap::kStageWidth, kSizeY = 2 * Bitmap::kStageHeight;

// Columns: the key as it appears once upper-cased, the count of numbers, the accessor, the
// inclusive low and high, and the fallback stored on refusal (0 in every row). Lookups scan this
// table in order.
const ConfigRange kNumericKeys[] = {
    {"TXW_OFS_X", 1, One<&G::txwOfsX>, -kPosX, kPosX, 0},
    {"TXW_OFS_Y", 1, One<&G::txwOfsY>, -kPosY, kPosY, 0},
    {"TXW_SIZE_X", 1, One<&G::txwSizeX>, 0, kSizeX, 0},
    {"TXW_SIZE_Y", 1, One<&G::txwSizeY>, 0, kSizeY, 0},
    {"TXW_COLOR_R", 1, One<&G::txwColorR>, 0, 255, 0},
    {"TXW_COLOR_G", 1, One<&G::txwColorG>, 0, 255, 0},
    {"TXW_COLOR_B", 1, One<&G::txwColorB>, 0, 255, 0},
    {"TXW_ALPHA", 1, One<&G::txwAlpha>, 0, 255, 0},
    {"TXW_ALPHA2", 1, One<&G::txwAlpha2>, 0, 255, 0},
    {"FONT_SIZE", 1, One<&G::fontSize>, 0, 256, 0},
    {"TX_OFS_X", 1, One<&G::txOfsX>, -kPosX, kPosX, 0},
    {"TX_OFS_Y", 1, One<&G::txOfsY>, -kPosY, kPosY, 0},
    {"TX_PITCH_X", 1, One<&G::txPitchX>, 0, Bitmap::kStageWidth, 0},
    {"TX_PITCH_Y", 1, One<&G::txPitchY>, 0, Bitmap::kStageHeight, 0},
    // Columns and rows of the text grid (100 bytes by 20 rows, two of the
    // columns kept for a hanging glyph).
    {"MOJI_MAX_X", 1, One<&G::mojiMaxX>, 0, 98, 0},
    {"MOJI_MAX_Y", 1, One<&G::mojiMaxY>, 0, 20, 0},
    {"TX2_OFS_X", 1, One<&G::tx2OfsX>, -kPosX, kPosX, 0},
    {"TX2_OFS_Y", 1, One<&G::tx2OfsY>, -kPosY, kPosY, 0},
    {"TX2_PITCH_X", 1, One<&G::tx2PitchX>, 0, Bitmap::kStageWidth, 0},
    {"TX2_PITCH_Y", 1, One<&G::tx2PitchY>, 0, Bitmap::kStageHeight, 0},
    {"MOJI_MAX2_X", 1, One<&G::mojiMax2X>, 0, 98, 0},
    {"MOJI_MAX2_Y", 1, One<&G::mojiMax2Y>, 0, 20, 0},
    {"CLICK_WAIT_OFS_X", 1, One<&G::clickWaitOfsX>, -kPosX, kPosX, 0},
    {"CLICK_WAIT_OFS_Y", 1, One<&G::clickWaitOfsY>, -kPosY, kPosY, 0},
    {"CLICK_WAIT_SIZE_X", 1, One<&G::clickWaitSizeX>, 0, Bitmap::kStageWidth, 0},
    {"CLICK_WAIT_SIZE_Y", 1, One<&G::clickWaitSizeY>, 0, Bitmap::kStageHeight, 0},
    {"CLICK_WAIT_PAT", 1, One<&G::clickWaitPat>, 0, 1024, 0},
    // A power of two of animation steps: past 30 the mark never moves.
    {"CLICK_WAIT_TIMING", 1, One<&G::clickWaitTiming>, 0, 30, 0},
    {"NP_OFS_X", 1, One<&G::npOfsX>, -kPosX, kPosX, 0},
    {"NP_OFS_Y", 1, One<&G::npOfsY>, -kPosY, kPosY, 0},
    {"NP_SZ_X", 1, One<&G::npSzX>, 0, Bitmap::kStageWidth, 0},
    {"NP_SZ_Y", 1, One<&G::npSzY>, 0, Bitmap::kStageHeight, 0},
    // Counts of archives and modes: only compared, any number is harmless.
    {"KVD_GRA", 1, One<&G::kvdGra>, -kAny - 1, kAny, 0},
    {"KVD_WAV", 1, One<&G::kvdWav>, -kAny - 1, kAny, 0},
    {"KVD_OGG", 1, One<&G::kvdOgg>, -kAny - 1, kAny, 0},
    {"KVD_SE", 1, One<&G::kvdSe>, -kAny - 1, kAny, 0},
    {"KVD_GJP", 1, One<&G::kvdGjp>, -kAny - 1, kAny, 0},
    {"KVD_ANIM", 1, One<&G::kvdAnim>, -kAny - 1, kAny, 0},
    {"TACHI_TYPE", 1, One<&G::tachiType>, -kAny - 1, kAny, 0},
    {"TX_WORD_WRAP", 1, One<&G::txWordWrap>, 0, 1, 0},
    // Volumes in hundredths of a decibel, 0 the loudest.
    {"VOLUME1", 1, Volume<0>, -10000, 0, 0},
    {"VOLUME2", 1, Volume<1>, -10000, 0, 0},
    {"VOLUME3", 1, Volume<2>, -10000, 0, 0},
    {"VOLUME4", 1, Volume<3>, -10000, 0, 0},
    // The settings screen's buttons (left, top, right, bottom) and bars.
    {"CFG_WM_WIN", 4, Rect4<&G::cfgWmWin>, -kPosX, kPosX, 0},
    {"CFG_WM_FULL", 4, Rect4<&G::cfgWmFull>, -kPosX, kPosX, 0},
    {"CFG_GM_NORMAL", 4, Rect4<&G::cfgGmNormal>, -kPosX, kPosX, 0},
    {"CFG_GM_FAST", 4, Rect4<&G::cfgGmFast>, -kPosX, kPosX, 0},
    {"CFG_TM_NORMAL", 4, Rect4<&G::cfgTmNormal>, -kPosX, kPosX, 0},
    {"CFG_TM_FAST", 4, Rect4<&G::cfgTmFast>, -kPosX, kPosX, 0},
    {"CFG_MS_STOP", 4, Rect4<&G::cfgMsStop>, -kPosX, kPosX, 0},
    {"CFG_MS_NONE", 4, Rect4<&G::cfgMsNone>, -kPosX, kPosX, 0},
    {"CFG_CLOSE", 4, Rect4<&G::cfgClose>, -kPosX, kPosX, 0},
    {"CFG_DETAIL", 4, Rect4<&G::cfgDetail>, -kPosX, kPosX, 0},
    {"CFG_VOL_DEFAULT", 4, Rect4<&G::cfgVolDefault>, -kPosX, kPosX, 0},
    {"CFG_VOL_CVTEST", 4, Rect4<&G::cfgVolCvtest>, -kPosX, kPosX, 0},
    {"CFG_VOL_BAR", 2, Pair<&G::cfgVolBar>, 0, kSizeX, 0},
    {"CFG_VOL1", 2, BarOrigin<0>, -kPosX, kPosX, 0},
    {"CFG_VOL2", 2, BarOrigin<1>, -kPosX, kPosX, 0},
    {"CFG_VOL3", 2, BarOrigin<2>, -kPosX, kPosX, 0},
    {"CFG_VOL4", 2, BarOrigin<3>, -kPosX, kPosX, 0},
};

struct TextKey {
  const char* key;
  std::string GameConfig::*field;
};

// Text keys take the value verbatim, including commas and spaces, with no length check.
constexpr TextKey kTextKeys[] = {
    {"TITLE", &GameConfig::title},
    {"MAKER_REG", &GameConfig::makerReg},
    {"GAME_ID", &GameConfig::gameId},
    {"DEFAULT_NAME", &GameConfig::defaultName},
    {"DEFAULT_NAME2", &GameConfig::defaultName2},
    {"FONT_NAME", &GameConfig::fontName},
    {"CFG_VOL_KNOB", &GameConfig::cfgVolKnob},
};

// Converts `count` comma-separated fields of `value` into `out`.
std::optional<ConfigError> ParseIntList(const std::string& key, std::string_view value, int32_t* out, int count) {
  // Reads fields 0 to count-1. A field past the last comma is the empty string, which is handed to
  // ParseStrictInt unchanged, and any fields beyond count are ignored. The numbers land in the
  // caller's scratch array, so an error leaves the config untouched.
  for (int i = 0; i < count; ++i) {
    std::string field = CsvField(value, i);
    auto parsed = ParseStrictInt(field);
    // The error names the single field that failed, not the whole value.
    if (!parsed) return ConfigError{key, field, {}};
    out[i] = *parsed;
  }
  return std::nullopt;
}

// Stores a numeric key's numbers, or its default when one lies outside the
// key's range (the refusal is noted; reading goes on).
std::optional<ConfigError> StoreNumbers(GameConfig& config, const ConfigRange& row, const std::string& key,
                                        std::string_view value, std::vector<ConfigRefusal>& refused) {
  // The scratch array is sized for the widest row; the rows ask for 1, 2 or 4 numbers.
  int32_t numbers[4] = {};
  if (row.count == 1) {
    // A one-number key parses the whole value, not its first comma field.
    auto parsed = ParseStrictInt(value);
    if (!parsed) return ConfigError{key, std::string(value), {}};
    numbers[0] = *parsed;
  } else if (auto error = ParseIntList(key, value, numbers, row.count)) {
    return error;
  }
  int32_t* fields = row.fields(config);
  // Every number is checked before any is written, so a row is stored whole or reset whole. Only
  // the first number out of range is recorded: for VOLUME1:-20000 the refusal reports -20000
  // against -10000..0, and volume[0] becomes the fallback 0.
  for (int i = 0; i < row.count; ++i) {
    if (numbers[i] >= row.low && numbers[i] <= row.high) continue;
    refused.push_back({key, numbers[i], row.low, row.high, row.fallback});
    for (int j = 0; j < row.count; ++j) fields[j] = row.fallback;
    return std::nullopt;
  }
  for (int i = 0; i < row.count; ++i) fields[i] = numbers[i];
  return std::nullopt;
}

std::optional<ConfigError> StoreValue(GameConfig& config, const std::string& key, std::string_view value,
                                      std::vector<ConfigRefusal>& refused) {
  // Text keys are matched first, then the numeric table, then the three special keys. A key that
  // matches none of these is ignored without error.
  for (const auto& k : kTextKeys)
    if (key == k.key) {
      config.*k.field = std::string(value);
      return std::nullopt;
    }
  if (const ConfigRange* row = FindNumericConfigKey(key)) return StoreNumbers(config, *row, key, value, refused);
  if (key == "CFG_GRA") {
    // Missing fields become empty picture names; nothing is checked here.
    config.cfgGra = {CsvField(value, 0), CsvField(value, 1)};
    return std::nullopt;
  }
  if (key == "CODE_PAGE") {
    const auto number = ParseStrictInt(value);
    // A value that is not a number and a number TextEncoding does not know both end the parse,
    // with the accepted pages named in the error.
    const auto encoding = number ? TextEncoding::FromNumber(*number) : std::nullopt;
    if (!encoding) return ConfigError{key, std::string(value), "932, 1250, 1251 or 1252"};
    config.encoding = *encoding;
    return std::nullopt;
  }
  if (key == "NAME") {
    std::string numberText = CsvField(value, 0);
    auto number = ParseStrictInt(numberText);
    if (!number) return ConfigError{key, numberText, {}};
    // Only entries 0..59 exist; other numbers are ignored.
    if (*number < 0 || *number >= kSpeakerCount) return std::nullopt;
    // A repeated number redefines the same entry. A missing name field leaves the name empty, and
    // a missing colour field gives 0xFFFFFF through DecodeSpeakerColour.
    Speaker& speaker = config.speakers[*number];
    speaker.defined = true;
    speaker.name = CsvField(value, 1);
    speaker.colour = DecodeSpeakerColour(CsvField(value, 2));
  }
  return std::nullopt;
}

}  // namespace

std::span<const ConfigRange> NumericConfigKeys() { return kNumericKeys; }

// Matching is exact and case-sensitive by linear scan, so callers pass the key already
// upper-cased, as ParseGameConfig does.
const ConfigRange* FindNumericConfigKey(std::string_view upperKey) {
  for (const ConfigRange& row : kNumericKeys)
    if (upperKey == row.key) return &row;
  return nullptr;
}

// Keys come in table order: text keys, then numeric rows, then the three keys parsed by hand.
std::vector<std::string> ConfigKeys() {
  std::vector<std::string> keys;
  for (const auto& k : kTextKeys) keys.emplace_back(k.key);
  for (const ConfigRange& row : kNumericKeys) keys.emplace_back(row.key);
  for (const char* key : {"CFG_GRA", "NAME", "CODE_PAGE"}) keys.emplace_back(key);
  return keys;
}

// Unknown keys give an empty string, and the form of a numeric key follows its row's count.
std::string ConfigKeyForm(std::string_view key) {
  for (const auto& k : kTextKeys)
    if (key == k.key) return "text";
  if (const ConfigRange* row = FindNumericConfigKey(key)) {
    if (row->count == 4) return "four whole numbers: left,top,right,bottom";
    if (row->count == 2) return "two whole numbers, e.g. 540,116";
    return "a whole number, e.g. 12";
  }
  if (key == "CFG_GRA") return "two picture names: NORMAL,LIT";
  if (key == "NAME") return "number,name,colour, e.g. 1,Aoi,GGG";
  if (key == "CODE_PAGE") return "one of 932, 1250, 1251 or 1252";
  return {};
}

std::string ConfigRefusal::Message() const {
  return key + ": " + std::to_string(value) + " is outside the allowed range " + std::to_string(low) + ".." +
         std::to_string(high) + "; the default " + std::to_string(fallback) + " is used";
}

std::string ConfigError::Message() const {
  if (!expected.empty()) return key + ": '" + text + "' is not one of " + expected;
  return key + ": '" + text + "' is not a valid integer value";
}

// There is no quoting or trimming, so a field is the text between commas exactly as written.
// CsvField("1,Aoi,GGG", 1) is "Aoi", and CsvField("1,Aoi", 2) finds no second comma and returns
// empty. The last field runs to the end of the text.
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

// Each of the first three characters sets one channel to its hex digit times 16, with G meaning
// 255 and any other character 0; the first character goes to the low byte. "F80" gives 240, 128
// and 0, so 0x0080F0, and "GGG" gives 0xFFFFFF. Lower case passes through UpperSjis, and a shorter
// field leaves its later channels at 0.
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
    // Lines end at NUL bytes, not newlines, and a last line without a NUL runs to the end of the
    // text.
    size_t end = text.find('\0', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    std::string upper = UpperSjis(line);
    // END stops reading in any letter case. It is compared against the whole upper-cased line and
    // tested before the comment check, so a comment rule never skips it.
    if (upper == "END") break;
    // Empty lines and lines beginning with ';' or '*' are comments, and lines without a colon are
    // skipped silently.
    if (line.empty() || line[0] == ';' || line[0] == '*') continue;
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    // Only the key is upper-cased; the value after the first colon goes on exactly as written,
    // leading spaces included.
    auto error = StoreValue(result.config, upper.substr(0, colon), line.substr(colon + 1), result.refused);
    if (error) {
      // The first error ends the parse: keys read before it stay stored, later lines are never
      // read, and the refusals gathered so far are kept.
      result.error = std::move(error);
      break;
    }
  }
  return result;
}

}  // namespace kv
