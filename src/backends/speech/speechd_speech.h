#pragma once
// Speech through a running speech-dispatcher daemon: the player's own voice
// and speed settings apply, and screen-reader users hear the game in the
// voice they know. Utterances queue in order; Stop cancels them.

#include <atomic>
#include <cstddef>
#include <memory>

#include "platform/speech.h"

namespace kv {

class SpeechdSpeech final : public SpeechSink {
 public:
  // nullptr when no daemon answers; none is started for the game.
  static std::unique_ptr<SpeechdSpeech> Connect();
  ~SpeechdSpeech() override;
  SpeechdSpeech(const SpeechdSpeech&) = delete;
  SpeechdSpeech& operator=(const SpeechdSpeech&) = delete;

  void Speak(const std::string& utf8, SpeechLanguage language) override;
  void Stop() override;
  // Until the daemon tells the last utterance ended or was cancelled.
  bool Speaking() const override;

 private:
  explicit SpeechdSpeech(void* connection) : connection_(connection) {}
  void* connection_;  // the library's SPDConnection
  const char* language_ = nullptr;  // the language last set on the connection
  size_t lastSaid_ = 0;             // the daemon's number of the last utterance
};

}  // namespace kv
