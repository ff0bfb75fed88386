#include "backends/speech/kana_readings.h"

// A C library whose header does not say so.
extern "C" {
#include <libkakasi.h>
}

#include "base/diag.h"
#include "base/sjis.h"

namespace kv {

namespace {

// Whether the text holds a character of the CJK ideograph blocks (U+3400 to
// U+9FFF, three-byte UTF-8 from E3 90 80 to E9 BF BF): nothing else needs the
// dictionary.
bool HoldsKanji(const std::string& utf8) {
  for (size_t i = 0; i + 2 < utf8.size(); ++i) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const auto next = static_cast<unsigned char>(utf8[i + 1]);
    if ((lead == 0xE3 && next >= 0x90) || (lead >= 0xE4 && lead <= 0xE9)) return true;
  }
  return false;
}

// The library keeps its options for the process; they are set once.
bool Ready() {
  static const bool ready = [] {
    // Its UTF-8 mode garbles text as a library (it does not as a command);
    // Shift-JIS, the games' own code, reads right.
    char name[] = "kakasi", in[] = "-isjis", out[] = "-osjis", kanji[] = "-JH";
    char* argv[] = {name, in, out, kanji};
    if (kakasi_getopt_argv(4, argv) == 0) return true;
    Diagnostic("kakasi: the kanji dictionary could not be opened; kanji are read as they are");
    return false;
  }();
  return ready;
}

}  // namespace

std::string KanaReadings(const std::string& utf8) {
  if (!HoldsKanji(utf8) || !Ready()) return utf8;
  std::string sjis = Utf8ToSjis(utf8);
  // Text the games' code cannot hold (a dialog's label, say) is left whole.
  if (SjisToUtf8(sjis) != utf8) return utf8;
  char* converted = kakasi_do(sjis.data());
  if (converted == nullptr) return utf8;
  std::string out = SjisToUtf8(converted);
  kakasi_free(converted);
  return out;
}

}  // namespace kv
