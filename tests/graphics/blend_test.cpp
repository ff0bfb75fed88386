/*
 * Checks the byte-blending layer from three sides: the wide kernel tables (SSE2, and AVX2 where
 * the processor has it) must give the same bytes as the scalar table, the public functions must
 * match worked numbers and the `reference::` functions, and the masked drawing calls must clip
 * correctly and leave every byte outside their target as it was. Inputs come from seeded
 * generators, so each failure repeats. The functions share one stored blend level:
 * `SetBlendLevel`, `BlendUniformLevel` and `BlendPixels` all store it clamped to 0..256, and
 * `BlendUniform` and `AddScaled` read it, so each test sets it before relying on it. Refused calls
 * are detected through `CapturedDiagnostics` and by checking that the destination is unchanged.
 */
#include "graphics/blend.h"

#include <gtest/gtest.h>

#include "test_support.h"

#include <algorithm>
#include <array>
#include <climits>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "base/diag.h"
#include "graphics/blend_kernels.h"

namespace kv {
namespace {

using blend::SpanKernels;
using Bytes = std::vector<uint8_t>;

using test::CapturedDiagnostics;

// Keeps only the low byte of each generator output; the fixed seeds in the tests make every run
// draw the same bytes.
Bytes RandomBytes(std::mt19937& rng, size_t n) {
  Bytes bytes(n);
  for (auto& b : bytes) b = static_cast<uint8_t>(rng());
  return bytes;
}

// Random weights with zero runs of eight bytes at random places, so spans
// meet all-zero groups as well as zero bytes next to non-zero ones.
Bytes RandomWeights(std::mt19937& rng, size_t n) {
  Bytes w = RandomBytes(rng, n);
  // The step is 1 to 16 bytes, and about one step in three starts a zero run; `std::min` stops a
  // run near the end from writing past `n`.
  for (size_t i = 0; i < n; i += 1 + rng() % 16) {
    if (rng() % 3 == 0) std::fill_n(w.begin() + i, std::min<size_t>(8, n - i), 0);
  }
  return w;
}

// The padding at the end of each row is filled with random bytes too, so a stray write into it
// shows up when `AllBytes` results are compared.
Bitmap RandomBitmap(std::mt19937& rng, int width, int height) {
  Bitmap bitmap(width, height);
  const Bytes bytes = RandomBytes(rng, static_cast<size_t>(bitmap.Stride()) * height);
  std::copy(bytes.begin(), bytes.end(), bitmap.Data());
  return bitmap;
}

Bitmap Filled(int width, int height, uint8_t value) {
  Bitmap bitmap(width, height);
  // The fill covers the padding as well, which lets tests check that the padding still holds the
  // fill value.
  std::fill_n(bitmap.Data(), static_cast<size_t>(bitmap.Stride()) * height, value);
  return bitmap;
}

// Every byte, the row padding included.
Bytes AllBytes(const Bitmap& bitmap) {
  return Bytes(bitmap.Data(), bitmap.Data() + static_cast<size_t>(bitmap.Stride()) * bitmap.Height());
}

struct NamedKernels {
  // The label only feeds `SCOPED_TRACE`; `kernels` points at one of the kernel tables from
  // `blend_kernels.h`.
  const char* name;
  const SpanKernels* kernels;
};

// The wide kernel sets this processor can run.
std::vector<NamedKernels> WideKernelSets() {
  std::vector<NamedKernels> sets;
#if defined(__x86_64__) || defined(__i386__)
  // SSE2 is added without a runtime check on x86 builds, while AVX2 is added only when
  // `__builtin_cpu_supports` reports it. On other processors the list is empty, and the loops over
  // it run zero times.
  sets.push_back({"sse2", &blend::kSse2Kernels});
  if (__builtin_cpu_supports("avx2")) sets.push_back({"avx2", &blend::kAvx2Kernels});
#endif
  return sets;
}

// One span kernel call: inputs a, b, weights w, `groups` groups into dst.
using SpanCall = std::function<void(const SpanKernels&, const uint8_t* a, const uint8_t* b, const uint8_t* w,
                                    int groups, uint8_t* dst)>;

// Gives the four kernels one call shape so the loops can treat them alike: `uniform` ignores `w`,
// `scale` ignores `b` and `w`, and `add_scaled` ignores `w`. The level is captured by value, and
// `mask` takes none.
std::vector<std::pair<const char*, SpanCall>> SpanCalls(int level) {
  return {
      {"uniform", [=](auto& k, auto a, auto b, auto, int n, auto dst) { k.uniform(a, b, n, level, dst); }},
      {"mask", [=](auto& k, auto a, auto b, auto w, int n, auto dst) { k.mask(a, b, n, w, dst); }},
      {"scale", [=](auto& k, auto a, auto, auto, int n, auto dst) { k.scale(a, n, level, dst); }},
      {"add_scaled", [=](auto& k, auto a, auto b, auto, int n, auto dst) { k.add_scaled(a, b, n, level, dst); }},
  };
}

// --- The wide kernels against the plain ones ---

TEST(KernelsMatchPlain, OnRandomSpansOfManyLengthsInPlaceOrNot) {
  std::mt19937 rng(1);
  std::vector<int> lengths;
  // Every count from zero up to 40 groups, so each possible leftover after the wide loop is met.
  // The 299 to 301 counts run the main loop many times with three neighbouring leftovers.
  for (int n = 0; n <= 40; ++n) lengths.push_back(n);
  lengths.insert(lengths.end(), {299, 300, 301});
  const size_t guard = 40;  // bytes past the span that must stay as they were
  for (const auto& [set, wide] : WideKernelSets()) {
    for (int groups : lengths) {
      // Offsets 1 and 5 start the spans off the buffer start, so the wide kernels must cope with
      // unaligned addresses.
      for (int offset : {0, 1, 5}) {
        // The ends 0 and 256, the middle 128 with its neighbours, and the values next to each end.
        for (int level : {0, 1, 2, 64, 127, 128, 129, 255, 256}) {
          const size_t size = offset + groups * 8 + guard;
          const Bytes a = RandomBytes(rng, size), b = RandomBytes(rng, size), w = RandomWeights(rng, size);
          // Both destinations start from the same random bytes. The guard bytes past the span and
          // the bytes before `offset` compare equal only if neither kernel wrote there.
          const Bytes before = RandomBytes(rng, size);
          for (const auto& [name, call] : SpanCalls(level)) {
            SCOPED_TRACE(::testing::Message() << set << " " << name << " groups " << groups << " offset " << offset
                                              << " level " << level);
            Bytes plain = before, fast = before;
            call(blend::kScalarKernels, &a[offset], &b[offset], &w[offset], groups, &plain[offset]);
            call(*wide, &a[offset], &b[offset], &w[offset], groups, &fast[offset]);
            ASSERT_EQ(fast, plain);
            // The output pointer is the first input pointer, as the in-place blends elsewhere in
            // the engine use it.
            Bytes plain_in_place = a, fast_in_place = a;
            call(blend::kScalarKernels, &plain_in_place[offset], &b[offset], &w[offset], groups,
                 &plain_in_place[offset]);
            call(*wide, &fast_in_place[offset], &b[offset], &w[offset], groups, &fast_in_place[offset]);
            ASSERT_EQ(fast_in_place, plain_in_place);
          }
        }
      }
    }
  }
}

TEST(KernelsMatchPlain, ForEveryPairOfBytesAtEveryLevelAndWeight) {
  Bytes a(65536), b(65536), w(65536);
  // `a` is the low byte of the index and `b` the high byte, so every pair of byte values appears
  // once in the 65536 positions, which is 8192 groups.
  for (int i = 0; i < 65536; ++i) a[i] = static_cast<uint8_t>(i), b[i] = static_cast<uint8_t>(i >> 8);
  const int groups = 65536 / 8;
  for (const auto& [set, wide] : WideKernelSets()) {
    SCOPED_TRACE(set);
    // Both buffers are reused across calls; each call writes all 8192 groups, so nothing stale
    // survives into a comparison.
    Bytes plain(65536), fast(65536);
    for (int level = 0; level <= 256; ++level) {
      for (const auto& [name, call] : SpanCalls(level)) {
        // The mask result depends on the weights, which stay all zero in this loop; the weight
        // loop below covers it instead.
        if (std::string(name) == "mask") continue;
        call(blend::kScalarKernels, a.data(), b.data(), w.data(), groups, plain.data());
        call(*wide, a.data(), b.data(), w.data(), groups, fast.data());
        ASSERT_EQ(fast, plain) << name << " level " << level;
      }
    }
    // Each weight from 0 to 255 is applied to every pair of input bytes.
    for (int weight = 0; weight <= 255; ++weight) {
      // A zero weight keeps one non-zero byte per group, so the formula applies.
      std::fill(w.begin(), w.end(), weight);
      if (weight == 0) for (size_t i = 7; i < w.size(); i += 8) w[i] = 1;
      blend::kScalarKernels.mask(a.data(), b.data(), groups, w.data(), plain.data());
      wide->mask(a.data(), b.data(), groups, w.data(), fast.data());
      ASSERT_EQ(fast, plain) << "weight " << weight;
    }
  }
}

// --- The arithmetic, through the public functions ---

// One group of eight equal bytes through a kernel, read back.
uint8_t OneGroup(const std::function<void(const uint8_t*, const uint8_t*, uint8_t*)>& kernel, uint8_t a,
                 uint8_t b) {
  std::array<uint8_t, 8> va, vb, out;
  // Starting `out` at 0x5A lets a byte the kernel skipped usually show up, either in the all-equal
  // check or in the expected value.
  va.fill(a), vb.fill(b), out.fill(0x5A);
  kernel(va.data(), vb.data(), out.data());
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [&](uint8_t v) { return v == out[0]; }));
  return out[0];
}

