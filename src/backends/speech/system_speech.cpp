/*
 * Picks a speech backend on first use: a speech-dispatcher connection, else espeak-ng to the
 * speakers, else none. Speak and Stop are then forwarded to whichever one opened.
 */
#include "backends/speech/system_speech.h"

#include "base/diag.h"
#include "backends/speech/espeak_speech.h"
#include "backends/speech/speechd_speech.h"

namespace kv {

SpeechSink* SystemSpeech::Sink() {
  if (!tried_) {
    // Set before trying, so a failed search is not repeated on every utterance.
    tried_ = true;
    sink_ = SpeechdSpeech::Connect();
    if (!sink_) sink_ = EspeakSpeech::Open(EspeakSpeech::Output::Speakers);
    if (!sink_) Diagnostic("self-voicing: no speech-dispatcher daemon and no espeak-ng voice: nothing is spoken");
  }
  return sink_.get();
}

void SystemSpeech::Speak(const std::string& utf8, SpeechLanguage language) {
  if (SpeechSink* sink = Sink()) sink->Speak(utf8, language);
}

void SystemSpeech::Stop() {
  // Nothing was said before the first utterance: nothing to stop.
  if (sink_) sink_->Stop();
}

}  // namespace kv
