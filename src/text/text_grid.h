#pragma once
// The message window's page of text as it is stored: 20 rows of 100 bytes,
// each glyph's bytes at its column (a one-byte glyph's second byte is 0).

#include <array>
#include <cstdint>

namespace kv {

inline constexpr int kTextGridRows = 20;
inline constexpr int kTextGridColumns = 100;

using TextGrid = std::array<std::array<uint8_t, kTextGridColumns>, kTextGridRows>;

}  // namespace kv
