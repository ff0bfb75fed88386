// The interpreter in skip mode over 10,000 pages of text, beside a plain pass
// that only copies the same lines out of the script buffer.

#include <benchmark/benchmark.h>

#include <cstring>

#include "bench_game.h"

namespace {

constexpr int kPages = 10000;

// Each page: two short text lines and a page wait (about 180 KB in all,
// within the 256 KB script buffer).
std::string GeneratedScript() {
  std::string text;
  for (int i = 0; i < kPages; ++i) text += "Page " + std::to_string(i) + ".\nMore.\n\\\n";
  return text;
}

using kv::bench::BenchGame;

int64_t CountLines(std::span<const uint8_t> script) {
  return std::count(script.begin(), script.end(), uint8_t{0});
}

void BM_InterpreterSkip(benchmark::State& state) {
  BenchGame game({{"main", GeneratedScript()}, {"_config", "MOJI_MAX_X:60\n"}});
  kv::Engine& e = *game.engine;
  const int64_t lines = CountLines(e.loader.Script());
  for (auto _ : state) {
    e.state.readPos = 0;
    e.state.lineDone = true;
    e.state.skipMode = 1;
    while (e.state.readPos < e.loader.scriptSize()) {
      e.interpreter.StepScript();
      // What the next idle tick does with a page end while skipping.
      if (e.state.clickWait != 0) {
        e.messageWindow.NewPage();
        e.state.clickWait = 0;
      }
    }
  }
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines * state.iterations()),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InterpreterSkip)->Unit(benchmark::kMillisecond);

void BM_CopyLinesBaseline(benchmark::State& state) {
  BenchGame game({{"main", GeneratedScript()}});
  auto script = game.engine->loader.Script();
  const int64_t lines = CountLines(script);
  std::string line;
  for (auto _ : state) {
    size_t pos = 0;
    while (pos < script.size()) {
      const char* start = reinterpret_cast<const char*>(script.data()) + pos;
      const size_t length = strnlen(start, script.size() - pos);
      line.assign(start, length);
      benchmark::DoNotOptimize(line.data());
      pos += length + 1;
    }
  }
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines * state.iterations()),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CopyLinesBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
