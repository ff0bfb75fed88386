#pragma once
// The code page a game's text is written in. Text stays in the game's own
// bytes everywhere inside the engine (scripts, the text grid, the backlog,
// saves); this says how those bytes split into characters and how they turn
// into Unicode at the edges (FreeType, dialogs, dumps, kvtool's sources).
//
// Shift-JIS (code page 932) is the default and what every original game
// uses. Translations may use a single-byte Windows code page instead
// (1250 Central European, 1251 Cyrillic, 1252 Western): those have no lead
// bytes, so every byte is one half-width character.
//
// A TextEncoding is a small value handed to whoever splits or converts game
// text; there is no global "current" encoding.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/sjis.h"

namespace kv {

enum class CodePage : uint16_t { ShiftJis = 932, Cp1250 = 1250, Cp1251 = 1251, Cp1252 = 1252 };

// Where a text could not be encoded: the byte offset of the character in
// the UTF-8 input and its code point.
struct Unencodable {
  size_t offset = 0;
  char32_t codePoint = 0;
};

struct EncodeResult {
  std::string bytes;                    // the text in the code page ('?' for what failed)
  std::optional<Unencodable> failure;   // the first character it cannot hold
};

class TextEncoding {
 public:
  constexpr TextEncoding() = default;
  constexpr explicit TextEncoding(CodePage page) : page_(page) {}

  // The encoding a code page number names (932, 1250, 1251, 1252); none for
  // others.
  static std::optional<TextEncoding> FromNumber(int32_t number);

  constexpr CodePage page() const { return page_; }
  constexpr int number() const { return static_cast<int>(page_); }
  // "Shift-JIS", "CP1252", ... for messages.
  const char* Name() const;
  // Whether characters may take two bytes (only Shift-JIS).
  constexpr bool doubleByte() const { return page_ == CodePage::ShiftJis; }

  constexpr bool IsLeadByte(uint8_t b) const { return doubleByte() && kv::IsLeadByte(b); }
  // The bytes of the character at text[i] (i < text.size()).
  constexpr size_t CharLength(std::string_view text, size_t i) const {
    return doubleByte() ? kv::CharLength(text, i) : 1;
  }
  // The script's typing rule: in Shift-JIS a byte from 0x20 to 0x7E is a
  // one-byte glyph and every other byte starts a two-byte glyph; in a
  // single-byte page every byte is a glyph of its own.
  constexpr bool IsOneByteGlyph(uint8_t b) const { return doubleByte() ? kv::IsOneByteGlyph(b) : true; }
  // The longest prefix of at most maxBytes bytes made of whole characters.
  std::string_view Cut(std::string_view text, size_t maxBytes) const {
    return doubleByte() ? CutSjis(text, maxBytes) : text.substr(0, maxBytes);
  }
  // As Cut, also ending at the first NUL that starts a character (text
  // headed for a fixed-size C string). In a single-byte page a byte that
  // would be a Shift-JIS lead byte is a letter like any other ('ь' is 0xFC
  // in CP1251) and is kept.
  std::string_view CutAtNul(std::string_view text, size_t maxBytes) const {
    return doubleByte() ? CutSjisAtNul(text, maxBytes) : text.substr(0, std::min(maxBytes, text.find('\0')));
  }

  // Edge conversions that never fail: bytes without a character become
  // U+FFFD, characters the page lacks '?'.
  std::string ToUtf8(std::string_view text) const;
  std::string FromUtf8(std::string_view utf8) const;
  // As FromUtf8, and says where the first character the page cannot hold
  // is. The input must be valid UTF-8 (see FirstInvalidUtf8).
  EncodeResult Encode(std::string_view utf8) const;
  // The code point of one character (one or two bytes), 0 when the bytes
  // stand for none.
  char32_t CodePoint(std::string_view character) const;

  constexpr bool operator==(const TextEncoding&) const = default;

 private:
  CodePage page_ = CodePage::ShiftJis;
};

// The byte offset of the first byte that does not belong to a well-formed
// UTF-8 sequence (overlong forms, surrogates and code points past U+10FFFF
// included), or none when the whole text is valid.
std::optional<size_t> FirstInvalidUtf8(std::string_view text);
// Decodes the UTF-8 sequence at text[i] and moves i past it; an ill-formed
// byte gives U+FFFD and moves one byte.
char32_t NextUtf8(std::string_view text, size_t& i);
// Appends the UTF-8 bytes of one code point.
void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace kv
