/*
 * Paces blocking loops against the clock: FrameClockStart sets the base, and each FrameClockWait
 * moves it forward by whole periods and sleeps to it.
 */
#include "core/frame_clock.h"

#include "platform/clock.h"

namespace kv {

void FrameClock::FrameClockStart() { base_ = clock_.NowMs(); }

int FrameClock::FrameClockWait(int periodMs) {
  if (periodMs <= 0) periodMs = 1;
  processMessages_();
  int64_t elapsed = clock_.NowMs() - base_;
  // For example, at period 50 and 120 ms elapsed, 3 frames pass and the base moves 150 ms, just
  // past now.
  int64_t frames = elapsed < periodMs ? 1 : elapsed / periodMs + 1;
  base_ += frames * periodMs;
  clock_.SleepUntil(base_);
  return static_cast<int>(frames);
}

void FrameClock::WaitUntil(int64_t tickMs) {
  clock_.SleepUntil(tickMs);
  processMessages_();
}

}  // namespace kv
