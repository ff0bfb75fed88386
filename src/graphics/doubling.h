#pragma once
// The double-size animation player's doubling filter, over 32-bit pixels
// (blue, green, red and an unused fourth byte), every byte on its own:
//
// - Source row r becomes output row 2r: output pixel 2c is source pixel c,
//   output pixel 2c + 1 is the byte-wise mean floor(a / 2) + floor(b / 2) of
//   source pixels c and c + 1. The last source pixel has no right neighbour:
//   its pair is the pixel twice.
// - Every odd output row 2r + 1 is the byte-wise mean of output rows 2r and
//   2r + 2 (the mean halves both before adding, so it never carries between
//   bytes and is not the rounded average).
// - The last two output rows repeat the two rows before them. A picture of
//   one row has no such rows: its second output row repeats the first.
//
// On x86 the filter runs with SSE2; `reference` is the plain version it is
// tested and measured against, bit for bit the same.

#include <cstdint>

namespace kv {

// `dst` holds 2 width x 2 height pixels, rows 2 width apart.
void DoubleFrame(const uint32_t* src, int width, int height, uint32_t* dst);

namespace reference {
void DoubleFrame(const uint32_t* src, int width, int height, uint32_t* dst);
}  // namespace reference

namespace doubling {
// The two steps, for the kernels of each instruction set.
struct Kernels {
  // One source row of `width` pixels into an output row of 2 width.
  void (*doubleRow)(const uint32_t* src, int width, uint32_t* dst);
  // dst = byte-wise floor(a / 2) + floor(b / 2) over `pixels` pixels.
  void (*meanRows)(const uint32_t* a, const uint32_t* b, int pixels, uint32_t* dst);
};
extern const Kernels kScalar;
#if defined(__x86_64__) || defined(__i386__)
extern const Kernels kSse2;
#endif
// Mean of two pixels, byte by byte.
inline uint32_t Mean(uint32_t a, uint32_t b) { return ((a >> 1) & 0x7F7F7F7Fu) + ((b >> 1) & 0x7F7F7F7Fu); }
}  // namespace doubling

}  // namespace kv
