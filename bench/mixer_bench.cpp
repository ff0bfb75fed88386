// The mixer's share of one core: the cost of mixing 10 ms of output while
// music, a voice, an effect and a looping effect play (the target is below
// 2 % of a core, 200 us per 10 ms), beside copying the same output bytes.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "sound/mixer.h"

namespace {

std::vector<int16_t> Noise(size_t count, uint32_t seed) {
  std::vector<int16_t> v(count);
  for (auto& s : v) {
    seed = seed * 1664525u + 1013904223u;
    s = static_cast<int16_t>(seed >> 18);
  }
  return v;
}

void BM_MixTenMilliseconds(benchmark::State& state) {
  kv::Mixer mixer(44100);
  mixer.Play(3, Noise(44100 * 4 * 2, 1), {2, 44100}, true, -300);  // the music ring
  mixer.Play(0, Noise(22050 * 60, 2), {1, 22050}, false, 0);       // a voice
  mixer.Play(1, Noise(22050 * 60, 3), {1, 22050}, false, -500);    // an effect
  mixer.Play(2, Noise(22050 * 8, 4), {1, 22050}, true, -500);      // a looping effect
  std::vector<int16_t> out(441 * 2);
  for (auto _ : state) {
    mixer.Mix(out.data(), 441);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_MixTenMilliseconds)->Unit(benchmark::kMicrosecond);

void BM_CopyTenMillisecondsBaseline(benchmark::State& state) {
  std::vector<int16_t> in = Noise(441 * 2, 5), out(441 * 2);
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), in.size() * 2);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyTenMillisecondsBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace
