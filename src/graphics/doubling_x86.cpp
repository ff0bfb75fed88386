// The doubling filter with SSE2, four source pixels at a time. The byte-wise
// mean halves each byte with a 16-bit shift and drops the bit that crossed
// in from the byte above, so no sum ever carries into its neighbour.

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include "graphics/doubling.h"

namespace kv::doubling {
namespace {

inline __m128i Load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

inline __m128i MeanBytes(__m128i a, __m128i b) {
  const __m128i low7 = _mm_set1_epi8(0x7F);
  return _mm_add_epi8(_mm_and_si128(_mm_srli_epi16(a, 1), low7), _mm_and_si128(_mm_srli_epi16(b, 1), low7));
}

void DoubleRow(const uint32_t* src, int width, uint32_t* dst) {
  int c = 0;
  // Pixels c..c+3 and their right neighbours c+1..c+4 must all exist.
  for (; c + 5 <= width; c += 4) {
    const __m128i a = Load(src + c);
    const __m128i m = MeanBytes(a, Load(src + c + 1));
    Store(dst + 2 * c, _mm_unpacklo_epi32(a, m));
    Store(dst + 2 * c + 4, _mm_unpackhi_epi32(a, m));
  }
  kScalar.doubleRow(src + c, width - c, dst + 2 * c);
}

void MeanRows(const uint32_t* a, const uint32_t* b, int pixels, uint32_t* dst) {
  int i = 0;
  for (; i + 4 <= pixels; i += 4) Store(dst + i, MeanBytes(Load(a + i), Load(b + i)));
  kScalar.meanRows(a + i, b + i, pixels - i, dst + i);
}

}  // namespace

const Kernels kSse2 = {DoubleRow, MeanRows};

}  // namespace kv::doubling

#endif
