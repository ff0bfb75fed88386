// The x86 kernels: SSE2, which every x86-64 processor has, and AVX2. Both do
// the arithmetic on 16-bit lanes, where every intermediate sum of the blend
// formulas fits (the largest is 255 * 256 = 65280), so they match the plain
// kernels bit for bit. Whatever is left after the last whole vector goes to
// the next narrower kernel.
//
// The AVX2 functions carry a target attribute instead of the whole file being
// built for AVX2, so nothing here runs on a processor without it unless the
// dispatch in blend.cpp chose it.

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include "graphics/blend_kernels.h"

namespace kv::blend {
namespace {

namespace sse2 {

inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// a + floor((b - a) * L / 256), which is floor((b * L + a * (256 - L)) / 256):
// (b - a) * 128 and 2L both fit a signed lane, and the high half of their
// product is exactly floor((b - a) * L / 256).
inline __m128i UniformLanes(__m128i a, __m128i b, __m128i twice_level) {
  return _mm_add_epi16(a, _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(b, a), 7), twice_level));
}

// floor((a * (255 - w) + b * w) / 256); the sum is at most 65025.
inline __m128i MaskLanes(__m128i a, __m128i b, __m128i w) {
  const __m128i inverse = _mm_sub_epi16(_mm_set1_epi16(255), w);
  return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, inverse), _mm_mullo_epi16(b, w)), 8);
}

// All ones over each 8-byte group whose weights are all zero.
inline __m128i ZeroGroups(__m128i w) {
  const __m128i zero_dwords = _mm_cmpeq_epi32(w, _mm_setzero_si128());
  return _mm_and_si128(zero_dwords, _mm_shuffle_epi32(zero_dwords, _MM_SHUFFLE(2, 3, 0, 1)));
}

// floor(a * L / 256) for all 16 bytes: with a in the high byte of each lane,
// the high half of a * 256 * L is exactly that.
inline __m128i ScaleBytes(__m128i a, __m128i level) {
  const __m128i zero = _mm_setzero_si128();
  return _mm_packus_epi16(_mm_mulhi_epu16(_mm_unpacklo_epi8(zero, a), level),
                          _mm_mulhi_epu16(_mm_unpackhi_epi8(zero, a), level));
}

void Uniform(const uint8_t* a, const uint8_t* b, int groups, int level, uint8_t* dst) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i twice_level = _mm_set1_epi16(static_cast<short>(2 * level));
  int g = 0;
  for (; g + 2 <= groups; g += 2, a += 16, b += 16, dst += 16) {
    const __m128i va = Load(a), vb = Load(b);
    const __m128i lo = UniformLanes(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero), twice_level);
    const __m128i hi = UniformLanes(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero), twice_level);
    Store(dst, _mm_packus_epi16(lo, hi));
  }
  kScalarKernels.uniform(a, b, groups - g, level, dst);
}

void Mask(const uint8_t* a, const uint8_t* b, int groups, const uint8_t* w, uint8_t* dst) {
  const __m128i zero = _mm_setzero_si128();
  int g = 0;
  for (; g + 2 <= groups; g += 2, a += 16, b += 16, w += 16, dst += 16) {
    const __m128i va = Load(a), vb = Load(b), vw = Load(w);
    const __m128i lo = MaskLanes(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero), _mm_unpacklo_epi8(vw, zero));
    const __m128i hi = MaskLanes(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero), _mm_unpackhi_epi8(vw, zero));
    const __m128i keep = ZeroGroups(vw);
    Store(dst, _mm_or_si128(_mm_and_si128(keep, va), _mm_andnot_si128(keep, _mm_packus_epi16(lo, hi))));
  }
  kScalarKernels.mask(a, b, groups - g, w, dst);
}

void Scale(const uint8_t* a, int groups, int level, uint8_t* dst) {
  const __m128i vlevel = _mm_set1_epi16(static_cast<short>(level));
  int g = 0;
  for (; g + 2 <= groups; g += 2, a += 16, dst += 16) Store(dst, ScaleBytes(Load(a), vlevel));
  kScalarKernels.scale(a, groups - g, level, dst);
}

void AddScaled(const uint8_t* a, const uint8_t* b, int groups, int level, uint8_t* dst) {
  const __m128i vlevel = _mm_set1_epi16(static_cast<short>(level));
  int g = 0;
  for (; g + 2 <= groups; g += 2, a += 16, b += 16, dst += 16) {
    Store(dst, _mm_adds_epu8(ScaleBytes(Load(a), vlevel), Load(b)));
  }
  kScalarKernels.add_scaled(a, b, groups - g, level, dst);
}

}  // namespace sse2

#define KV_AVX2 __attribute__((target("avx2")))

