#pragma once
// Self-voicing: reads the game aloud for players who cannot read the screen
// well. While the setting "SelfVoicing" is on it says
//   - each page's text once it stands complete (at its click wait), the
//     speaker's name first; after a line wait only the text that followed;
//   - the option of a choice the pointer (or a key) has just moved onto;
//   - the control of a dialog that has just taken the focus.
// A voiced line always wins: a segment of text during which a voice played
// is not read, nothing is said while a voice plays, and speech stops when a
// voice starts. Nothing is read while skipping.
//
// The narrator watches the engine after every batch of events (Observe)
// instead of being called from the subsystems it reads, and hands UTF-8 with
// a language (Japanese when the text holds kana or kanji) to the speech sink.

#include <array>
#include <cstdint>
#include <string>

#include "platform/speech.h"

namespace kv {

class Choices;
class MessageWindow;
class SettingsStore;
class SoundSystem;
struct EngineState;
struct GameConfig;
struct Settings;
struct Variables;

class Narrator {
 public:
  struct Peers {
    const EngineState& state;
    const Variables& vars;
    const GameConfig& config;
    Settings& settings;
    SettingsStore& store;
    const MessageWindow& window;
    const Choices& choices;
    SoundSystem& sound;
  };
  explicit Narrator(const Peers& peers) : e_(peers) {}

  // nullptr: nothing is said.
  void SetSink(SpeechSink* sink) { sink_ = sink; }
  bool on() const;
  // The key: self-voicing on or off, kept as the setting; says which.
  void Toggle();
  // Looks at the engine after a batch of events and says what is new.
  void Observe();
  // A dialog control took the focus: its label (UTF-8).
  void SayFocus(const std::string& utf8);
  // Whether what was said is still being spoken: auto mode turns the page
  // only after it, as after a voice.
  bool Speaking() const { return on() && sink_ != nullptr && sink_->Speaking(); }

  // The page as it is read: the speaker, then the text rows joined (Shift-JIS).
  std::string SpeakerOfPage() const;
  std::string BodyOfPage() const;

 private:
  void Say(const std::string& sjisOrUtf8, bool isUtf8, bool interrupt);
  void Silence();
  // A click wait came up: the page's new text is read.
  void PageWait(bool interrupt);
  void ForgetPage();
  bool VoicePlaying() const;

  Peers e_;
  SpeechSink* sink_ = nullptr;
  bool wasOn_ = false;
  bool speaking_ = false;        // said something no Stop has cut yet
  bool wasWaiting_ = false;      // a click wait was up at the last look
  bool segmentVoiced_ = false;   // a voice played since the last wait ended
  int hoveredOption_ = 0;
  std::string saidBody_;         // the page's text read so far
  bool speakerSaid_ = false;
};

}  // namespace kv
