#pragma once
// Writes 24-bit pictures as PNG files (frame dumps, converted pictures).

#include <cstdint>
#include <string>

namespace kv {

class Bitmap;

// Writes the bitmap (blue, green, red rows) as an RGB PNG; false on failure.
bool WritePng(const std::string& path, const Bitmap& bitmap);

}  // namespace kv
