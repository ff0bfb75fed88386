/*
 * Builds DoubleFrame from a pair of row kernels. Every source row is first doubled into its even
 * output row, then each odd row is made from its even neighbours, and then the last two rows are
 * overwritten with copies. x86 builds choose the SSE2 kernels at compile time; reference always
 * uses the scalar ones.
 */
#include "graphics/doubling.h"

#include <cstring>

namespace kv {

namespace doubling {
namespace {

// Width 2 turns [p, q] into [p, Mean(p, q), q, q]; width 1 gives [p, p]. The SSE2 kernel passes
// its last 1 to 4 pixels here.
void DoubleRowScalar(const uint32_t* src, int width, uint32_t* dst) {
  if (width <= 0) return;
  for (int c = 0; c + 1 < width; ++c) {
    dst[2 * c] = src[c];
    dst[2 * c + 1] = Mean(src[c], src[c + 1]);
  }
  dst[2 * width - 2] = dst[2 * width - 1] = src[width - 1];
}

void MeanRowsScalar(const uint32_t* a, const uint32_t* b, int pixels, uint32_t* dst) {
  for (int i = 0; i < pixels; ++i) dst[i] = Mean(a[i], b[i]);
}

}  // namespace

const Kernels kScalar = {DoubleRowScalar, MeanRowsScalar};

}  // namespace doubling

namespace {

void DoubleWith(const doubling::Kernels& k, const uint32_t* src, int width, int height, uint32_t* dst) {
  if (width <= 0 || height <= 0) return;
  const size_t out = 2 * static_cast<size_t>(width);
  auto row = [&](int r) { return dst + static_cast<size_t>(r) * out; };
  for (int r = 0; r < height; ++r) k.doubleRow(src + static_cast<size_t>(r) * width, width, row(2 * r));
  // Must run after the loop above, because row 2r + 2 has to hold its doubled source row already.
  for (int r = 0; r + 1 < height; ++r) k.meanRows(row(2 * r), row(2 * r + 2), static_cast<int>(out), row(2 * r + 1));
  if (height == 1) {
    std::memcpy(row(1), row(0), out * sizeof(uint32_t));
    return;
  }
  // Replaces the doubled last source row, and its odd neighbour, only after that odd row has been
  // averaged from it. With height 2, rows 2 and 3 become copies of rows 0 and 1.
  const int last = 2 * height - 2;
  std::memcpy(row(last), row(last - 2), out * sizeof(uint32_t));
  std::memcpy(row(last + 1), row(last - 1), out * sizeof(uint32_t));
}

}  // namespace

void DoubleFrame(const uint32_t* src, int width, int height, uint32_t* dst) {
#if defined(__x86_64__) || defined(__i386__)
  DoubleWith(doubling::kSse2, src, width, height, dst);
#else
  DoubleWith(doubling::kScalar, src, width, height, dst);
#endif
}

namespace reference {
void DoubleFrame(const uint32_t* src, int width, int height, uint32_t* dst) {
  DoubleWith(doubling::kScalar, src, width, height, dst);
}
}  // namespace reference

}  // namespace kv
