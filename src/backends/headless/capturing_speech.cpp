/*
 * Logs each utterance as its language code, a tab and the text, and gets the texts back by cutting
 * at the first tab, which skips "stop" lines.
 */
#include "backends/headless/capturing_speech.h"

namespace kv {

void CapturingSpeechSink::Speak(const std::string& utf8, SpeechLanguage language) {
  log.push_back(std::string(SpeechLanguageCode(language)) + "\t" + utf8);
}

std::vector<std::string> CapturingSpeechSink::Utterances() const {
  std::vector<std::string> out;
  for (const std::string& line : log)
    if (const size_t tab = line.find('\t'); tab != std::string::npos) out.push_back(line.substr(tab + 1));
  return out;
}

}  // namespace kv
