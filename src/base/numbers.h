#pragma once
// The two ways the engine reads numbers from text.

#include <cstdint>
#include <optional>
#include <string_view>

namespace kv {

// Strict integer conversion, as the game configuration uses: optional leading
// blanks, an optional sign, then decimal digits or a hexadecimal number written
// "$1F" or "0x1F"; nothing may follow and the value must fit 32 bits.
// An empty or malformed text gives no value.
std::optional<int32_t> ParseStrictInt(std::string_view text);

// The C library's decimal conversion, as scripts and definition files use:
// leading blanks, optional sign, digits; reading stops at the first other
// byte and no digits give 0. Wraps modulo 2^32 like the 32-bit original.
int32_t ParseLooseInt(std::string_view text);

}  // namespace kv
