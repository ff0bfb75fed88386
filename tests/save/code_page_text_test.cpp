// Game text cut to its fields by the game's code page: in a single-byte page
// a last letter whose byte would be a Shift-JIS lead byte (0x81-0x9F,
// 0xE0-0xFC) is a letter like any other and must survive string slots,
// names, save titles and comments, and the save file they go into.

#include <gtest/gtest.h>

#include <string>

#include "base/text_encoding.h"
#include "core/variables.h"
#include "save/save_format.h"

namespace kv::save {
namespace {

TEST(CodePageText, ALastLetterInTheLeadByteRangesSurvives) {
  const TextEncoding cp1251(CodePage::Cp1251);
  // "Пар" then a last letter: 0x9A (љ) and 0xFC (ь) lie in the lead-byte
  // ranges, 0xEA (к) too; "Wyjd" + 0x9F (ź) in CP1250.
  struct Case {
    const char* what;
    TextEncoding encoding;
    std::string text;
  } cases[] = {
      {"CP1251 0x9A", cp1251, "\xCF\xE0\xF0\x9A"},
      {"CP1251 0xEA", cp1251, "\xCF\xE0\xF0\xEA"},
      {"CP1251 0xFC", cp1251, "\xCD\xE0\xF7\xE0\xF2\xFC"},
      {"CP1250 0x9F", TextEncoding(CodePage::Cp1250), "Wyjd\x9F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.encoding.Cut(c.text, 63), c.text);
    EXPECT_EQ(c.encoding.CutAtNul(c.text, 63), c.text);
    EXPECT_EQ(c.encoding.CutAtNul(c.text + std::string(1, '\0') + "x", 63), c.text);
    // A string slot and a name (slots 0 and 1).
    Variables v;
    v.encoding = c.encoding;
    for (int slot : {0, 1, 5}) {
      v.SetString(slot, c.text);
      EXPECT_EQ(v.strings[slot], c.text) << slot;
    }
    // The save file: title, comment and string slots come back whole.
    SlotFile f;
    f.header.date = "2026/01/02 03:04:05";
    f.header.title = c.text;
    f.header.comment = c.text;
    f.strings[0] = f.strings[3] = c.text;
    const auto decoded = DecodeSlotFile(EncodeSlotFile(f, c.encoding));
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(decoded->header.title, c.text);
    EXPECT_EQ(decoded->header.comment, c.text);
    EXPECT_EQ(decoded->strings[0], c.text);
    EXPECT_EQ(decoded->strings[3], c.text);
  }
  // Shift-JIS still never keeps half a character.
  Variables sjis;
  sjis.SetString(2, "ab\x82");
  EXPECT_EQ(sjis.strings[2], "ab");
  EXPECT_EQ(TextEncoding().Cut("ab\x82\xA0\x82\xA2", 5), "ab\x82\xA0");
}

}  // namespace
}  // namespace kv::save
