#include "backends/speech/speechd_speech.h"

#include <speech-dispatcher/libspeechd.h>

#include <cstdlib>
#include <cstring>

#include "base/diag.h"

namespace kv {

namespace {
SPDConnection* Of(void* connection) { return static_cast<SPDConnection*>(connection); }

// The number of the latest utterance the daemon finished or dropped. The
// library calls back on its own thread and passes no context; one
// connection is open at a time, and the daemon numbers utterances upwards.
std::atomic<size_t> gLastFinished{0};

void Finished(size_t messageId, size_t, SPDNotificationType) {
  size_t seen = gLastFinished.load();
  while (messageId > seen && !gLastFinished.compare_exchange_weak(seen, messageId)) {
  }
}
}  // namespace

std::unique_ptr<SpeechdSpeech> SpeechdSpeech::Connect() {
  char* error = nullptr;
  // Threaded: the daemon's "ended" notices come back on the library's thread.
  SPDConnection* connection = spd_open2("kvengine", "main", nullptr, SPD_MODE_THREADED, nullptr, 0, &error);
  if (connection == nullptr) {
    DiagnosticF("speech-dispatcher: %s", error != nullptr ? error : "no daemon");
    std::free(error);
    return nullptr;
  }
  std::free(error);
  connection->callback_end = Finished;
  connection->callback_cancel = Finished;
  spd_set_notification_on(connection, SPD_END);
  spd_set_notification_on(connection, SPD_CANCEL);
  return std::unique_ptr<SpeechdSpeech>(new SpeechdSpeech(connection));
}

SpeechdSpeech::~SpeechdSpeech() {
  spd_cancel(Of(connection_));
  spd_close(Of(connection_));
}

void SpeechdSpeech::Speak(const std::string& utf8, SpeechLanguage language) {
  const char* code = SpeechLanguageCode(language);
  if (language_ == nullptr || std::strcmp(language_, code) != 0) {
    spd_set_language(Of(connection_), code);
    language_ = code;
  }
  const int id = spd_say(Of(connection_), SPD_MESSAGE, utf8.c_str());
  if (id < 0) {
    Diagnostic("speech-dispatcher: the text was refused");
    return;
  }
  lastSaid_ = static_cast<size_t>(id);
}

void SpeechdSpeech::Stop() {
  spd_cancel(Of(connection_));
  // Whatever the notices say later, nothing is waiting any more.
  Finished(lastSaid_, 0, SPD_EVENT_CANCEL);
}

bool SpeechdSpeech::Speaking() const { return lastSaid_ > gLastFinished.load(); }

}  // namespace kv
