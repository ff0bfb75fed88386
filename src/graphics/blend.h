#pragma once
// Blending: the arithmetic behind every transition, standing picture and
// screen filter. The drawing code of the games treats a line of 24-bit pixels
// (blue, green, red bytes) as a plain run of bytes, so every kernel here works
// on bytes, and a mask or weight applies to each byte on its own.
//
// A span is a start address and a count of 8-byte groups; 300 groups cover one
// 800-pixel row. A span kernel touches only its whole groups: bytes past the
// last group stay as they are unless the function says otherwise. Every span
// kernel may write over its first input (dst == a) to blend in place.
//
// The blend level L runs from 0 to 256: the second input gets weight L and the
// first 256 - L, so L = 0 gives the first input and L = 256 the second,
// exactly. Scripts can pass anything; levels outside 0..256 are clamped.
//
// On x86 the kernels use SSE2, or AVX2 where the processor has it (chosen once,
// on first use; set KV_NO_AVX2=1 in the environment to keep to SSE2). Results
// are the same bit for bit on every path; `reference` holds the plain scalar
// versions they are tested and measured against.

#include <cstdint>

#include "base/bitmap.h"

namespace kv {

// The stored blend level, shared by the kernels that take none: set once by a
// transition step and used by many spans.
void SetBlendLevel(int level);
int BlendLevel();

// Uniform blend, per byte floor((b * L + a * (256 - L)) / 256).
// BlendUniform uses the stored level; BlendUniformLevel stores `level` first.
void BlendUniform(const uint8_t* a, const uint8_t* b, int groups, uint8_t* dst);
void BlendUniformLevel(const uint8_t* a, const uint8_t* b, int groups, int level, uint8_t* dst);
// The same by pixel count: floor(3 * pixels / 8) groups, storing `level`.
void BlendPixels(const uint8_t* a, const uint8_t* b, int pixels, int level, uint8_t* dst);

// A transition frame: dst = floor((second * L + first * (256 - L)) / 256) over
// floor(3 * width / 8) groups of every row. Callers pass the new frame as
// `second`. All three bitmaps must be the same size, else nothing is drawn and
// a diagnostic says why. dst may be either input. The stored level is kept.
void BlendFrames(const Bitmap& second, const Bitmap& first, int level, Bitmap& dst);

// Masked blend, per byte floor((a * (255 - w) + b * w) / 256), with one
// shortcut: a group whose eight weights are all zero is copied from `a`
// unchanged. Everywhere else the formula holds as written, so weight 255 gives
// one less than b for b >= 1, and a zero weight in a group that has other
// weights gives one less than a for a >= 1.
void BlendMask(const uint8_t* a, const uint8_t* b, int groups, const uint8_t* w, uint8_t* dst);
// The same by pixel count, leaving no seam at odd widths: floor(3 * pixels / 8)
// groups as BlendMask, then the bytes of the last partial group one by one
// with the same formula but without the zero shortcut.
void BlendMaskPixels(const uint8_t* a, const uint8_t* b, int pixels, const uint8_t* w, uint8_t* dst);

// Draws `picture` at (x, y) blended into dst by the weights of `mask` (which
// must be at least the picture's size; a smaller one is refused with a
// diagnostic). The part outside dst is clipped away. Each row is masked-blended
// in whole groups of eight pixels; the bytes of the last (width mod 8) pixels
// are blended one by one with the same formula but without the zero shortcut.
void DrawMasked(Bitmap& dst, const Bitmap& picture, int x, int y, const Bitmap& mask);

// As DrawMasked, for an image holding the picture in its left half and the
// weights in its right half (floor(width / 2) pixels each).
void DrawSideMasked(Bitmap& dst, int x, const Bitmap& image, int y);

// For an image holding the picture in its upper half and the weights in its
// lower half (floor(height / 2) rows each). It is not clipped: when the
// picture does not fit entirely in dst at (x, y), or x or y is negative,
// nothing is drawn, "ILLEGAL BMP" goes to the diagnostics and the result is
// false. Each row is blended over floor(3 * width / 8) groups only; the bytes
// of a last partial group are not drawn.
bool DrawStackedMasked(Bitmap& dst, int x, const Bitmap& image, int y);

// dst = floor(src * L / 256) over floor(3 * width / 8) groups of every row
// (all of an 800-pixel row). The bitmaps must be the same size; dst may be
// src. The stored level is kept.
void Darken(const Bitmap& src, Bitmap& dst, int level);

// Per byte min(255, floor(a * L / 256) + b) with the stored level.
void AddScaled(const uint8_t* a, const uint8_t* b, int groups, uint8_t* dst);

// dst = min(255, a + b) over floor(3 * width / 8) groups of every row. The
// bitmaps must be the same size; dst may be either input.
void AddFrames(const Bitmap& a, const Bitmap& b, Bitmap& dst);

// The plain scalar versions of all of the above, one byte at a time. They share
// the stored level with the fast ones.
namespace reference {
void BlendUniform(const uint8_t* a, const uint8_t* b, int groups, uint8_t* dst);
void BlendUniformLevel(const uint8_t* a, const uint8_t* b, int groups, int level, uint8_t* dst);
void BlendPixels(const uint8_t* a, const uint8_t* b, int pixels, int level, uint8_t* dst);
void BlendFrames(const Bitmap& second, const Bitmap& first, int level, Bitmap& dst);
void BlendMask(const uint8_t* a, const uint8_t* b, int groups, const uint8_t* w, uint8_t* dst);
void BlendMaskPixels(const uint8_t* a, const uint8_t* b, int pixels, const uint8_t* w, uint8_t* dst);
void DrawMasked(Bitmap& dst, const Bitmap& picture, int x, int y, const Bitmap& mask);
void DrawSideMasked(Bitmap& dst, int x, const Bitmap& image, int y);
bool DrawStackedMasked(Bitmap& dst, int x, const Bitmap& image, int y);
void Darken(const Bitmap& src, Bitmap& dst, int level);
void AddScaled(const uint8_t* a, const uint8_t* b, int groups, uint8_t* dst);
void AddFrames(const Bitmap& a, const Bitmap& b, Bitmap& dst);
}  // namespace reference

}  // namespace kv
