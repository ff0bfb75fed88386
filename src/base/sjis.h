#pragma once
// Shift-JIS (code page 932) helpers. Text stays Shift-JIS everywhere inside the
// engine; these are the only places that know its byte structure, plus the two
// edge conversions to and from UTF-8.

#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

// True for the bytes that start a two-byte character in code page 932.
constexpr bool IsLeadByte(uint8_t b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Upper-cases ASCII letters, leaving both bytes of every two-byte character
// untouched (a trail byte may fall in 'a'..'z').
std::string UpperSjis(std::string_view text);

// Case-insensitive comparison of ASCII letters, code-page aware.
bool EqualsIgnoreCaseSjis(std::string_view a, std::string_view b);
// `text` starts with `prefix`, ASCII letters compared without case.
inline bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsIgnoreCaseSjis(text.substr(0, prefix.size()), prefix);
}

// Edge conversions. Bytes that do not convert become U+FFFD (to UTF-8) or '?'
// (to Shift-JIS); neither conversion ever fails.
std::string SjisToUtf8(std::string_view sjis);
std::string Utf8ToSjis(std::string_view utf8);

}  // namespace kv
