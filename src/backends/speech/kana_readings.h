#pragma once
// Readings for the kanji of a Japanese text. espeak-ng's Japanese voice knows
// the kana alone and says "Chinese letter" for every kanji, which makes a
// game's page unintelligible; the kakasi dictionary gives each word of
// kanji its reading in hiragana first. Kana, Latin letters and punctuation
// pass through unchanged.

#include <string>

namespace kv {

// UTF-8 in and out. When the dictionary cannot be opened the text is
// returned as it was (and that is reported once).
std::string KanaReadings(const std::string& utf8);

}  // namespace kv