namespace avx2 {

// 256-bit unpacks and packs both work within each 128-bit half, so an unpack
// followed by a pack puts every byte back in its place.

KV_AVX2 inline __m256i Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
KV_AVX2 inline void Store(uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// As sse2::UniformLanes.
KV_AVX2 inline __m256i UniformLanes(__m256i a, __m256i b, __m256i twice_level) {
  return _mm256_add_epi16(a, _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_sub_epi16(b, a), 7), twice_level));
}

// floor((a * (255 - w) + b * w) / 256) for 32 bytes, from pairs multiplied and
// added in one step: the weights (255 - w, w) are unsigned bytes, the pixels
// go in as signed bytes a - 128 and b - 128, which takes 128 * 255 off the sum
// and keeps it within a signed lane. Adding that back gives the true sum as an
// unsigned lane (at most 65025).
KV_AVX2 inline __m256i MaskBytes(__m256i a, __m256i b, __m256i w) {
  const __m256i flip = _mm256_set1_epi8(static_cast<char>(0x80));
  const __m256i offset = _mm256_set1_epi16(128 * 255);
  const __m256i inverse = _mm256_xor_si256(w, _mm256_set1_epi8(static_cast<char>(0xFF)));
  const __m256i sa = _mm256_xor_si256(a, flip), sb = _mm256_xor_si256(b, flip);
  const __m256i lo = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(inverse, w), _mm256_unpacklo_epi8(sa, sb));
  const __m256i hi = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(inverse, w), _mm256_unpackhi_epi8(sa, sb));
  return _mm256_packus_epi16(_mm256_srli_epi16(_mm256_add_epi16(lo, offset), 8),
                             _mm256_srli_epi16(_mm256_add_epi16(hi, offset), 8));
}

// As sse2::ScaleBytes.
KV_AVX2 inline __m256i ScaleBytes(__m256i a, __m256i level) {
  const __m256i zero = _mm256_setzero_si256();
  return _mm256_packus_epi16(_mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, a), level),
                             _mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, a), level));
}

KV_AVX2 void Uniform(const uint8_t* a, const uint8_t* b, int groups, int level, uint8_t* dst) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i twice_level = _mm256_set1_epi16(static_cast<short>(2 * level));
  int g = 0;
  for (; g + 4 <= groups; g += 4, a += 32, b += 32, dst += 32) {
    const __m256i va = Load(a), vb = Load(b);
    const __m256i lo = UniformLanes(_mm256_unpacklo_epi8(va, zero), _mm256_unpacklo_epi8(vb, zero), twice_level);
    const __m256i hi = UniformLanes(_mm256_unpackhi_epi8(va, zero), _mm256_unpackhi_epi8(vb, zero), twice_level);
    Store(dst, _mm256_packus_epi16(lo, hi));
  }
  _mm256_zeroupper();
  sse2::Uniform(a, b, groups - g, level, dst);
}

KV_AVX2 void Mask(const uint8_t* a, const uint8_t* b, int groups, const uint8_t* w, uint8_t* dst) {
  int g = 0;
  for (; g + 4 <= groups; g += 4, a += 32, b += 32, w += 32, dst += 32) {
    const __m256i va = Load(a), vw = Load(w);
    const __m256i keep = _mm256_cmpeq_epi64(vw, _mm256_setzero_si256());
    Store(dst, _mm256_blendv_epi8(MaskBytes(va, Load(b), vw), va, keep));
  }
  _mm256_zeroupper();
  sse2::Mask(a, b, groups - g, w, dst);
}

KV_AVX2 void Scale(const uint8_t* a, int groups, int level, uint8_t* dst) {
  const __m256i vlevel = _mm256_set1_epi16(static_cast<short>(level));
  int g = 0;
  for (; g + 4 <= groups; g += 4, a += 32, dst += 32) Store(dst, ScaleBytes(Load(a), vlevel));
  _mm256_zeroupper();
  sse2::Scale(a, groups - g, level, dst);
}

KV_AVX2 void AddScaled(const uint8_t* a, const uint8_t* b, int groups, int level, uint8_t* dst) {
  const __m256i vlevel = _mm256_set1_epi16(static_cast<short>(level));
  int g = 0;
  for (; g + 4 <= groups; g += 4, a += 32, b += 32, dst += 32) {
    Store(dst, _mm256_adds_epu8(ScaleBytes(Load(a), vlevel), Load(b)));
  }
  _mm256_zeroupper();
  sse2::AddScaled(a, b, groups - g, level, dst);
}

}  // namespace avx2

}  // namespace

const SpanKernels kSse2Kernels = {sse2::Uniform, sse2::Mask, sse2::Scale, sse2::AddScaled};
const SpanKernels kAvx2Kernels = {avx2::Uniform, avx2::Mask, avx2::Scale, avx2::AddScaled};

}  // namespace kv::blend

#endif
