/*
 * Two integer parsers. The strict one reads the whole text as a decimal or hexadecimal 32-bit
 * value, or rejects it. The loose one reads a leading decimal number and ignores whatever follows.
 */
#include "base/numbers.h"

namespace kv {

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::optional<int32_t> ParseStrictInt(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int base = 10;
  // Both "$1F" and "0x1F" mark hexadecimal; a "0x" with nothing after it is rejected below.
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= text.size()) return std::nullopt;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    int d = base == 16 ? HexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    // Any non-digit, trailing blanks included, rejects the whole text.
    if (d < 0) return std::nullopt;
    value = value * base + d;
    // Hexadecimal may spell the full 32-bit pattern (0xFFFFFFFF is -1).
    if (value > (base == 16 ? 0xFFFFFFFFLL : 0x80000000LL)) return std::nullopt;
  }
  if (base == 16) {
    auto bits = static_cast<uint32_t>(value);
    int32_t v = static_cast<int32_t>(bits);
    // A negated hexadecimal value wraps in 32 bits, so "-0x1" and "0xFFFFFFFF" both give -1.
    return negative ? static_cast<int32_t>(0u - bits) : v;
  }
  if (negative) return static_cast<int32_t>(-value);
  // The decimal limit of 0x80000000 lets -2147483648 through alone; the same magnitude without a
  // minus sign fails here.
  if (value > 0x7FFFFFFF) return std::nullopt;
  return static_cast<int32_t>(value);
}

int32_t ParseLooseInt(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (IsBlank(text[i]) || text[i] == '\n' || text[i] == '\r' ||
                             text[i] == '\v' || text[i] == '\f'))
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  uint32_t value = 0;
  // Stops at the first non-digit, so "12abc" gives 12 and text with no digits gives 0; a value too
  // large wraps modulo 2^32.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10u + static_cast<uint32_t>(text[i] - '0');
  return static_cast<int32_t>(negative ? 0u - value : value);
}

}  // namespace kv
