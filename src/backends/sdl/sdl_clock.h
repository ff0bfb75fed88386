/*
 * Counts milliseconds from construction with SDL's 64-bit tick counter, and runs an owner-set hook
 * before any sleep that actually has to wait.
 */
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>

#include "platform/clock.h"

namespace kv {

class SdlClock final : public Clock {
 public:
  SdlClock() : startTicks_(SDL_GetTicks64()) {}

  int64_t NowMs() override { return static_cast<int64_t>(SDL_GetTicks64() - startTicks_); }

  void SleepUntil(int64_t ms) override;

  void SetBeforeSleep(std::function<void()> hook) { beforeSleep_ = std::move(hook); }

 private:
  Uint64 startTicks_;
  std::function<void()> beforeSleep_;
};

}  // namespace kv
