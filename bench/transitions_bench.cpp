// The work of one frame of every transition kind at 800 x 600: each kind runs
// whole on the virtual clock (waiting costs nothing), and the time is divided
// by the frames it showed. A 60 Hz frame lasts 16.7 ms.

#include <benchmark/benchmark.h>

#include "bench_game.h"

namespace {

// Two busy pictures, so no kernel takes a shortcut.
void FillFrames(kv::Engine& engine) {
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 2400; ++x) {
      engine.stage.previousFrameBitmap.Row(y)[x] = static_cast<uint8_t>(x * 7 + y * 3);
      engine.stage.frameBitmap.Row(y)[x] = static_cast<uint8_t>(x * 5 + y * 11 + 1);
    }
}

void BM_TransitionFrame(benchmark::State& state) {
  kv::bench::BenchGame bench({{"main", "x\n"}});
  FillFrames(*bench.engine);
  const int kind = static_cast<int>(state.range(0));
  int64_t frames = 0;
  for (auto _ : state) {
    const int before = bench.backend.display.presentCount();
    bench.engine->transitions.RunTransition(kind);
    frames += bench.backend.display.presentCount() - before;
  }
  // Time per shown frame, in the report's time unit.
  state.counters["frames"] = benchmark::Counter(static_cast<double>(frames) / state.iterations());
  state.counters["per_frame"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TransitionFrame)->DenseRange(1, 24)->Unit(benchmark::kMillisecond);

}  // namespace