TEST(BlendArithmetic, UniformBlendWeighsTheSecondInputByTheLevel) {
  struct Case {
    // The expected byte is floor((a * (256 - level) + b * level) / 256) with the level clamped to
    // 0..256. For example, 7, 9 at 255 gives (7 + 2295) / 256 = 8, and -3 and 999 act as 0 and
    // 256.
    int a, b, level, expected;
  } cases[] = {
      {0, 255, 128, 127},  {255, 0, 128, 127}, {10, 20, 64, 12},  {200, 100, 0, 200}, {200, 100, 256, 100},
      {7, 9, 255, 8},      {1, 0, -3, 1},      {1, 0, 999, 0},    {255, 255, 1, 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.a << " " << c.b << " level " << c.level);
    auto uniform_level = [&](auto a, auto b, auto dst) { BlendUniformLevel(a, b, 1, c.level, dst); };
    EXPECT_EQ(OneGroup(uniform_level, c.a, c.b), c.expected);
    // `BlendUniformLevel` takes its level as an argument and also stores it clamped, so the
    // read-back equals the clamped case level.
    EXPECT_EQ(BlendLevel(), std::clamp(c.level, 0, 256));
    SetBlendLevel(c.level);
    EXPECT_EQ(OneGroup([](auto a, auto b, auto dst) { BlendUniform(a, b, 1, dst); }, c.a, c.b), c.expected);
    EXPECT_EQ(OneGroup([](auto a, auto b, auto dst) { reference::BlendUniform(a, b, 1, dst); }, c.a, c.b),
              c.expected);
  }
}

