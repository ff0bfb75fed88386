// One glyph of message text: PrepareGlyph + DrawGlyph into an 800 x 600
// stage, for a character found in the cache against one the renderer must
// rasterise (the cache is full, so it is rasterised on every use). The cached
// case is the baseline; the uncached one is reported as a ratio to it by
// comparing the two lines. Times are per glyph.

#include <benchmark/benchmark.h>

#include <string>

#include "base/bitmap.h"
#include "text/glyph_renderer.h"

namespace {

using kv::Bitmap;
using kv::GlyphRenderer;

std::string Sjis(int code) { return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)}; }

// A renderer whose cache is full of level-1 kanji from 0x889F on.
GlyphRenderer& FullRenderer() {
  static GlyphRenderer* renderer = [] {
    auto* r = new GlyphRenderer(kv::FontSpec{"IPAGothic"});
    for (int lead = 0x88; r->cacheSize() < kv::kGlyphCacheCapacity; ++lead) {
      for (int trail = lead == 0x88 ? 0x9F : 0x40; trail <= 0xFC; ++trail) {
        if (trail != 0x7F) r->PrepareGlyph(Sjis(lead << 8 | trail));
      }
    }
    r->SetTextColour(0, 0xFFFFFF);
    return r;
  }();
  return *renderer;
}

void Run(benchmark::State& state, const std::string& character) {
  GlyphRenderer& renderer = FullRenderer();
  Bitmap stage(Bitmap::kStageWidth, Bitmap::kStageHeight);
  stage.Fill(0x604020);
  for (auto _ : state) {
    renderer.PrepareGlyph(character);
    renderer.DrawGlyph(stage, 300, 200);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

// Baseline: a pre-filled hiragana.
void BM_GlyphCached(benchmark::State& state) { Run(state, "\x82\xA0"); }
BENCHMARK(BM_GlyphCached)->Unit(benchmark::kMicrosecond);

// A level-2 kanji (0xE0A0), far past the kanji that filled the cache.
void BM_GlyphUncached(benchmark::State& state) { Run(state, Sjis(0xE0A0)); }
BENCHMARK(BM_GlyphUncached)->Unit(benchmark::kMicrosecond);

// Drawing alone, to show how the cached case splits.
void BM_GlyphDrawOnly(benchmark::State& state) {
  GlyphRenderer& renderer = FullRenderer();
  Bitmap stage(Bitmap::kStageWidth, Bitmap::kStageHeight);
  renderer.PrepareGlyph("\x82\xA0");
  for (auto _ : state) {
    renderer.DrawGlyph(stage, 300, 200);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GlyphDrawOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
