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

// The bytes of the character at text[i] (i < text.size()): 2 for a lead byte
// with a byte after it, else 1. A lead byte at the very end stands alone.
constexpr size_t CharLength(std::string_view text, size_t i) {
  return IsLeadByte(static_cast<uint8_t>(text[i])) && i + 1 < text.size() ? 2 : 1;
}

// Script text types glyphs by a rule of its own, wider than the code page's:
// a byte from 0x20 to 0x7E is a one-byte glyph and every other byte (control
// bytes and half-width katakana included) starts a two-byte glyph.
constexpr bool IsOneByteGlyph(uint8_t b) { return b >= 0x20 && b <= 0x7E; }

// The longest prefix of `text` of at most `maxBytes` bytes made of whole
// characters: it never ends between a lead byte and its trail byte, and a
// lead byte whose trail byte is missing is dropped.
std::string_view CutSjis(std::string_view text, size_t maxBytes);

// As CutSjis for text headed for a fixed-size C string: it also ends at the
// first NUL that starts a character. A NUL right after a lead byte is that
// character's trail byte and does not end it.
std::string_view CutSjisAtNul(std::string_view text, size_t maxBytes);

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
