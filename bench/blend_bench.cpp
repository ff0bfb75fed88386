// The blend kernels over a whole 800 x 600 frame (1,440,000 bytes), each
// beside its plain scalar version and beside baselines measured in the same
// run: memcpy of the same bytes, and the least a kernel can take that reads
// two or three frames and writes one (a bytewise OR of them). At this size the
// kernels are limited by memory traffic, not arithmetic, so the OR baselines
// are the ceiling for BlendFrames, BlendUniform, AddFrames (two inputs) and
// BlendMask (three). KV_NO_AVX2=1 measures the SSE2 kernels.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "graphics/blend.h"

namespace {

using kv::Bitmap;

constexpr int kWidth = Bitmap::kStageWidth, kHeight = Bitmap::kStageHeight;
constexpr int64_t kFrameBytes = int64_t{kWidth} * 3 * kHeight;
constexpr int kRowGroups = kWidth * 3 / 8;

struct Frames {
  Bitmap first{kWidth, kHeight}, second{kWidth, kHeight}, dst{kWidth, kHeight};
  Bitmap mask{kWidth, kHeight};  // weights 1..255: no group takes the zero shortcut

  Frames() {
    std::mt19937 rng(1);
    for (int64_t i = 0; i < kFrameBytes; ++i) {
      first.Data()[i] = static_cast<uint8_t>(rng());
      second.Data()[i] = static_cast<uint8_t>(rng());
      mask.Data()[i] = static_cast<uint8_t>(1 + rng() % 255);
    }
  }
};

Frames& TheFrames() {
  static Frames frames;
  return frames;
}

void Finish(benchmark::State& state) { state.SetBytesProcessed(state.iterations() * kFrameBytes); }

void BM_BlendBaselineMemcpy(benchmark::State& state) {
  Frames& f = TheFrames();
  for (auto _ : state) {
    std::memcpy(f.dst.Data(), f.first.Data(), kFrameBytes);
    benchmark::ClobberMemory();
  }
  Finish(state);
}
BENCHMARK(BM_BlendBaselineMemcpy);

void BM_BlendBaselineTwoInputs(benchmark::State& state) {
  Frames& f = TheFrames();
  const uint8_t *a = f.first.Data(), *b = f.second.Data();
  for (auto _ : state) {
    uint8_t* dst = f.dst.Data();
    for (int64_t i = 0; i < kFrameBytes; ++i) dst[i] = a[i] | b[i];
    benchmark::ClobberMemory();
  }
  Finish(state);
}
BENCHMARK(BM_BlendBaselineTwoInputs);

void BM_BlendBaselineThreeInputs(benchmark::State& state) {
  Frames& f = TheFrames();
  const uint8_t *a = f.first.Data(), *b = f.second.Data(), *c = f.mask.Data();
  for (auto _ : state) {
    uint8_t* dst = f.dst.Data();
    for (int64_t i = 0; i < kFrameBytes; ++i) dst[i] = a[i] | b[i] | c[i];
    benchmark::ClobberMemory();
  }
  Finish(state);
}
BENCHMARK(BM_BlendBaselineThreeInputs);

void BM_BlendFrames(benchmark::State& state, void (*blend)(const Bitmap&, const Bitmap&, int, Bitmap&)) {
  Frames& f = TheFrames();
  for (auto _ : state) {
    blend(f.second, f.first, 100, f.dst);
    benchmark::ClobberMemory();
  }
  Finish(state);
}
BENCHMARK_CAPTURE(BM_BlendFrames, wide, &kv::BlendFrames);
BENCHMARK_CAPTURE(BM_BlendFrames, reference, &kv::reference::BlendFrames);

// Over the old frame in place: one frame less to move.
void BM_BlendFramesInPlace(benchmark::State& state) {
  Frames& f = TheFrames();
  for (auto _ : state) {
    kv::BlendFrames(f.second, f.dst, 100, f.dst);
    benchmark::ClobberMemory();
  }
  Finish(state);
}
BENCHMARK(BM_BlendFramesInPlace);

void BM_BlendUniformRows(benchmark::State& state, void (*blend)(const uint8_t*, const uint8_t*, int, uint8_t*)) {
  Frames& f = TheFrames();
  kv::SetBlendLevel(100);
  for (auto _ : state) {
    for (int y = 0; y < kHeight; ++y) blend(f.first.Row(y), f.second.Row(y), kRowGroups, f.dst.Row(y));
    benchmark::ClobberMemory();
  }
  Finish(state);
}
BENCHMARK_CAPTURE(BM_BlendUniformRows, wide, &kv::BlendUniform);
BENCHMARK_CAPTURE(BM_BlendUniformRows, reference, &kv::reference::BlendUniform);

void BM_BlendDarken(benchmark::State& state, void (*darken)(const Bitmap&, Bitmap&, int)) {
  Frames& f = TheFrames();
  for (auto _ : state) {
    darken(f.first, f.dst, 100);
    benchmark::ClobberMemory();
  }
  Finish(state);
}
BENCHMARK_CAPTURE(BM_BlendDarken, wide, &kv::Darken);
BENCHMARK_CAPTURE(BM_BlendDarken, reference, &kv::reference::Darken);

void BM_BlendMaskRows(benchmark::State& state,
                      void (*blend)(const uint8_t*, const uint8_t*, int, const uint8_t*, uint8_t*)) {
  Frames& f = TheFrames();
  for (auto _ : state) {
    for (int y = 0; y < kHeight; ++y) {
      blend(f.first.Row(y), f.second.Row(y), kRowGroups, f.mask.Row(y), f.dst.Row(y));
    }
    benchmark::ClobberMemory();
  }
  Finish(state);
}
BENCHMARK_CAPTURE(BM_BlendMaskRows, wide, &kv::BlendMask);
BENCHMARK_CAPTURE(BM_BlendMaskRows, reference, &kv::reference::BlendMask);

void BM_BlendAddFrames(benchmark::State& state, void (*add)(const Bitmap&, const Bitmap&, Bitmap&)) {
  Frames& f = TheFrames();
  for (auto _ : state) {
    add(f.first, f.second, f.dst);
    benchmark::ClobberMemory();
  }
  Finish(state);
}
BENCHMARK_CAPTURE(BM_BlendAddFrames, wide, &kv::AddFrames);
BENCHMARK_CAPTURE(BM_BlendAddFrames, reference, &kv::reference::AddFrames);

// A full-screen standing picture: blended into the frame in place.
void BM_BlendDrawMasked(benchmark::State& state, void (*draw)(Bitmap&, const Bitmap&, int, int, const Bitmap&)) {
  Frames& f = TheFrames();
  for (auto _ : state) {
    draw(f.dst, f.second, 0, 0, f.mask);
    benchmark::ClobberMemory();
  }
  Finish(state);
}
BENCHMARK_CAPTURE(BM_BlendDrawMasked, wide, &kv::DrawMasked);
BENCHMARK_CAPTURE(BM_BlendDrawMasked, reference, &kv::reference::DrawMasked);

// A 200 x 600 standing picture, small enough to stay in cache: here the
// arithmetic shows.
void BM_BlendDrawStandingPicture(benchmark::State& state,
                                 void (*draw)(Bitmap&, const Bitmap&, int, int, const Bitmap&)) {
  Frames& f = TheFrames();
  static const Bitmap picture = [] {
    Bitmap p(200, kHeight);
    for (int y = 0; y < kHeight; ++y) std::copy_n(TheFrames().second.Row(y), 600, p.Row(y));
    return p;
  }();
  static const Bitmap mask = [] {
    Bitmap m(200, kHeight);
    for (int y = 0; y < kHeight; ++y) std::copy_n(TheFrames().mask.Row(y), 600, m.Row(y));
    return m;
  }();
  for (auto _ : state) {
    draw(f.dst, picture, 300, 0, mask);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * int64_t{200} * 3 * kHeight);
}
BENCHMARK_CAPTURE(BM_BlendDrawStandingPicture, wide, &kv::DrawMasked);
BENCHMARK_CAPTURE(BM_BlendDrawStandingPicture, reference, &kv::reference::DrawMasked);

}  // namespace