TEST(BlendArithmetic, ScaledAddAndDarkenUseFloorOfTheScaledByte) {
  struct Case {
    // `added` is min(255, b + floor(a * level / 256)) and `darkened` is floor(a * level / 256).
    // For example, 3 at 255 gives 765 / 256 = 2, and 200, 200 at 128 gives 100 + 200, held at 255.
    int a, b, level, added, darkened;
  } cases[] = {
      {200, 100, 128, 200, 100}, {200, 200, 128, 255, 100}, {255, 0, 256, 255, 255},
      {100, 7, 0, 7, 0},         {3, 0, 255, 2, 2},         {1, 0, 128, 0, 0},
      {255, 1, 255, 255, 254},   {255, 0, 300, 255, 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.a << " " << c.b << " level " << c.level);
    SetBlendLevel(c.level);
    EXPECT_EQ(OneGroup([](auto a, auto b, auto dst) { AddScaled(a, b, 1, dst); }, c.a, c.b), c.added);
    // Eight pixels make 24 bytes, three whole groups, so byte 0 is surely drawn.
    Bitmap src = Filled(8, 1, c.a), dst(8, 1);
    Darken(src, dst, c.level);
    EXPECT_EQ(dst.Row(0)[0], c.darkened);
  }
}

TEST(BlendArithmetic, StoredLevelIsClampedAndSharedByPixelBlends) {
  SetBlendLevel(-7);
  EXPECT_EQ(BlendLevel(), 0);
  SetBlendLevel(300);
  EXPECT_EQ(BlendLevel(), 256);

  // 13 pixels are 39 bytes: four whole groups, the last seven bytes untouched.
  Bytes a(39, 0), b(39, 255), dst(39, 9);
  BlendPixels(a.data(), b.data(), 13, 128, dst.data());
  EXPECT_EQ(BlendLevel(), 128);
  // (0 * 128 + 255 * 128) / 256 = 127.5, floored to 127.
  EXPECT_EQ(Bytes(dst.begin(), dst.begin() + 32), Bytes(32, 127));
  EXPECT_EQ(Bytes(dst.begin() + 32, dst.end()), Bytes(7, 9));
}

