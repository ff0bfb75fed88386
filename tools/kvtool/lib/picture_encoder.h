#pragma once
// Writes packed pictures (the members of kv_gra*.kvl; the layout is described
// in graphics/picture.h) and reads the PNG files they are made from.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/bitmap.h"
#include "base/result.h"

namespace kv::tool {

// Encodes a bitmap as a packed picture member: the delta filter when `delta`,
// then the run-length stage when `runLength`, then the dictionary stage,
// which looks for repeats over the whole 16 KiB window and picks the
// cheapest mix of tokens. Empty when the bitmap cannot be a packed picture:
// no pixels, a side above 65535 or more than kMaxPictureBytes of pixels.
std::vector<uint8_t> EncodePackedPicture(const Bitmap& bitmap, bool runLength, bool delta);

// Tries all four stage combinations and keeps the smallest result.
std::vector<uint8_t> EncodePackedPictureSmallest(const Bitmap& bitmap);

// Reads a PNG of any colour type as 24-bit blue, green, red rows; alpha is
// dropped, 16-bit samples are cut to 8, palettes and grey are expanded.
// A picture that could not become a packed picture is refused.
Result<Bitmap> ReadPng(const std::string& path);
// The same from bytes in memory (errors without the file name).
Result<Bitmap> ParsePng(std::span<const uint8_t> bytes);

}  // namespace kv::tool
