#pragma once
// Milliseconds since the engine started, and sleeping. The real clock is the
// monotonic system clock; the headless clock is virtual, so sleeping advances
// time at once and every headless run is repeatable.

#include <cstdint>

namespace kv {

// A local date and time of day (what the headers of saved games show).
struct CalendarTime {
  int year = 0, month = 0, day = 0;  // month 1..12, day 1..31
  int hour = 0, minute = 0, second = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual int64_t NowMs() = 0;
  // Returns once NowMs() >= ms (at once if that moment has passed).
  virtual void SleepUntil(int64_t ms) = 0;
  // The wall-clock date and time in the local time zone; the same for every
  // backend, since the virtual clock only paces the engine.
  virtual CalendarTime LocalTime();
};

}  // namespace kv