TEST(BlendMask, WeightsOfOneGroupDecideTogether) {
  struct Case {
    // The mask formula is floor((a * (255 - w) + b * w) / 256), skipped for a group whose eight
    // weights are all zero. For example, 100 and 200 at weight 128 give (12700 + 25600) / 256 =
    // 149.
    const char* what;
    uint8_t a, b;
    std::array<uint8_t, 8> w;
    std::array<uint8_t, 8> expected;
  } cases[] = {
      {"all 255: one below the picture", 50, 200, {255, 255, 255, 255, 255, 255, 255, 255},
       {199, 199, 199, 199, 199, 199, 199, 199}},
      {"all zero: the base untouched", 201, 7, {}, {201, 201, 201, 201, 201, 201, 201, 201}},
      {"a zero among others: one below the base", 100, 200, {0, 128, 0, 0, 0, 0, 0, 255},
       {99, 149, 99, 99, 99, 99, 99, 199}},
      {"zero base stays zero", 0, 200, {0, 0, 0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 0}},
      {"255 over 255", 255, 255, {255, 255, 255, 255, 255, 255, 255, 255}, {254, 254, 254, 254, 254, 254, 254, 254}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Two groups, the second all zero, with the base as output (in place).
    Bytes a(16, c.a), b(16, c.b), w(16, 0);
    std::copy(c.w.begin(), c.w.end(), w.begin());
    Bytes fast = a, plain = a;
    BlendMask(fast.data(), b.data(), 2, w.data(), fast.data());
    reference::BlendMask(plain.data(), b.data(), 2, w.data(), plain.data());
    EXPECT_EQ(Bytes(fast.begin(), fast.begin() + 8), Bytes(c.expected.begin(), c.expected.end()));
    EXPECT_EQ(Bytes(fast.begin() + 8, fast.end()), Bytes(8, c.a));
    EXPECT_EQ(fast, plain);
  }
}

TEST(BlendMask, ByPixelCountTheTailIsBlendedWithoutTheZeroShortcut) {
  // Zero weights throughout: whole groups keep the base, the bytes after the
  // last whole group take one off (100 * 255 / 256 = 99).
  struct Case {
    int pixels;
    int grouped;  // bytes in whole groups
  } cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 8}, {8, 24}, {13, 32}, {16, 48}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pixels);
    const int bytes = 3 * c.pixels;
    const Bytes b(64, 200), w(64, 0);
    Bytes fast(64, 100), plain(64, 100);
    BlendMaskPixels(fast.data(), b.data(), c.pixels, w.data(), fast.data());
    reference::BlendMaskPixels(plain.data(), b.data(), c.pixels, w.data(), plain.data());
    // Bytes past `3 * pixels` keep the starting 100, so nothing is written beyond the count.
    for (int i = 0; i < 64; ++i) EXPECT_EQ(fast[i], i >= c.grouped && i < bytes ? 99 : 100) << i;
    EXPECT_EQ(fast, plain);
  }
  // Random bytes, not in place, against the formula byte by byte.
  std::mt19937 rng(3);
  for (int pixels = 0; pixels <= 40; ++pixels) {
    SCOPED_TRACE(pixels);
    const size_t size = 3 * pixels + 16;
    const Bytes a = RandomBytes(rng, size), b = RandomBytes(rng, size), w = RandomWeights(rng, size);
    const Bytes before = RandomBytes(rng, size);
    Bytes fast = before, plain = before, expected = before;
    BlendMaskPixels(a.data(), b.data(), pixels, w.data(), fast.data());
    reference::BlendMaskPixels(a.data(), b.data(), pixels, w.data(), plain.data());
    const int grouped = 3 * pixels / 8 * 8;
    for (int i = 0; i < 3 * pixels; ++i) {
      const int group = i / 8 * 8;
      // Only a byte inside a whole group whose weights are all zero keeps the base. Because the
      // output is a separate buffer, keeping means copying `a`.
      const bool keep = i < grouped && std::all_of(&w[group], &w[group] + 8, [](uint8_t v) { return v == 0; });
      expected[i] = keep ? a[i] : static_cast<uint8_t>((a[i] * (255 - w[i]) + b[i] * w[i]) / 256);
    }
    EXPECT_EQ(fast, expected);
    EXPECT_EQ(plain, expected);
  }
}

