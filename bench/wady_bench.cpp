// WADY decoding in samples per second, beside a baseline measured in the same
// run: copying the same output bytes with memcpy. Byte-delta decodes music a
// one-second block at a time, as the stream refills its ring; ramp-delta
// decodes whole effects (allocation included, as the engine plays them).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "sound/wady.h"
#include "wady_encoder.h"

namespace {

// Benchmarks WADY decoding against memcpy baselines over one synthesized ten-second stereo piece.
// Music builds the samples once, and ByteMember and RampMember each encode them once with one of
// the two encoders, all cached in function statics. Rate turns a per-iteration sample count into a
// samples/s rate. The block benchmarks decode or copy one-second blocks, and the whole benchmarks
// produce a full sound in a fresh buffer each iteration.
constexpr int kRate = 44100;

// Ten seconds of stereo music: a chord with harmonics and light noise.
const kv::WavData& Music() {
  // The lambda runs once, on the first call; later calls return the same samples.
  static const kv::WavData wav = [] {
    kv::WavData w;
    w.channels = 2;
    w.sampleRate = kRate;
    // 44,100 × 10 × 2 = 882,000 interleaved samples, so the loop below runs over 441,000 frames.
    w.samples.resize(size_t{kRate} * 10 * 2);
    // A fixed seed gives identical samples, and so identical encoded members, in every run.
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 100.0);
    for (size_t i = 0; i < w.samples.size() / 2; ++i) {
      const double t = static_cast<double>(i) / kRate;
      double v = 0;
      // Three tones with four harmonics each at 1/h: the sum peaks at most at 3 × 2.083 = 6.25, so
      // v × 3000 stays within 18,750 before noise.
      for (double f : {196.0, 246.94, 293.66})
        for (int h = 1; h <= 4; ++h) v += std::sin(2 * 3.14159265358979 * f * h * t) / h;
      w.samples[2 * i] = static_cast<int16_t>(v * 3000 + noise(rng));
      w.samples[2 * i + 1] = static_cast<int16_t>(v * 2500 + noise(rng));
    }
    return w;
  }();
  return wav;
}

const std::vector<uint8_t>& ByteMember() {
  static const std::vector<uint8_t> member = kv::tool::EncodeByteDelta(Music(), std::nullopt).member;
  return member;
}

const std::vector<uint8_t>& RampMember() {
  static const std::vector<uint8_t> member = kv::tool::EncodeRampDelta(Music()).member;
  return member;
}

void Rate(benchmark::State& state, size_t samples) {
  state.counters["samples/s"] =
      benchmark::Counter(static_cast<double>(samples) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  // Bytes processed counts output at two bytes per int16 sample.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(samples * 2));
}

void BM_ByteDeltaBlocks(benchmark::State& state) {
  const auto& member = ByteMember();
  const std::span<const uint8_t> data = std::span(member).subspan(48);
  std::vector<int16_t> block(size_t{kRate} * 2);
  for (auto _ : state) {
    // Both carried values restart at zero each iteration, so every iteration decodes the same
    // sequence of blocks.
    int16_t left = 0, right = 0;
    // Each step takes block.size() input bytes for block.size() output samples; a trailing
    // remainder shorter than one block is skipped.
    for (size_t at = 0; at + block.size() <= data.size(); at += block.size())
      kv::DecodeByteDelta(data.subspan(at, block.size()), block, member[5], left, right, 2, kRate);
    benchmark::DoNotOptimize(block.data());
    benchmark::ClobberMemory();
  }
  // Counts only the whole blocks the loop decoded.
  Rate(state, data.size() / block.size() * block.size());
}
BENCHMARK(BM_ByteDeltaBlocks);

void BM_ByteDeltaBaselineMemcpy(benchmark::State& state) {
  const auto& source = Music().samples;
  std::vector<int16_t> block(size_t{kRate} * 2);
  for (auto _ : state) {
    for (size_t at = 0; at + block.size() <= source.size(); at += block.size())
      std::memcpy(block.data(), source.data() + at, block.size() * 2);
    benchmark::DoNotOptimize(block.data());
    benchmark::ClobberMemory();
  }
  // 882,000 / 88,200 = 10 whole blocks, so every sample is counted.
  Rate(state, source.size() / block.size() * block.size());
}
BENCHMARK(BM_ByteDeltaBaselineMemcpy);

void BM_EffectWhole(benchmark::State& state) {
  const auto& member = RampMember();
  size_t samples = 0;
  for (auto _ : state) {
    kv::Result<kv::DecodedSound> sound = kv::DecodeEffect(member);
    // The count from the last decode is what Rate reports per iteration.
    samples = sound->samples.size();
    benchmark::DoNotOptimize(sound->samples.data());
  }
  Rate(state, samples);
}
BENCHMARK(BM_EffectWhole)->Unit(benchmark::kMicrosecond);

void BM_AnimationSoundWhole(benchmark::State& state) {
  const auto& member = ByteMember();
  size_t samples = 0;
  for (auto _ : state) {
    kv::Result<kv::DecodedSound> sound = kv::DecodeAnimationSound(member);
    samples = sound->samples.size();
    benchmark::DoNotOptimize(sound->samples.data());
  }
  Rate(state, samples);
}
BENCHMARK(BM_AnimationSoundWhole)->Unit(benchmark::kMicrosecond);

// The whole-sound baseline: a fresh buffer filled by memcpy.
void BM_WholeBaselineMemcpy(benchmark::State& state) {
  const auto& source = Music().samples;
  for (auto _ : state) {
    // Allocating inside the loop matches the decoders, which return a new buffer each call.
    std::vector<int16_t> out(source.size());
    std::memcpy(out.data(), source.data(), source.size() * 2);
    benchmark::DoNotOptimize(out.data());
  }
  Rate(state, source.size());
}
BENCHMARK(BM_WholeBaselineMemcpy)->Unit(benchmark::kMicrosecond);

}  // namespace
