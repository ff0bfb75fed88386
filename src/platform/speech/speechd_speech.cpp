/*
 * Speaks through a speech-dispatcher connection held as an opaque pointer. Connect makes each
 * instance, Speak queues text after switching the language when needed, and Stop or destruction
 * cancels what is queued.
 */
#include "platform/speech/speechd_speech.h"

#include <speech-dispatcher/libspeechd.h>

#include <cstdlib>
#include <cstring>

#include "base/diag.h"

namespace kv {

namespace {
SPDConnection* Of(void* connection) { return static_cast<SPDConnection*>(connection); }
}  // namespace

std::unique_ptr<SpeechdSpeech> SpeechdSpeech::Connect() {
  char* error = nullptr;
  SPDConnection* connection = spd_open2("kvengine", "main", nullptr, SPD_MODE_SINGLE, nullptr, 0, &error);
  if (connection == nullptr) {
    DiagnosticF("speech-dispatcher: %s", error != nullptr ? error : "no daemon");
    // The library's error text is freed on both paths, and freeing a null pointer does nothing.
    std::free(error);
    return nullptr;
  }
  std::free(error);
  return std::unique_ptr<SpeechdSpeech>(new SpeechdSpeech(connection));
}

SpeechdSpeech::~SpeechdSpeech() {
  spd_cancel(Of(connection_));
  spd_close(Of(connection_));
}

void SpeechdSpeech::Speak(const std::string& utf8, SpeechLanguage language) {
  const char* code = SpeechLanguageCode(language);
  // The language is sent only when it changes, so repeated texts in one language cost no extra
  // call; codes are compared as text.
  if (language_ == nullptr || std::strcmp(language_, code) != 0) {
    spd_set_language(Of(connection_), code);
    language_ = code;
  }
  if (spd_say(Of(connection_), SPD_MESSAGE, utf8.c_str()) < 0) Diagnostic("speech-dispatcher: the text was refused");
}

void SpeechdSpeech::Stop() { spd_cancel(Of(connection_)); }

}  // namespace kv