// --- Whole frames ---

TEST(BlendFrames, EndLevelsGiveEitherFrameExactly) {
  std::mt19937 rng(2);
  const Bitmap first = RandomBitmap(rng, 800, 600), second = RandomBitmap(rng, 800, 600);
  Bitmap dst(800, 600);
  for (int level : {0, -40}) {
    // Level 0 yields the frame passed second; negative levels clamp to 0, and levels above 256
    // clamp to 256, which yields the frame passed first.
    BlendFrames(second, first, level, dst);
    EXPECT_EQ(AllBytes(dst), AllBytes(first)) << level;
  }
  for (int level : {256, 1000}) {
    BlendFrames(second, first, level, dst);
    EXPECT_EQ(AllBytes(dst), AllBytes(second)) << level;
  }
  // Halfway, black and white meet below the middle whichever is new.
  BlendFrames(Filled(800, 600, 255), Filled(800, 600, 0), 128, dst);
  EXPECT_EQ(AllBytes(dst), AllBytes(Filled(800, 600, 127)));
  BlendFrames(Filled(800, 600, 0), Filled(800, 600, 255), 128, dst);
  EXPECT_EQ(AllBytes(dst), AllBytes(Filled(800, 600, 127)));
  // In place over the old frame, as a transition does.
  Bitmap frame = first, reference_frame = first;
  // The destination is the same bitmap as the old frame, so each byte is read before it is
  // overwritten.
  BlendFrames(second, frame, 77, frame);
  reference::BlendFrames(second, reference_frame, 77, reference_frame);
  EXPECT_EQ(AllBytes(frame), AllBytes(reference_frame));
}

TEST(BlendFrames, AddFramesSaturates) {
  Bitmap dst(800, 600);
  // 200 + 100 saturates at 255, while 100 + 54 is the plain sum 154.
  AddFrames(Filled(800, 600, 200), Filled(800, 600, 100), dst);
  EXPECT_EQ(AllBytes(dst), AllBytes(Filled(800, 600, 255)));
  AddFrames(Filled(800, 600, 100), Filled(800, 600, 54), dst);
  EXPECT_EQ(AllBytes(dst), AllBytes(Filled(800, 600, 154)));
}

// The frame functions by name, each producing a byte other than 77 from
// inputs of 100 and 200.
std::vector<std::pair<const char*, std::function<void(const Bitmap&, const Bitmap&, Bitmap&)>>> FrameCalls() {
  // With inputs 100 and 200, `BlendFrames` at 128 gives 150, `Darken` at 128 gives 50 and
  // `AddFrames` gives 255.
  return {
      {"BlendFrames", [](auto& a, auto& b, auto& dst) { BlendFrames(a, b, 128, dst); }},
      {"Darken", [](auto& a, auto&, auto& dst) { Darken(a, dst, 128); }},
      {"AddFrames", [](auto& a, auto& b, auto& dst) { AddFrames(a, b, dst); }},
  };
}

TEST(BlendFrames, RowsStopAtTheLastWholeGroup) {
  // 13 pixels are 39 bytes a row: 32 are drawn, 7 and the padding are not.
  for (const auto& [name, call] : FrameCalls()) {
    SCOPED_TRACE(name);
    // The fill covers the row padding, so the check up to `Stride()` also shows that nothing past
    // the pixels was written.
    Bitmap dst = Filled(13, 3, 77);
    call(Filled(13, 3, 100), Filled(13, 3, 200), dst);
    for (int y = 0; y < 3; ++y) {
      const uint8_t* row = dst.Row(y);
      EXPECT_TRUE(std::none_of(row, row + 32, [](uint8_t v) { return v == 77; })) << y;
      EXPECT_TRUE(std::all_of(row + 32, row + dst.Stride(), [](uint8_t v) { return v == 77; })) << y;
    }
  }
}

