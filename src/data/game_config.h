#pragma once
// The per-game configuration, read once at start-up from the definition
// script "_config" in the script archives. Lines are "KEY:value"; keys match
// after upper-casing, values keep their case and every blank. ";" and "*"
// start comments; a line "END" (any case) ends the file.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/text_encoding.h"

namespace kv {

inline constexpr int kSpeakerCount = 60;  // entries 0..59; 0 is never matched

struct Speaker {
  bool defined = false;
  std::string name;      // Shift-JIS
  uint32_t colour = 0;   // 0x00BBGGRR
};

using ButtonRect = std::array<int32_t, 4>;  // left, top, right, bottom
using IntPair = std::array<int32_t, 2>;

struct GameConfig {
  // Identity and names (Shift-JIS).
  std::string title, makerReg, gameId, defaultName, defaultName2, fontName;

  // Message window and text layout.
  int32_t txwOfsX = 0, txwOfsY = 0, txwSizeX = 0, txwSizeY = 0;
  int32_t txwColorR = 0, txwColorG = 0, txwColorB = 0, txwAlpha = 0, txwAlpha2 = 0;
  int32_t fontSize = 0;
  int32_t txOfsX = 0, txOfsY = 0, txPitchX = 0, txPitchY = 0, mojiMaxX = 0, mojiMaxY = 0;
  int32_t tx2OfsX = 0, tx2OfsY = 0, tx2PitchX = 0, tx2PitchY = 0, mojiMax2X = 0, mojiMax2Y = 0;
  int32_t clickWaitOfsX = 0, clickWaitOfsY = 0, clickWaitSizeX = 0, clickWaitSizeY = 0;
  int32_t clickWaitPat = 0, clickWaitTiming = 0;
  int32_t npOfsX = 0, npOfsY = 0, npSzX = 0, npSzY = 0;

  // Archives, sound, pictures.
  int32_t kvdGra = 0, kvdWav = 0, kvdOgg = 0, kvdSe = 0, kvdGjp = 0, kvdAnim = 0;
  std::array<int32_t, 4> volume{};  // VOLUME1..VOLUME4
  int32_t tachiType = 0;

  // Configuration screen layout.
  std::array<std::string, 2> cfgGra;
  ButtonRect cfgWmWin{}, cfgWmFull{}, cfgGmNormal{}, cfgGmFast{}, cfgTmNormal{}, cfgTmFast{}, cfgMsStop{},
      cfgMsNone{}, cfgClose{}, cfgDetail{}, cfgVolDefault{}, cfgVolCvtest{};
  IntPair cfgVolBar{};
  std::string cfgVolKnob;
  std::array<IntPair, 4> cfgVol{};  // CFG_VOL1..CFG_VOL4

  std::array<Speaker, kSpeakerCount> speakers;

  // CODE_PAGE: the code page of every text of the game (932 Shift-JIS, the
  // default; 1250, 1251 or 1252 for translations).
  TextEncoding encoding;
  // TX_WORD_WRAP: 1 lays out text for translated games (half-width glyphs
  // at their own widths, rows broken at spaces, pages that run over the
  // window's rows continued after a click); 0, the default, keeps the fixed
  // grid of the original games.
  int32_t txWordWrap = 0;
};

// A value that is not a valid integer stops start-up; this says which.
struct ConfigError {
  std::string key;   // upper-cased key
  std::string text;  // the offending text (Shift-JIS)
  std::string expected;  // what the key takes, when not "a valid integer value"
  std::string Message() const;  // Shift-JIS, for the "Error!" box
};

// A numeric key's row: how many comma-separated numbers it takes, where they
// go, the range a layout can use and the default kept when a number lies
// outside it. The engine's reading and `kvtool check` both use these rows.
struct ConfigRange {
  const char* key;
  int count;                         // 1, 2 or 4 numbers
  int32_t* (*fields)(GameConfig&);   // the first of its `count` fields
  int32_t low, high;                 // every number must lie in low..high
  int32_t fallback;                  // the default, kept when one does not
};

// A number outside its key's range: the key keeps its default and start-up
// goes on; the engine says so, and `kvtool check` reports it as an error.
struct ConfigRefusal {
  std::string key;
  int32_t value = 0;
  int32_t low = 0, high = 0, fallback = 0;
  std::string Message() const;  // names the key, the value and the range
};

struct ConfigResult {
  GameConfig config;
  std::optional<ConfigError> error;
  std::vector<ConfigRefusal> refused;
};

// Every numeric key, a row each, and the row of one (upper case), or null.
std::span<const ConfigRange> NumericConfigKeys();
const ConfigRange* FindNumericConfigKey(std::string_view upperKey);

// Parses the unmasked "_config" member: NUL-terminated lines.
ConfigResult ParseGameConfig(std::string_view text);

// Every key the engine reads (upper case), and what a key's value must look
// like in words ("a whole number, e.g. 12"); empty for a key it ignores.
std::vector<std::string> ConfigKeys();
std::string ConfigKeyForm(std::string_view upperKey);

// The n-th comma-separated field (from 0); empty when there are fewer.
std::string CsvField(std::string_view text, int n);

// Decodes a colour written as up to three characters for red, green and blue
// (0x00BBGGRR): "0".."9" and "A".."F" in either case give 16 x digit, "G"
// gives 255, any other or a missing character 0. Speaker colours and solid
// backgrounds ("gra S888") are written this way.
uint32_t DecodeColourDigits(std::string_view digits);
// A speaker's colour field: as above, but an empty field is white.
uint32_t DecodeSpeakerColour(std::string_view field);

}  // namespace kv
