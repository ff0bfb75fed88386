/*
 * Tests TextEncoding on Shift-JIS and three single-byte Windows code pages. The tests cover
 * encoding UTF-8 to page bytes and back, refusals that give a byte offset and a code point,
 * lead-byte and glyph-width queries, and UTF-8 validation. The last test covers the game config
 * choosing the page. The encodings are built from CodePage values and compared with EXPECT_EQ, so
 * the config's result can be checked against these constants.
 */
#include <gtest/gtest.h>

#include "base/text_encoding.h"
#include "data/game_config.h"

namespace kv {
namespace {

// Shared by every test below. The last test also compares these against the encoding that
// ParseGameConfig stores in the config.
const TextEncoding kShiftJis(CodePage::ShiftJis), kCp1250(CodePage::Cp1250), kCp1251(CodePage::Cp1251),
    kCp1252(CodePage::Cp1252);

TEST(TextEncoding, EachCodePageRoundTripsItsOwnTextAndRefusesWhatItLacks) {
  struct Case {
    TextEncoding encoding;
    const char* utf8;
    const char* bytes;      // the text in the code page
    const char* foreign;    // text holding a character the page lacks
    size_t foreignOffset;   // the byte offset of that character
    char32_t foreignChar;
  };
  // Expected bytes are split into adjacent literals because a hex escape takes every hex digit
  // after it. Without the split, a following letter such as 'e' or 'a' would join the escape and
  // change the byte.
  const Case cases[] = {
      {kCp1252, "Café crème brûlée — “Ça va?” €5", "Caf\xE9 cr\xE8me br\xFBl\xE9" "e \x97 \x93\xC7" "a va?\x94 \x80" "5",
       "Łódź", 0, 0x0141},
      {kCp1250, "Příliš žluťoučký kůň, Łódź, ő", "P\xF8\xED" "li\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2, \xA3\xF3" "d\x9F, \xF5",
       "Año", 1, 0x00F1},
      {kCp1251, "Привет, мир! Ёж", "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0! \xA8\xE6", "Crème", 2, 0x00E8},
      {kShiftJis, "灯台へ行こう。", "\x93\x94\x91\xE4\x82\xD6\x8D\x73\x82\xB1\x82\xA4\x81\x42", "Caf\xC3\xA9", 3, 0x00E9},
  };
  // Each page must round-trip its own text exactly and refuse the foreign text. The foreign offset
  // is a byte offset into the UTF-8 input, so "Año" fails at 1, after the one-byte 'A'.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding.Name());
    const EncodeResult encoded = c.encoding.Encode(c.utf8);
    EXPECT_FALSE(encoded.failure);
    EXPECT_EQ(encoded.bytes, c.bytes);
    EXPECT_EQ(c.encoding.ToUtf8(encoded.bytes), c.utf8);
    // A refusal still yields bytes, with '?' in place of the missing character, so a caller can
    // use partial output while still seeing the failure.
    const EncodeResult refused = c.encoding.Encode(c.foreign);
    ASSERT_TRUE(refused.failure);
    EXPECT_EQ(refused.failure->offset, c.foreignOffset);
    EXPECT_EQ(refused.failure->codePoint, c.foreignChar);
    EXPECT_NE(refused.bytes.find('?'), std::string::npos);
  }
}

TEST(TextEncoding, SingleBytePagesHaveNoLeadBytes) {
  // 0x82 0xA0 is one Shift-JIS character; in CP1252 it is two ("‚" and a
  // no-break space), and every byte is a one-byte glyph.
  const std::string text = "\x82\xA0" "a";
  // Under Shift-JIS, 0x82 starts a two-byte character, so the length at offset 0 is 2. The
  // single-byte pages below give 1 for the same text.
  EXPECT_EQ(kShiftJis.CharLength(text, 0), 2u);
  EXPECT_FALSE(kShiftJis.IsOneByteGlyph(0xE9));
  for (const TextEncoding& e : {kCp1250, kCp1251, kCp1252}) {
    EXPECT_EQ(e.CharLength(text, 0), 1u);
    EXPECT_FALSE(e.IsLeadByte(0x82));
    EXPECT_TRUE(e.IsOneByteGlyph(0xE9));
    // With no lead bytes, Cut can stop after any byte, so cutting three bytes to 2 keeps exactly
    // the first two.
    EXPECT_EQ(e.Cut("\xE9\xE8\xEA", 2), "\xE9\xE8");
  }
  EXPECT_EQ(kCp1252.CodePoint("\xE9"), U'é');
  EXPECT_EQ(kCp1251.CodePoint("\xE9"), U'й');
  EXPECT_EQ(kShiftJis.CodePoint("\x82\xA0"), U'あ');
  // An undefined byte has no code point and CodePoint reports 0. ToUtf8 still emits a substitute
  // sequence for it instead of dropping it or failing.
  EXPECT_EQ(kCp1252.CodePoint("\x81"), 0u);  // undefined in CP1252
  EXPECT_EQ(kCp1252.ToUtf8("\x81"), "\xEF\xBF\xBD");
}

// FirstInvalidUtf8 returns the offset of the first bad byte, or nullopt for valid text.
TEST(TextEncoding, InvalidUtf8IsFoundAtItsFirstBadByte) {
  struct Case {
    std::string text;
    std::optional<size_t> bad;
  };
  const Case cases[] = {
      {"Caf\xC3\xA9 ok", std::nullopt},
      {"\xF0\x9F\x8E\x89 party", std::nullopt},
      {"Caf\xE9 cr\xE8me", 3},        // Latin-1
      {"ab\xC0\xAF", 2},              // overlong '/'
      {"x\xED\xA0\x80", 1},           // a surrogate
      {"\xE2\x82", 0},                // cut short
      {"ok\xF4\x90\x80\x80", 2},      // past U+10FFFF
      {"\xC3\xA9\x80", 2},            // a stray continuation byte
  };
  // A sequence cut short is reported where it starts: "\xE2\x82" fails at 0, not at 2. A stray
  // continuation byte after a valid two-byte character fails at 2.
  for (const Case& c : cases) EXPECT_EQ(FirstInvalidUtf8(c.text), c.bad) << c.text;
}

TEST(TextEncoding, TheGameDeclaresItsCodePageAndWordWrapInConfig) {
  // The length is given explicitly because config entries are NUL-terminated, and building a
  // std::string from the literal alone would stop at the first NUL. With no CODE_PAGE entry, the
  // encoding is Shift-JIS.
  EXPECT_EQ(ParseGameConfig(std::string("TITLE:T\0", 8)).config.encoding, kShiftJis);
  // 30 bytes are two 14-character entries plus one NUL each: 15 + 15.
  const ConfigResult translated = ParseGameConfig(std::string("CODE_PAGE:1252\0TX_WORD_WRAP:1\0", 30));
  ASSERT_FALSE(translated.error);
  EXPECT_EQ(translated.config.encoding, kCp1252);
  EXPECT_EQ(translated.config.txWordWrap, 1);
  // The lower-case key still reaches the value check. An unsupported page is a hard error naming
  // the key in upper case, not a refusal.
  const ConfigResult unknown = ParseGameConfig(std::string("code_page:65001\0", 16));
  ASSERT_TRUE(unknown.error);
  EXPECT_EQ(unknown.error->Message(), "CODE_PAGE: '65001' is not one of 932, 1250, 1251 or 1252");
}

}  // namespace
}  // namespace kv
