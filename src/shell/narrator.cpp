#include "shell/narrator.h"

#include "base/sjis.h"
#include "core/engine_state.h"
#include "core/system_vars.h"
#include "core/variables.h"
#include "data/game_config.h"
#include "data/settings.h"
#include "logic/choices.h"
#include "sound/sound_system.h"
#include "text/message_window.h"

namespace kv {

namespace {

// A row of the grid as text: the glyphs alone, without the blanks of the
// indent or of wide spacing. `width` is how far the row reaches (its last
// glyph's end column), `lastAscii` whether its last glyph is a one-byte one.
std::string RowGlyphs(const std::array<uint8_t, kTextGridColumns>& row, int& width, bool& lastAscii) {
  std::string out;
  width = 0;
  lastAscii = false;
  for (int c = 0; c < kTextGridColumns; ++c) {
    const uint8_t b = row[c];
    if (b == 0) continue;
    out += static_cast<char>(b);
    lastAscii = b < 0x80;
    if (b >= 0x80 && c + 1 < kTextGridColumns && row[c + 1] != 0) out += static_cast<char>(row[++c]);
    width = c + 1;
  }
  return out;
}

bool AllAscii(const std::string& text) {
  for (char c : text)
    if (static_cast<uint8_t>(c) >= 0x80) return false;
  return true;
}

}  // namespace

bool Narrator::on() const { return e_.settings.selfVoicing != 0; }

std::string Narrator::SpeakerOfPage() const {
  // In the full-screen layout the name is typed as a row of the text.
  if (e_.vars.S(sysvar::kTextLayout) != 0) return {};
  int width;
  bool lastAscii;
  return RowGlyphs(e_.window.textGrid()[0], width, lastAscii);
}

std::string Narrator::BodyOfPage() const {
  const bool fullScreen = e_.vars.S(sysvar::kTextLayout) != 0;
  const int wrap = fullScreen ? e_.config.mojiMax2X : e_.config.mojiMaxX;
  std::string body;
  bool previousFull = false, previousAscii = false;
  for (int r = fullScreen ? 0 : 1; r < kTextGridRows; ++r) {
    int width;
    bool lastAscii;
    const std::string row = RowGlyphs(e_.window.textGrid()[r], width, lastAscii);
    if (row.empty()) continue;
    // Rows of English text are words apart, unless the row ran to the
    // window's edge and its word goes on in the next one.
    if (!body.empty() && previousAscii && static_cast<uint8_t>(row[0]) < 0x80 && !previousFull &&
        body.back() != ' ' && row[0] != ' ')
      body += ' ';
    body += row;
    previousFull = width >= wrap;
    previousAscii = lastAscii;
  }
  return body;
}

void Narrator::Say(const std::string& text, bool isUtf8, bool interrupt) {
  if (sink_ == nullptr) return;
  const std::string utf8 = isUtf8 ? text : SjisToUtf8(text);
  if (interrupt && speaking_) sink_->Stop();
  sink_->Speak(utf8, SpeechLanguageOf(utf8));
  speaking_ = true;
}

void Narrator::Silence() {
  if (sink_ != nullptr && speaking_) sink_->Stop();
  speaking_ = false;
}

void Narrator::ForgetPage() {
  saidBody_.clear();
  speakerSaid_ = false;
}

bool Narrator::VoicePlaying() const { return e_.sound.mixer().IsPlaying(SoundSystem::kVoice); }

void Narrator::Toggle() {
  Settings& s = e_.settings;
  s.selfVoicing = s.selfVoicing != 0 ? 0 : 1;
  WriteSetting(e_.store, e_.config, &Settings::selfVoicing, s.selfVoicing);
  wasOn_ = s.selfVoicing != 0;
  if (!wasOn_) {
    Say("Self-voicing off.", true, true);
    return;
  }
  ForgetPage();
  hoveredOption_ = 0;
  Say("Self-voicing on.", true, true);
  // The page on the screen follows.
  wasWaiting_ = e_.state.clickWait != NoClickWait && e_.state.skipMode == 0;
  if (wasWaiting_) PageWait(false);
}

void Narrator::Observe() {
  const bool voice = VoicePlaying();
  if (voice) {
    segmentVoiced_ = true;
    Silence();
  }
  const bool nowOn = on();
  if (nowOn != wasOn_) {
    // Turned on or off in the settings dialog.
    wasOn_ = nowOn;
    Silence();
    ForgetPage();
    wasWaiting_ = false;
    hoveredOption_ = 0;
  }
  if (!nowOn) return;
  const EngineState& s = e_.state;
  if (s.skipMode != 0) {
    // A page where skipping stops is read as it stands.
    Silence();
    wasWaiting_ = false;
    return;
  }
  if (e_.window.pageEmpty()) ForgetPage();

  if (s.choiceState != NoChoice) {
    const int hovered = e_.choices.hovered();
    if (hovered != hoveredOption_) {
      hoveredOption_ = hovered;
      const ChoiceOption* option = e_.choices.option(hovered);
      if (option != nullptr && !voice) {
        // Click-map regions shown by pictures are marked "*" or "#".
        std::string label = option->label;
        if (!label.empty() && (label[0] == '*' || label[0] == '#')) label.erase(0, 1);
        if (!label.empty()) Say(label, false, true);
      }
    }
  } else {
    hoveredOption_ = 0;
  }

  const bool waiting = s.clickWait != NoClickWait;
  if (waiting && !wasWaiting_) PageWait(true);
  if (!waiting && wasWaiting_) segmentVoiced_ = voice;  // the next segment starts
  wasWaiting_ = waiting;
}

void Narrator::PageWait(bool interrupt) {
  const std::string body = BodyOfPage();
  std::string part;
  if (!saidBody_.empty() && body.compare(0, saidBody_.size(), saidBody_) == 0) {
    part = body.substr(saidBody_.size());
  } else {
    part = body;
    speakerSaid_ = false;
  }
  part.erase(0, part.find_first_not_of(' ') == std::string::npos ? part.size() : part.find_first_not_of(' '));
  saidBody_ = body;
  // The voice has read this text already.
  if (segmentVoiced_ || VoicePlaying()) {
    speakerSaid_ = true;
    return;
  }
  std::string text;
  if (!speakerSaid_) {
    text = SpeakerOfPage();
    if (!text.empty() && !part.empty()) text += AllAscii(text) ? ": " : " ";
  }
  text += part;
  speakerSaid_ = true;
  if (!text.empty()) Say(text, false, interrupt);
}

void Narrator::SayFocus(const std::string& utf8) {
  if (!on() || utf8.empty() || VoicePlaying()) return;
  Say(utf8, true, true);
}

}  // namespace kv
