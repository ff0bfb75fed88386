#pragma once
// Plain Windows bitmap files (".bmp"): the only pictures the engine reads from
// outside its archives (the panic screen's picture). Uncompressed 8-bit
// paletted, 24-bit and 32-bit files, bottom-up or top-down.

#include <cstdint>
#include <span>

#include "base/bitmap.h"
#include "base/result.h"

namespace kv {

// Decodes a whole file; an error names the field that does not hold.
Result<Bitmap> DecodeBmp(std::span<const uint8_t> file);

}  // namespace kv
