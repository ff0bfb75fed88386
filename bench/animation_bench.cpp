// The double-size player's doubling of a 400 x 300 frame into 800 x 600
// (32-bit pixels), wide and plain, beside memcpy of the same output bytes;
// and one step of a background animation in the idle tick (a block copy of
// a prepared frame to the stage and its present), beside memcpy of a frame.

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "bench_game.h"
#include "graphics/doubling.h"

namespace {

constexpr int kW = 400, kH = 300;

struct Doubling {
  std::vector<uint32_t> small = std::vector<uint32_t>(kW * kH), doubled = std::vector<uint32_t>(4 * kW * kH),
                        copy = std::vector<uint32_t>(4 * kW * kH);
  Doubling() {
    std::mt19937 rng(1);
    for (auto& p : small) p = rng();
  }
};

Doubling& TheDoubling() {
  static Doubling d;
  return d;
}

void SetBytes(benchmark::State& state, int64_t bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}

void BM_DoubleFrame(benchmark::State& state) {
  Doubling& d = TheDoubling();
  for (auto _ : state) {
    kv::DoubleFrame(d.small.data(), kW, kH, d.doubled.data());
    benchmark::DoNotOptimize(d.doubled.data());
  }
  SetBytes(state, 16 * kW * kH);
}
BENCHMARK(BM_DoubleFrame);

void BM_DoubleFrameScalar(benchmark::State& state) {
  Doubling& d = TheDoubling();
  for (auto _ : state) {
    kv::reference::DoubleFrame(d.small.data(), kW, kH, d.doubled.data());
    benchmark::DoNotOptimize(d.doubled.data());
  }
  SetBytes(state, 16 * kW * kH);
}
BENCHMARK(BM_DoubleFrameScalar);

// The baseline: copying the doubled frame's bytes.
void BM_DoubleFrameMemcpyBaseline(benchmark::State& state) {
  Doubling& d = TheDoubling();
  for (auto _ : state) {
    std::memcpy(d.copy.data(), d.doubled.data(), d.doubled.size() * sizeof(uint32_t));
    benchmark::DoNotOptimize(d.copy.data());
  }
  SetBytes(state, 16 * kW * kH);
}
BENCHMARK(BM_DoubleFrameMemcpyBaseline);

void BM_BgAnimFrameStep(benchmark::State& state) {
  kv::bench::BenchGame game({{"main", "*bg_anim 1,A,B,C\n"}});
  game.engine->interpreter.StepScript();
  int tick = 0;
  for (auto _ : state) game.engine->animations.IdleTick(kv::ModeScript, ++tick);
  if (!game.engine->animations.BgAnimRunning()) state.SkipWithError("no background animation");
  SetBytes(state, int64_t{800} * 600 * 3);
}
BENCHMARK(BM_BgAnimFrameStep);

void BM_BgAnimFrameMemcpyBaseline(benchmark::State& state) {
  std::vector<uint8_t> a(800 * 600 * 3, 7), b(a.size());
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
  }
  SetBytes(state, static_cast<int64_t>(a.size()));
}
BENCHMARK(BM_BgAnimFrameMemcpyBaseline);

}  // namespace
