#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "base/numbers.h"
#include "base/sjis.h"

namespace kv {
namespace {

TEST(Sjis, UpperCaseLeavesTwoByteCharactersAlone) {
  // 0x82 0x61 is a two-byte character whose trail byte is 'a'.
  EXPECT_EQ(UpperSjis("main\x82\x61x"), "MAIN\x82\x61X");
  EXPECT_EQ(UpperSjis("bg_01a"), "BG_01A");
  EXPECT_TRUE(EqualsIgnoreCaseSjis("Main", "MAIN"));
}

// "\x82\xa0" is a two-byte character; "\x82" alone is a lead byte cut off.
TEST(Sjis, CutsNeverSplitACharacter) {
  struct Case {
    std::string_view text;
    size_t maxBytes;
    std::string_view cut, cutAtNul;
  } cases[] = {
      {"abc", 2, "ab", "ab"},
      {"abc", 0, "", ""},
      {"a\x82\xa0", 3, "a\x82\xa0", "a\x82\xa0"},
      {"a\x82\xa0", 2, "a", "a"},                       // the character does not fit: all of it goes
      {"a\x82\xa0" "b", 10, "a\x82\xa0" "b", "a\x82\xa0" "b"},
      {"ab\x82", 10, "ab", "ab"},                        // a lead byte without its trail byte
      {"\xE0\x40\xFC\x40\xA0", 4, "\xE0\x40\xFC\x40", "\xE0\x40\xFC\x40"},  // both lead ranges
      {"\xA1\xDF" "a", 2, "\xA1\xDF", "\xA1\xDF"},       // half-width katakana take one byte each
      {std::string_view("ab\0cd", 5), 10, std::string_view("ab\0cd", 5), "ab"},
      {std::string_view("\x82\0cd", 4), 10, std::string_view("\x82\0cd", 4), std::string_view("\x82\0cd", 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << SjisToUtf8(c.text) << "\" to " << c.maxBytes);
    EXPECT_EQ(CutSjis(c.text, c.maxBytes), c.cut);
    EXPECT_EQ(CutSjisAtNul(c.text, c.maxBytes), c.cutAtNul);
  }
}

TEST(Sjis, CharacterLengthsWalkTheText) {
  const std::string_view text("a\x82\xa0\xA1\xE0\x40\x9F", 7);  // ends in a lone lead byte
  std::vector<size_t> lengths;
  for (size_t i = 0; i < text.size(); i += CharLength(text, i)) lengths.push_back(CharLength(text, i));
  EXPECT_EQ(lengths, (std::vector<size_t>{1, 2, 1, 2, 1}));
}

TEST(Sjis, ConvertsAtTheEdgesIncludingVendorExtensions) {
  EXPECT_EQ(SjisToUtf8("\x82\xa9\x82\xba"), "かぜ");
  EXPECT_EQ(Utf8ToSjis("かぜ"), "\x82\xa9\x82\xba");
  // NEC row 13 (circled one) and an IBM extension kanji.
  EXPECT_EQ(SjisToUtf8("\x87\x40"), "①");
  EXPECT_EQ(SjisToUtf8("\xFA\x40"), "ⅰ");
  // Bytes that are not Shift-JIS never stop the conversion.
  EXPECT_EQ(SjisToUtf8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
}

TEST(Numbers, StrictIntegerConversion) {
  struct Case {
    const char* text;
    std::optional<int32_t> value;
  } cases[] = {
      {"42", 42},     {" -7", -7},   {"+3", 3},           {"$1F", 31},       {"0x10", 16},
      {"2147483647", 2147483647},    {"-2147483648", INT32_MIN},           {"", std::nullopt},
      {"12 ", std::nullopt},         {"1a", std::nullopt}, {"2147483648", std::nullopt},
      {"-", std::nullopt},           {"abc", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseStrictInt(c.text), c.value) << '"' << c.text << '"';
}

TEST(Numbers, LooseConversionStopsAtTheFirstOtherByte) {
  EXPECT_EQ(ParseLooseInt("  12abc"), 12);
  EXPECT_EQ(ParseLooseInt("-5,3"), -5);
  EXPECT_EQ(ParseLooseInt("x"), 0);
  EXPECT_EQ(ParseLooseInt(""), 0);
}

}  // namespace
}  // namespace kv
