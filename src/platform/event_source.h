#pragma once

#include <cstdint>

#include "platform/input.h"

namespace kv {

// The window's message queue. PumpEvents hands every pending event to the
// sink and fires the 55 ms timer when it is due; blocking loops call it where
// the engine "processes messages".
class EventSource {
 public:
  virtual ~EventSource() = default;
  virtual void PumpEvents(InputSink& sink) = 0;
};

// The 55 ms window timer. Like a window timer it never queues up: when the
// engine was busy for several periods, one tick fires and the schedule moves
// on to the next period boundary.
class TimerSchedule {
 public:
  static constexpr int64_t kPeriodMs = 55;

  explicit TimerSchedule(int64_t startMs = 0) : due_(startMs + kPeriodMs) {}

  // True when a tick is due at `nowMs`; advances the schedule past it.
  bool Due(int64_t nowMs) {
    if (nowMs < due_) return false;
    while (due_ <= nowMs) due_ += kPeriodMs;
    return true;
  }

  // When the next tick is due.
  int64_t NextDueMs() const { return due_; }

 private:
  int64_t due_;
};

}  // namespace kv