TEST(BlendFrames, BitmapsOfDifferentSizesAreRefused) {
  for (const auto& [name, call] : FrameCalls()) {
    for (int odd_one = 0; odd_one < 3; ++odd_one) {
      SCOPED_TRACE(::testing::Message() << name << " odd one " << odd_one);
      // `Darken` never reads `b`, so a second input of another size is not a reason for it to
      // refuse.
      if (std::string(name) == "Darken" && odd_one == 1) continue;  // takes no second input
      Bitmap a = Filled(16, 4, 100), b = Filled(16, 4, 200), dst = Filled(16, 4, 77);
      (odd_one == 0 ? a : odd_one == 1 ? b : dst) = Filled(16, 5, 77);
      const Bytes before = AllBytes(dst);
      CapturedDiagnostics diagnostics;
      call(a, b, dst);
      EXPECT_EQ(AllBytes(dst), before);
      // Each refusal logs exactly one message and writes nothing.
      EXPECT_EQ(diagnostics.messages.size(), 1u);
    }
  }
}

// --- Masked pictures ---

// What drawing `picture` with `mask` at (x, y) leaves in dst, worked out for
// each destination byte from the picture byte that lands on it: the visible
// part of a row is blended in groups from its first visible byte, the pixels
// after the last whole eight one byte at a time.
Bitmap ExpectedMaskedDraw(const Bitmap& before, const Bitmap& picture, const Bitmap& mask, int x, int y) {
  Bitmap out = before;
  const int left = std::max(x, 0), right = std::min(x + picture.Width(), before.Width());
  const int top = std::max(y, 0), bottom = std::min(y + picture.Height(), before.Height());
  if (left >= right || top >= bottom) return out;
  // Grouping here counts whole eights of visible pixels, which is 24 bytes each. For example, 13
  // visible pixels give 24 grouped bytes and 15 bytes blended one at a time, unlike
  // `BlendMaskPixels`, which groups by bytes.
  const int grouped = (right - left) / 8 * 24;
  for (int py = top; py < bottom; ++py) {
    // Columns clipped on the left move the start into the picture and the mask alike, since the
    // two have the same layout.
    const int first = (left - x) * 3;  // first visible byte of the picture row
    const uint8_t* in = picture.Row(py - y) + first;
    const uint8_t* w = mask.Row(py - y) + first;
    uint8_t* row = out.Row(py) + left * 3;
    for (int i = 0; i < (right - left) * 3; ++i) {
      const int group = i / 8 * 8;
      // Only a group of eight bytes with all-zero weights is skipped; elsewhere, even a zero
      // weight applies the formula and takes the base down by one when it is 1 or more.
      if (i < grouped && std::all_of(w + group, w + group + 8, [](uint8_t v) { return v == 0; })) continue;
      row[i] = static_cast<uint8_t>((row[i] * (255 - w[i]) + in[i] * w[i]) / 256);
    }
  }
  return out;
}

TEST(DrawMasked, ClipsAtEveryEdgeAndNeverWritesOutside) {
  std::mt19937 rng(3);
  // 41 pixels wide: the rows carry a byte of padding that must stay.
  const Bitmap before = RandomBitmap(rng, 41, 23);
  // The 13 x 7 picture fits inside 41 x 23, while the 50 x 30 one is larger both ways, so it clips
  // on both sides of an axis at once.
  for (auto [width, height] : {std::pair{13, 7}, std::pair{50, 30}}) {
    const Bitmap picture = RandomBitmap(rng, width, height);
    Bitmap mask(width, height);
    const Bytes weights = RandomWeights(rng, static_cast<size_t>(mask.Stride()) * height);
    std::copy(weights.begin(), weights.end(), mask.Data());
    // From one column past fully off the left edge to one past fully off the right edge, so every
    // partial overlap and both just-outside positions are tried.
    for (int x = -width - 1; x <= 42; ++x) {
      for (int y = -height - 1; y <= 24; ++y) {
        SCOPED_TRACE(::testing::Message() << width << "x" << height << " at " << x << "," << y);
        const Bytes expected = AllBytes(ExpectedMaskedDraw(before, picture, mask, x, y));
        Bitmap fast = before, plain = before;
        DrawMasked(fast, picture, x, y, mask);
        reference::DrawMasked(plain, picture, x, y, mask);
        ASSERT_EQ(AllBytes(fast), expected);
        ASSERT_EQ(AllBytes(plain), expected);
      }
    }
  }
}

