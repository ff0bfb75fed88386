#pragma once
// The engine's pseudo-random generator: a linear congruential generator with
// 15-bit results. Script expressions ("R") and the transitions draw from it,
// and the idle tick advances it once per script-mode tick, so a fixed seed
// gives a repeatable game.

#include <cstdint>

namespace kv {

class Random {
 public:
  explicit Random(uint32_t seed = 0) : seed_(seed) {}
  void Seed(uint32_t seed) { seed_ = seed; }
  uint32_t seed() const { return seed_; }
  // 0..32767.
  int32_t Next() {
    seed_ = seed_ * 22695477u + 1u;
    return static_cast<int32_t>((seed_ >> 16) & 0x7FFF);
  }

 private:
  uint32_t seed_;
};

}  // namespace kv
