// The plain kernels: the blend formulas one byte at a time. They are what the
// wide kernels are checked against, and the only ones off x86.

#include <algorithm>

#include "graphics/blend_kernels.h"

namespace kv::blend {
namespace {

void Uniform(const uint8_t* a, const uint8_t* b, int groups, int level, uint8_t* dst) {
  const int bytes = groups * 8;
  for (int i = 0; i < bytes; ++i) dst[i] = static_cast<uint8_t>((b[i] * level + a[i] * (256 - level)) >> 8);
}

void Mask(const uint8_t* a, const uint8_t* b, int groups, const uint8_t* w, uint8_t* dst) {
  for (int g = 0; g < groups; ++g, a += 8, b += 8, w += 8, dst += 8) {
    const bool all_zero = std::all_of(w, w + 8, [](uint8_t weight) { return weight == 0; });
    for (int i = 0; i < 8; ++i) dst[i] = all_zero ? a[i] : MaskByte(a[i], b[i], w[i]);
  }
}

void Scale(const uint8_t* a, int groups, int level, uint8_t* dst) {
  const int bytes = groups * 8;
  for (int i = 0; i < bytes; ++i) dst[i] = static_cast<uint8_t>((a[i] * level) >> 8);
}

void AddScaled(const uint8_t* a, const uint8_t* b, int groups, int level, uint8_t* dst) {
  const int bytes = groups * 8;
  for (int i = 0; i < bytes; ++i) dst[i] = static_cast<uint8_t>(std::min(255, ((a[i] * level) >> 8) + b[i]));
}

}  // namespace

const SpanKernels kScalarKernels = {Uniform, Mask, Scale, AddScaled};

}  // namespace kv::blend
