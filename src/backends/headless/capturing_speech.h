#pragma once
// Speech for headless runs and tests: nothing is said, everything is noted.

#include <string>
#include <vector>

#include "platform/speech.h"

namespace kv {

// Keeps a log of what would have been said: one line per utterance, its
// language code, a tab and the text; "stop" for each Stop.
class CapturingSpeechSink final : public SpeechSink {
 public:
  void Speak(const std::string& utf8, SpeechLanguage language) override;
  void Stop() override { log.push_back("stop"); }
  bool Speaking() const override { return speaking; }
  // The utterances alone, in order.
  std::vector<std::string> Utterances() const;
  std::vector<std::string> log;
  // What Speaking() answers: nothing here takes time to say, so it is false
  // unless a test holds the speech going.
  bool speaking = false;
};

}  // namespace kv
