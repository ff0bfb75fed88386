/*
 * Decodes an uncompressed Windows bitmap held whole in memory into a Bitmap of three bytes per
 * pixel. DecodeBmp checks the headers field by field and fails with a message naming the first one
 * that does not hold. It then copies, row by row, the first three bytes of each pixel, or of its
 * palette entry in 8-bit files.
 */
#include "graphics/bmp.h"

#include <cstdlib>
#include <string>

#include "base/bytes.h"

namespace kv {

namespace {
constexpr size_t kFileHeader = 14;
// Largest width or height accepted, in either row order.
constexpr int kMaxSide = 16384;

uint16_t Le16(std::span<const uint8_t> b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
}  // namespace

Result<Bitmap> DecodeBmp(std::span<const uint8_t> file) {
  if (file.size() < kFileHeader + 40 || file[0] != 'B' || file[1] != 'M')
    return Result<Bitmap>::Fail("not a bitmap file (no \"BM\" header)");
  const uint32_t dataOffset = static_cast<uint32_t>(ReadLE32(file, 10));
  const uint32_t infoSize = static_cast<uint32_t>(ReadLE32(file, kFileHeader));
  // The info header must be at least the 40 bytes whose fields are read below, and it must fit in
  // the file.
  if (infoSize < 40 || kFileHeader + infoSize > file.size()) return Result<Bitmap>::Fail("header size");
  const int32_t width = ReadLE32(file, kFileHeader + 4);
  const int32_t rawHeight = ReadLE32(file, kFileHeader + 8);
  const int bits = Le16(file, kFileHeader + 14);
  const uint32_t compression = static_cast<uint32_t>(ReadLE32(file, kFileHeader + 16));
  uint32_t colours = static_cast<uint32_t>(ReadLE32(file, kFileHeader + 32));
  // The sign of the height gives the row order; zero, or more than kMaxSide either way, is
  // refused.
  if (width <= 0 || width > kMaxSide || rawHeight == 0 || rawHeight < -kMaxSide || rawHeight > kMaxSide)
    return Result<Bitmap>::Fail("size " + std::to_string(width) + " x " + std::to_string(rawHeight));
  if (bits != 8 && bits != 24 && bits != 32) return Result<Bitmap>::Fail("bits per pixel " + std::to_string(bits));
  // 32-bit files may name their masks (bit fields); the usual ones are the
  // plain blue, green, red order.
  if (compression != 0 && !(compression == 3 && bits == 32))
    return Result<Bitmap>::Fail("compression " + std::to_string(compression));
  const int height = std::abs(rawHeight);
  const bool topDown = rawHeight < 0;
  // Rows are padded to a multiple of four bytes: 5 pixels at 24 bits are 15 bytes, stored as 16.
  const size_t stride = (static_cast<size_t>(width) * bits / 8 + 3) & ~size_t{3};
  // Written as a subtraction after checking the offset, so a large offset cannot wrap the sum.
  if (dataOffset > file.size() || stride * height > file.size() - dataOffset)
    return Result<Bitmap>::Fail("pixel data shorter than " + std::to_string(width) + " x " + std::to_string(height));
  const uint8_t* palette = nullptr;
  if (bits == 8) {
    // A count of 0 or above 256 means all 256 entries, four bytes each.
    if (colours == 0 || colours > 256) colours = 256;
    const size_t paletteAt = kFileHeader + infoSize;
    if (paletteAt + colours * 4 > dataOffset) return Result<Bitmap>::Fail("palette");
    palette = file.data() + paletteAt;
  }
  Bitmap out(width, height);
  for (int y = 0; y < height; ++y) {
    // Bottom-up files store the last picture row first.
    const uint8_t* src = file.data() + dataOffset + stride * (topDown ? y : height - 1 - y);
    uint8_t* dst = out.Row(y);
    for (int x = 0; x < width; ++x, dst += 3) {
      // An index at or past `colours` has no entry, and that pixel stays as Bitmap's constructor
      // made it. For 32-bit files the fourth byte is dropped.
      const uint8_t* p = bits == 8 ? (src[x] < colours ? palette + 4 * src[x] : nullptr) : src + x * (bits / 8);
      if (p == nullptr) continue;
      dst[0] = p[0];
      dst[1] = p[1];
      dst[2] = p[2];
    }
  }
  return out;
}

}  // namespace kv
