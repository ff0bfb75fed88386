#pragma once
// The scenario's memory: 3010 signed 32-bit cells (V000-V999 at 0, cells
// 1000-1999 reachable only indirectly, S000-S999 at 2000, G0-G9 at 3000), the
// flag arrays F (1024 bits), E (1024, global) and T (10000, routes), and ten
// 64-byte string slots. Flag numbers outside an array read as 0 and writes to
// them are ignored.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/text_encoding.h"

namespace kv {

class BitArray {
 public:
  explicit BitArray(int bits) : bits_(bits), bytes_((bits + 7) / 8, 0) {}
  int Size() const { return bits_; }
  bool Get(int n) const { return n >= 0 && n < bits_ && (bytes_[n / 8] >> (n % 8) & 1); }
  void Set(int n, bool on) {
    if (n < 0 || n >= bits_) return;
    if (on) bytes_[n / 8] |= static_cast<uint8_t>(1 << (n % 8));
    else bytes_[n / 8] &= static_cast<uint8_t>(~(1 << (n % 8)));
  }
  void Clear() { std::fill(bytes_.begin(), bytes_.end(), 0); }
  // Stored form: bit n in byte n / 8 at bit n % 8, least significant first.
  std::vector<uint8_t>& Bytes() { return bytes_; }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  int bits_;
  std::vector<uint8_t> bytes_;
};

inline constexpr int kCellCount = 3010;
inline constexpr int kSBase = 2000;
inline constexpr int kGBase = 3000;
inline constexpr int kStringSlots = 10;
inline constexpr int kStringSlotSize = 64;  // 63 bytes and the NUL

struct Variables {
  std::array<int32_t, kCellCount> cells{};
  BitArray f{1024}, e{1024}, t{10000};
  std::array<std::string, kStringSlots> strings;  // in the game's code page, at most 63 bytes each
  // The game's code page, which says where a slot's text may be cut.
  TextEncoding encoding;

  int32_t& V(int n) { return cells[n]; }
  int32_t& S(int n) { return cells[kSBase + n]; }
  int32_t& G(int n) { return cells[kGBase + n]; }
  int32_t S(int n) const { return cells[kSBase + n]; }

  // Stores a string slot, cut to fit its cell (never inside a two-byte
  // character of the game's code page).
  void SetString(int slot, const std::string& text);
};

}  // namespace kv
