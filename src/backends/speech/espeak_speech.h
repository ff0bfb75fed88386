#pragma once
// Speech through the espeak-ng library, either to the speakers (its own
// audio output, asynchronous) or into a buffer of samples (synchronous: each
// utterance is synthesised whole while Speak runs), which headless runs write
// out as a WAV file.
//
// The library keeps one state per process: one sink may be open at a time.
// Each utterance goes in as SSML with its language on the <speak> element, so
// the voice changes with the queued text and not before it.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/speech.h"

namespace kv {

class EspeakSpeech final : public SpeechSink {
 public:
  enum class Output { Speakers, Buffer };
  // nullptr when the library cannot start (its voice data missing) or
  // another sink of this kind is open.
  static std::unique_ptr<EspeakSpeech> Open(Output output);
  ~EspeakSpeech() override;
  EspeakSpeech(const EspeakSpeech&) = delete;
  EspeakSpeech& operator=(const EspeakSpeech&) = delete;

  void Speak(const std::string& utf8, SpeechLanguage language) override;
  // Speakers: cuts the speech short. Buffer: what was said stays recorded
  // (the buffer has no time line to cut it on).
  void Stop() override;
  // Into the buffer, everything is said before Speak returns.
  bool Speaking() const override;

  // Buffer output: mono 16-bit samples at sampleRate(), the utterances one
  // after another with a short pause between them.
  const std::vector<int16_t>& samples() const { return samples_; }
  int sampleRate() const { return rate_; }

 private:
  EspeakSpeech(Output output, int rate) : output_(output), rate_(rate) {}

  Output output_;
  int rate_;
  std::vector<int16_t> samples_;
};

// The text as SSML for the library: markup characters escaped, the language
// on the <speak> element.
std::string EspeakSsml(const std::string& utf8, SpeechLanguage language);

}  // namespace kv
