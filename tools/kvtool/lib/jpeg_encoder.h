#pragma once
// Writes bitmaps as baseline JPEG files (animation frames).

#include <cstdint>
#include <vector>

#include "base/bitmap.h"

namespace kv::tool {

std::vector<uint8_t> EncodeJpeg(const Bitmap& bitmap, int quality = 90);

}  // namespace kv::tool