TEST(DrawMasked, FarAwayPositionsDrawNothing) {
  const Bitmap image = Filled(16, 8, 200);
  // Coordinates at the ends of the int range, where adding the picture size would leave the range,
  // plus positions exactly one picture width or height off the top-left.
  for (auto [x, y] : {std::pair{INT_MIN, 0}, std::pair{0, INT_MIN}, std::pair{INT_MAX, 0}, std::pair{0, INT_MAX},
                      std::pair{INT_MIN, INT_MAX}, std::pair{-16, 0}, std::pair{0, -8}}) {
    SCOPED_TRACE(::testing::Message() << x << "," << y);
    Bitmap dst = Filled(20, 10, 10);
    // The picture is passed as its own mask, and `DrawSideMasked` treats it as two 8-pixel halves;
    // neither call may touch the 20 x 10 target.
    DrawMasked(dst, image, x, y, image);
    DrawSideMasked(dst, x, image, y);
    EXPECT_EQ(AllBytes(dst), AllBytes(Filled(20, 10, 10)));
  }
}

TEST(DrawMasked, PicturePartlyOffTheStageShowsTheRightColumns) {
  // Column c of the picture is 1 + c / 2 in every byte; with full weights over
  // black it shows as c / 2.
  Bitmap picture(300, 10), mask = Filled(300, 10, 255);
  for (int y = 0; y < 10; ++y) {
    // Weight 255 over black gives floor(v * 255 / 256) = v - 1 for v from 1 to 128, so column c
    // shows as c / 2.
    for (int c = 0; c < 300; ++c) std::fill_n(picture.Row(y) + 3 * c, 3, 1 + c / 2);
  }
  // At -100, stage columns 0 to 199 show picture columns 100 to 299; at 700, stage columns 700 to
  // 799 show picture columns 0 to 99. Rows 5 and 14 are the picture's first and last rows.
  for (auto [x, first_shown, last_shown, first_column] : {std::array{-100, 0, 199, 100}, std::array{700, 700, 799, 0}}) {
    SCOPED_TRACE(x);
    Bitmap stage(800, 600);
    DrawMasked(stage, picture, x, 5, mask);
    for (int sx = 0; sx < 800; ++sx) {
      const bool shown = sx >= first_shown && sx <= last_shown;
      const int expected = shown ? (first_column + sx - first_shown) / 2 : 0;
      ASSERT_EQ(stage.Row(5)[3 * sx], expected) << sx;
      ASSERT_EQ(stage.Row(14)[3 * sx + 2], expected) << sx;
    }
  }
}

TEST(DrawMasked, PixelsAfterTheLastEightAreBlendedOneByOne) {
  // 13 pixels: one group of eight, whose zero weights keep the base, and five
  // pixels blended byte by byte, where a zero weight takes one off.
  Bitmap dst = Filled(20, 2, 100);
  DrawMasked(dst, Filled(13, 1, 200), 2, 1, Filled(13, 1, 0));
  for (int px = 0; px < 20; ++px) {
    // The picture covers columns 2 to 14; columns 2 to 9 form the whole group that keeps 100, and
    // columns 10 to 14 become floor(100 * 255 / 256) = 99. Row 0 lies above the picture.
    const int expected = px >= 10 && px < 15 ? 99 : 100;
    EXPECT_EQ(dst.Row(1)[3 * px + 1], expected) << px;
    EXPECT_EQ(dst.Row(0)[3 * px + 1], 100) << px;
  }
}

TEST(DrawMasked, MaskSmallerThanThePictureIsRefused) {
  Bitmap dst = Filled(20, 20, 5);
  CapturedDiagnostics diagnostics;
  // The mask is one row shorter than the picture, so the draw is refused with one message and no
  // bytes written.
  DrawMasked(dst, Filled(10, 10, 200), 0, 0, Filled(10, 9, 255));
  EXPECT_EQ(AllBytes(dst), AllBytes(Filled(20, 20, 5)));
  EXPECT_EQ(diagnostics.messages.size(), 1u);
}

