#pragma once
// Speech: where self-voicing sends what it says. Texts cross this seam as
// UTF-8 with the language to say them in; the engine converts its Shift-JIS
// text on the way here.
//
// The real sinks (speech-dispatcher, espeak-ng) live in backends/speech/ and
// are the only code that includes those libraries; headless runs and tests
// note what would have been said (backends/headless/capturing_speech.h).

#include <string>
#include <string_view>
#include <vector>

namespace kv {

enum class SpeechLanguage { English, Japanese };

// "en" or "ja".
const char* SpeechLanguageCode(SpeechLanguage language);

// Japanese when the text holds kana or kanji (full-width Latin letters and
// punctuation alone do not count), otherwise English.
SpeechLanguage SpeechLanguageOf(std::string_view utf8);

class SpeechSink {
 public:
  virtual ~SpeechSink() = default;
  // Says `utf8` once whatever was said before has been said.
  virtual void Speak(const std::string& utf8, SpeechLanguage language) = 0;
  // Stops speaking at once and forgets what was waiting.
  virtual void Stop() = 0;
  // Whether something said is still being spoken or waits to be (auto mode
  // turns the page only after it). A sink that cannot tell says no.
  virtual bool Speaking() const { return false; }
};

// Passes everything on to several sinks (a log and a recording).
class SpeechFanOut final : public SpeechSink {
 public:
  void Add(SpeechSink& sink) { sinks_.push_back(&sink); }
  bool empty() const { return sinks_.empty(); }
  void Speak(const std::string& utf8, SpeechLanguage language) override {
    for (SpeechSink* s : sinks_) s->Speak(utf8, language);
  }
  void Stop() override {
    for (SpeechSink* s : sinks_) s->Stop();
  }
  bool Speaking() const override {
    for (const SpeechSink* s : sinks_)
      if (s->Speaking()) return true;
    return false;
  }

 private:
  std::vector<SpeechSink*> sinks_;
};

}  // namespace kv
