/*
 * Turns text into espeak-ng speech. Speak first rewrites Japanese kanji as kana readings, then
 * wraps the text as SSML with EspeakSsml and hands it to the library. The library either plays it
 * or, in buffer mode, calls Collect with each block of samples. Because the library's state
 * belongs to the whole process, Open refuses while gOpen is set, and the destructor clears both
 * globals so a later Open can start again.
 */
#include "backends/speech/espeak_speech.h"

#include <espeak-ng/speak_lib.h>

#include <cstdint>
#include <cstring>

#include "base/diag.h"
#include "backends/speech/kana_readings.h"

namespace kv {

namespace {

// The open sink (the library's state is the process's) and, for buffer
// output, where the synthesised samples go.
EspeakSpeech* gOpen = nullptr;
std::vector<int16_t>* gBuffer = nullptr;

// The gap between buffered utterances; at a 22050 Hz rate it adds 22050 * 300 / 1000 = 6615 zero
// samples.
constexpr int kPauseMs = 300;

int Collect(short* wav, int count, espeak_EVENT*) {
  if (gBuffer != nullptr && wav != nullptr && count > 0) gBuffer->insert(gBuffer->end(), wav, wav + count);
  return 0;  // go on
}

}  // namespace

std::string EspeakSsml(const std::string& utf8, SpeechLanguage language) {
  std::string out = "<speak xml:lang=\"";
  out += SpeechLanguageCode(language);
  out += "\">";
  for (size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    // The Japanese voice reads voiced katakana (ガ) as a kana and an unknown
    // letter; the hiragana of the same sound it reads right.
    if (language == SpeechLanguage::Japanese && c == '\xE3' && i + 2 < utf8.size()) {
      // Rebuilds the code point from the two continuation bytes, with the E3 lead fixing the top
      // bits at 0x3000; for ガ (E3 82 AC) this is 0x3000 | 0x02 << 6 | 0x2C = 0x30AC.
      const uint32_t code = 0x3000u | (static_cast<uint8_t>(utf8[i + 1]) & 0x3Fu) << 6 |
                            (static_cast<uint8_t>(utf8[i + 2]) & 0x3Fu);
      if (code >= 0x30A1 && code <= 0x30F6) {
        // Katakana and hiragana lie 0x60 apart in Unicode, so 0x30AC becomes 0x304C (が), written
        // back as E3 81 8C.
        const uint32_t hiragana = code - 0x60;
        out += static_cast<char>(0xE3);
        out += static_cast<char>(0x80 | ((hiragana >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (hiragana & 0x3F));
        i += 2;
        continue;
      }
    }
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      default: out += c; break;
    }
  }
  out += "</speak>";
  return out;
}

std::unique_ptr<EspeakSpeech> EspeakSpeech::Open(Output output) {
  if (gOpen != nullptr) return nullptr;
  // Without DONT_EXIT a missing voice-data folder ends the process.
  const int rate = espeak_Initialize(output == Output::Buffer ? AUDIO_OUTPUT_SYNCHRONOUS : AUDIO_OUTPUT_PLAYBACK,
                                     0, nullptr, espeakINITIALIZE_DONT_EXIT);
  if (rate <= 0) {
    Diagnostic("espeak-ng: the library could not start (no voice data?)");
    return nullptr;
  }
  std::unique_ptr<EspeakSpeech> sink(new EspeakSpeech(output, rate));
  gOpen = sink.get();
  if (output == Output::Buffer) {
    // Collect appends into this sink's own vector; the pointer stays set until the destructor
    // resets it.
    gBuffer = &sink->samples_;
    espeak_SetSynthCallback(Collect);
  }
  return sink;
}

EspeakSpeech::~EspeakSpeech() {
  espeak_Cancel();
  espeak_Terminate();
  gOpen = nullptr;
  gBuffer = nullptr;
}

void EspeakSpeech::Speak(const std::string& utf8, SpeechLanguage language) {
  const std::string ssml = EspeakSsml(language == SpeechLanguage::Japanese ? KanaReadings(utf8) : utf8, language);
  // Silence goes only between utterances, so the first one in an empty buffer starts without a
  // lead-in.
  if (output_ == Output::Buffer && !samples_.empty()) samples_.resize(samples_.size() + rate_ * kPauseMs / 1000, 0);
  // The length counts the terminating NUL.
  const espeak_ERROR error = espeak_Synth(ssml.c_str(), ssml.size() + 1, 0, POS_CHARACTER, 0,
                                          espeakCHARS_UTF8 | espeakSSML, nullptr, nullptr);
  if (error != EE_OK) DiagnosticF("espeak-ng: speaking failed (%d)", static_cast<int>(error));
}

// Buffer output is synthesised whole inside Speak, so it never reports speech in progress.
bool EspeakSpeech::Speaking() const { return output_ == Output::Speakers && espeak_IsPlaying() != 0; }

void EspeakSpeech::Stop() {
  if (output_ == Output::Speakers) espeak_Cancel();
}

}  // namespace kv