TEST(DrawSideMasked, DrawsLikeDrawMaskedWithTheHalvesSplit) {
  std::mt19937 rng(4);
  // 27 pixels wide: halves of 13, the last column belongs to neither.
  Bitmap image = RandomBitmap(rng, 27, 9);
  Bitmap picture(13, 9), mask(13, 9);
  for (int y = 0; y < 9; ++y) {
    Bytes weights = RandomWeights(rng, 39);
    // Each image row holds the picture in bytes 0 to 38 and random weights in bytes 39 to 77; the
    // same bytes are copied into the separate picture and mask bitmaps.
    std::copy(weights.begin(), weights.end(), image.Row(y) + 39);
    std::copy_n(image.Row(y), 39, picture.Row(y));
    std::copy_n(image.Row(y) + 39, 39, mask.Row(y));
  }
  const Bitmap before = RandomBitmap(rng, 30, 16);
  // The positions include placements exactly touching each edge of the 30 x 16 target (x of -13
  // and 30, y of -9 and 16) and some just past them.
  for (int x : {-14, -13, -5, 0, 3, 17, 20, 29, 30}) {
    for (int y : {-10, -9, -2, 0, 4, 7, 15, 16}) {
      SCOPED_TRACE(::testing::Message() << x << "," << y);
      Bitmap side = before, split = before, plain = before;
      DrawSideMasked(side, x, image, y);
      reference::DrawSideMasked(plain, x, image, y);
      DrawMasked(split, picture, x, y, mask);
      ASSERT_EQ(AllBytes(side), AllBytes(split));
      ASSERT_EQ(AllBytes(plain), AllBytes(split));
    }
  }
}

TEST(DrawStackedMasked, DrawsWholeGroupsOfTheUpperHalfWhereItFits) {
  // 13 x 8: a 13 x 4 picture of 200s over full weights. Each row draws 32 of
  // its 39 bytes; the bytes of the partial last group are left.
  Bitmap image(13, 8);
  // The top four rows are the picture and the bottom four the mask, so the drawn picture is 13 x
  // 4.
  for (int y = 0; y < 8; ++y) std::fill_n(image.Row(y), 39, y < 4 ? 200 : 255);
  Bitmap dst = Filled(20, 10, 10);
  ASSERT_TRUE(DrawStackedMasked(dst, 7, image, 6));  // touches the bottom right corner
  for (int y = 0; y < 10; ++y) {
    for (int i = 0; i < 60; ++i) {
      // The picture lands at column 7 (byte 21) in rows 6 to 9. Byte grouping leaves 32 of the 39
      // bytes drawn, each 200 * 255 / 256 = 199.
      const bool drawn = y >= 6 && i >= 21 && i < 21 + 32;
      ASSERT_EQ(dst.Row(y)[i], drawn ? 199 : 10) << y << "," << i;
    }
  }
}

TEST(DrawStackedMasked, RefusesWhatWouldNotFitOrStartsOffTheBitmap) {
  Bitmap image = Filled(13, 8, 200);
  // (8, 0) would need 21 columns of 20 and (0, 7) would need 11 rows of 10; the rest start before
  // the bitmap or at the ends of the int range.
  for (auto [x, y] : {std::pair{8, 0}, std::pair{0, 7}, std::pair{-1, 0}, std::pair{0, -1}, std::pair{-100, -100},
                      std::pair{INT_MAX, 0}, std::pair{0, INT_MAX}, std::pair{INT_MIN, 0}}) {
    SCOPED_TRACE(::testing::Message() << x << "," << y);
    Bitmap dst = Filled(20, 10, 10), plain = dst;
    CapturedDiagnostics diagnostics;
    EXPECT_FALSE(DrawStackedMasked(dst, x, image, y));
    EXPECT_FALSE(reference::DrawStackedMasked(plain, x, image, y));
    EXPECT_EQ(AllBytes(dst), AllBytes(Filled(20, 10, 10)));
    EXPECT_EQ(AllBytes(plain), AllBytes(Filled(20, 10, 10)));
    // One message from each of the two calls, the wide version and the reference one.
    EXPECT_EQ(diagnostics.messages, (std::vector<std::string>{"ILLEGAL BMP", "ILLEGAL BMP"}));
  }
}

}  // namespace
}  // namespace kv
