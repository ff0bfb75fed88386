// Typing text into the message window: one glyph placed, prepared from the
// cache, drawn into the frame and its cell presented (the per-glyph cost of
// every idle tick while text types out, against the 20 ms tick); and skip mode
// over 10,000 pages of the demo game's own text, run by the idle tick on the
// virtual clock with every glyph drawn.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_game.h"

namespace {

using kv::bench::BenchGame;

constexpr const char* kWindow =
    "TXW_OFS_X:20\nTXW_OFS_Y:420\nTXW_SIZE_X:760\nTXW_SIZE_Y:170\nTX_OFS_X:24\nTX_OFS_Y:40\n"
    "TX_PITCH_X:12\nTX_PITCH_Y:30\nMOJI_MAX_X:58\nMOJI_MAX_Y:4\nFONT_NAME:IPAGothic\n";

void BM_TypeGlyph(benchmark::State& state) {
  BenchGame game({{"main", ""}, {"_config", kWindow}});
  kv::MessageWindow& window = game.engine->messageWindow;
  window.NewPage();
  int placed = 0;
  for (auto _ : state) {
    window.PlaceGlyph("\x82\xA0");
    if (++placed == 29 * 3) {  // three full rows: start again on a clean page
      state.PauseTiming();
      window.NewPage();
      placed = 0;
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TypeGlyph)->Unit(benchmark::kMicrosecond);

// The text lines of the demo's scripts (lines that are neither commands,
// labels, comments, waits nor speaker lines), as pages of three lines.
std::vector<std::string> DemoPages() {
  std::vector<std::string> lines;
  for (const auto& entry : std::filesystem::directory_iterator(KV_DEMO_SCRIPTS)) {
    if (entry.path().filename().string().front() == '_') continue;
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || std::string("*@:;!{}\\~+=>").find(line[0]) != std::string::npos) continue;
      lines.push_back(line);
    }
  }
  std::vector<std::string> pages;
  for (size_t i = 0; i + 2 < lines.size(); i += 3) pages.push_back(lines[i] + "\n" + lines[i + 1] + "\n" + lines[i + 2] + "\n\\\n");
  return pages;
}

void BM_SkipDemoPages(benchmark::State& state) {
  constexpr int kPages = 10000;
  const std::vector<std::string> pages = DemoPages();
  // The demo's pages in a loop that runs until 10,000 have been shown.
  std::string script = ":top\n";
  for (const auto& page : pages) script += page + "!V001=V001+1\n*if (V001>=" + std::to_string(kPages) + ") done\n";
  script += "*if (V001<" + std::to_string(kPages) + ") top\n:done\n";
  BenchGame game({{"main", script}, {"_config", kWindow}});
  kv::Engine& e = *game.engine;
  int64_t pagesShown = 0;
  for (auto _ : state) {
    e.vars.V(1) = 0;
    e.state.readPos = 0;
    e.state.lineDone = true;
    e.state.scriptRunning = true;
    e.state.skipMode = 1;
    while (e.vars.V(1) < kPages) e.AppIdle();
    pagesShown += e.vars.V(1);
  }
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(pagesShown), benchmark::Counter::kIsRate);
  state.counters["demo pages"] = static_cast<double>(pages.size());
}
BENCHMARK(BM_SkipDemoPages)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
