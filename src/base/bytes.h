#pragma once
// Little-endian reads and writes over byte spans. Readers never look past the
// span they are given; callers check sizes first.

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace kv {

inline int32_t ReadLE32(std::span<const uint8_t> bytes, size_t offset) {
  uint32_t v = static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
               static_cast<uint32_t>(bytes[offset + 2]) << 16 | static_cast<uint32_t>(bytes[offset + 3]) << 24;
  return static_cast<int32_t>(v);
}

inline void AppendLE32(std::vector<uint8_t>& out, int32_t value) {
  auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace kv
