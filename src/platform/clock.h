#pragma once
// Milliseconds since the engine started, and sleeping. The real clock is the
// monotonic system clock; the headless clock is virtual, so sleeping advances
// time at once and every headless run is repeatable.

#include <cstdint>

namespace kv {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual int64_t NowMs() = 0;
  // Returns once NowMs() >= ms (at once if that moment has passed).
  virtual void SleepUntil(int64_t ms) = 0;
};

}  // namespace kv
