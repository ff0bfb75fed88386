#include "backends/sdl/sdl_clock.h"

namespace kv {

void SdlClock::SleepUntil(int64_t ms) {
  int64_t now = NowMs();
  if (now >= ms) return;
  // Whatever the engine presented reaches the screen before it rests, not
  // at the next pump: the first frame is not held back by a tick's pacing.
  if (beforeSleep_) {
    beforeSleep_();
    now = NowMs();
  }
  // SDL_Delay may wake a little early; go round until the moment is here.
  for (; now < ms; now = NowMs()) SDL_Delay(static_cast<Uint32>(ms - now));
}

}  // namespace kv
