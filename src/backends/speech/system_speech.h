#pragma once
// The speech of a windowed run: speech-dispatcher when its daemon runs, else
// the espeak-ng library to the speakers, else silence. Nothing is opened
// until the first utterance, so a player who never turns self-voicing on
// pays nothing for it.

#include <memory>

#include "platform/speech.h"

namespace kv {

class SystemSpeech final : public SpeechSink {
 public:
  void Speak(const std::string& utf8, SpeechLanguage language) override;
  void Stop() override;
  bool Speaking() const override { return sink_ != nullptr && sink_->Speaking(); }

 private:
  SpeechSink* Sink();
  std::unique_ptr<SpeechSink> sink_;
  bool tried_ = false;
};

}  // namespace kv
