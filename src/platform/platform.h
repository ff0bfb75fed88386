#pragma once
// Everything the engine needs from the machine, handed to it as one bundle.

#include "platform/audio_device.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/display.h"
#include "platform/event_source.h"
#include "platform/settings_store.h"

namespace kv {

struct Platform {
  Clock& clock;
  Display& display;
  EventSource& events;
  AudioDevice& audio;
  Dialogs& dialogs;
  SettingsStore& settings;
};

}  // namespace kv
