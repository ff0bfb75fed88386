// kvtool check over large games: its cost must grow with the size of the
// game, not with jumps times labels. A script of 20,000 labels each with a
// jump to the next, and one of 300,000 jumps to labels that are not there,
// beside a baseline of reading the same lines once (splitting them).

#include <benchmark/benchmark.h>

#include <string>

#include "check.h"
#include "data/script_loader.h"

namespace {

kv::tool::GameFiles Game(const std::string& main) {
  kv::tool::GameFiles game;
  game.folder = "bench";
  game.scripts.push_back({"_config", "_config.txt", std::string("TITLE:bench\0MOJI_MAX_X:40\0", 26), {}});
  game.scripts.push_back({"main", "main.txt", main, {}});
  return game;
}

std::string Lines(int count, bool labels) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (labels) text += ":l" + std::to_string(i) + '\0';
    text += "*go " + std::string(labels ? "l" : "missing") + std::to_string(i + 1) + '\0';
  }
  if (labels) text += ":l" + std::to_string(count) + '\0';
  return text;
}

void CheckLines(benchmark::State& state, bool labels) {
  const kv::tool::GameFiles game = Game(Lines(static_cast<int>(state.range(0)), labels));
  for (auto _ : state) benchmark::DoNotOptimize(kv::tool::CheckGame(game).size());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CheckLabelsWithJumps(benchmark::State& state) { CheckLines(state, true); }
BENCHMARK(BM_CheckLabelsWithJumps)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_CheckJumpsToMissingLabels(benchmark::State& state) { CheckLines(state, false); }
BENCHMARK(BM_CheckJumpsToMissingLabels)->Arg(300000)->Unit(benchmark::kMillisecond);

void BM_CheckLabelsBaselineSplit(benchmark::State& state) {
  const std::string text = Lines(static_cast<int>(state.range(0)), true);
  for (auto _ : state) benchmark::DoNotOptimize(kv::ScriptLines(text).size());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CheckLabelsBaselineSplit)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
