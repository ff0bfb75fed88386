/*
 * Names the two speech languages and guesses which one a UTF-8 text is in from the code points it
 * holds.
 */
#include "platform/speech.h"

#include <cstdint>

namespace kv {

const char* SpeechLanguageCode(SpeechLanguage language) {
  return language == SpeechLanguage::Japanese ? "ja" : "en";
}

SpeechLanguage SpeechLanguageOf(std::string_view utf8) {
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<uint8_t>(utf8[i]);
    // Takes the sequence length from the lead byte, and a stray continuation or invalid byte steps
    // one byte. Only three-byte sequences are decoded, since kana and kanji lie there; E6 97 A5
    // gives 0x65E5, a kanji.
    const size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    if (n == 3 && i + 2 < utf8.size()) {
      const uint32_t c = (b & 0x0Fu) << 12 | (static_cast<uint8_t>(utf8[i + 1]) & 0x3Fu) << 6 |
                         (static_cast<uint8_t>(utf8[i + 2]) & 0x3Fu);
      const bool kana = (c >= 0x3041 && c <= 0x30FF) || (c >= 0xFF66 && c <= 0xFF9D);
      const bool kanji = (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || c == 0x3005;
      if (kana || kanji) return SpeechLanguage::Japanese;
    }
    i += n;
  }
  return SpeechLanguage::English;
}

}  // namespace kv
