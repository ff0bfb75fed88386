#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/dialogs.h"
#include "platform/event_source.h"
#include "platform/input.h"

namespace kv {

class Clock;
class LockstepClock;
class SdlWindow;
class SessionRecorder;

// The window's input: SDL's events in the engine's terms, with the timer
// ticks and the termination signals, delivered at each pump.
class SdlEvents final : public EventSource {
 public:
  // `lockstep` and `recorder` are set together when the session is recorded.
  SdlEvents(SdlWindow& window, Clock& clock, LockstepClock* lockstep = nullptr, SessionRecorder* recorder = nullptr);
  ~SdlEvents() override;

  void PumpEvents(InputSink& target) override;
  // The UI layer that sees pointer and key events before the engine.
  void OfferFirstTo(Dialogs& dialogs) { panel_ = &dialogs; }

  // Sleeps until an event arrives or the next timer tick is due, whichever
  // comes first (a signal ends the wait early too).
  void WaitForEvent();

 private:
  void Dispatch(const SDL_Event& e, InputSink& sink, bool* exposed);

  void ToStage(int wx, int wy);

  void PadButtonChanged(PadButton button, bool down, InputSink& sink);

  std::vector<SDL_GameController*> pads_;
  bool padDown_[static_cast<int>(PadButton::kCount)] = {};

  SdlWindow& window_;
  Clock& clock_;
  TimerSchedule timer_;
  LockstepClock* lockstep_;
  SessionRecorder* recorder_;
  int64_t lastPumpMs_ = -1;
  Dialogs* panel_ = nullptr;
  KeyModifiers mods_;
  int mouseX_ = 0, mouseY_ = 0;
  uint32_t signalsSeen_ = 0;
};

}  // namespace kv
