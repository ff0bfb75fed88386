#pragma once
// Frame animations, background animations, effect cells, picture scrolls
// and movies.

#include <string_view>

namespace kv {

class Animations {
 public:
  // Initialises the effect system with a named definition ("INIT" at start-up).
  void InitEffects(std::string_view name) {}
  // Background animation step of the idle tick (mode decides where it draws).
  void IdleTick(int engineMode, int idleTicks) {}
  // The movie part of the timer tick; true when a movie owns this tick.
  bool MovieTimerTick() { return false; }
  // The emotion-mark tick of the timer.
  void EmotionMarkTick() {}
  // A background animation ("bganim") is running.
  bool BgAnimRunning() const { return false; }

  void Movie(std::string_view path) {}
  void BgAnim(std::string_view operand) {}
  void Anim(std::string_view operand, bool doubleSize) {}
  void Scroll(std::string_view operand) {}
  void EfxAnim(std::string_view operand) {}
};

}  // namespace kv
