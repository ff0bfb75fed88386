#pragma once
// Everything the engine needs from the machine, handed to it as one bundle.

#include "platform/audio_device.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/display.h"
#include "platform/event_source.h"
#include "platform/settings_store.h"
#include "platform/speech.h"

namespace kv {

struct Platform {
  Clock& clock;
  Display& display;
  EventSource& events;
  AudioDevice& audio;
  Dialogs& dialogs;
  SettingsStore& settings;
  // Where self-voicing speaks; none: nothing is said.
  SpeechSink* speech = nullptr;
};

}  // namespace kv
