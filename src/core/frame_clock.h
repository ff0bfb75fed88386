#pragma once
// Pacing for every blocking animation loop (transitions, effects, scrolls,
// rolls, shakes, fades): let the window process its messages, then sleep to
// the next frame boundary, reporting how many frames passed so that a late
// caller can skip frames.

#include <cstdint>
#include <functional>

namespace kv {

class Clock;

class FrameClock {
 public:
  // `processMessages` runs the window's pending messages.
  FrameClock(Clock& clock, std::function<void()> processMessages)
      : clock_(clock), processMessages_(std::move(processMessages)) {}

  // Takes the current time as the frame base.
  void FrameClockStart();
  // Processes messages, sleeps to the next period boundary after the base and
  // returns the number of periods that passed (at least 1).
  int FrameClockWait(int periodMs);
  // Sleeps until `tickMs` if it is still ahead, then processes messages once.
  void WaitUntil(int64_t tickMs);
  // Lets the window process its pending messages once.
  void ProcessMessages() { processMessages_(); }

 private:
  Clock& clock_;
  std::function<void()> processMessages_;
  int64_t base_ = 0;
};

}  // namespace kv
