#pragma once
// The span kernels behind graphics/blend.h, one set per instruction set. Every
// set computes the same bytes; blend.cpp picks the widest the processor has.
// Counts are 8-byte groups (never negative here), levels are already clamped
// to 0..256, and dst may equal the first input.

#include <cstdint>

namespace kv::blend {

struct SpanKernels {
  // floor((b * level + a * (256 - level)) / 256)
  void (*uniform)(const uint8_t* a, const uint8_t* b, int groups, int level, uint8_t* dst);
  // floor((a * (255 - w) + b * w) / 256); groups of all-zero weights copy a.
  void (*mask)(const uint8_t* a, const uint8_t* b, int groups, const uint8_t* w, uint8_t* dst);
  // floor(a * level / 256)
  void (*scale)(const uint8_t* a, int groups, int level, uint8_t* dst);
  // min(255, floor(a * level / 256) + b)
  void (*add_scaled)(const uint8_t* a, const uint8_t* b, int groups, int level, uint8_t* dst);
};

// One byte of a masked blend, as used for the bytes after the last whole group.
inline uint8_t MaskByte(uint8_t a, uint8_t b, uint8_t w) {
  return static_cast<uint8_t>((a * (255 - w) + b * w) >> 8);
}

extern const SpanKernels kScalarKernels;
#if defined(__x86_64__) || defined(__i386__)
extern const SpanKernels kSse2Kernels;
extern const SpanKernels kAvx2Kernels;
#endif

}  // namespace kv::blend
