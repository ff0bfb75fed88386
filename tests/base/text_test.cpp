#include <gtest/gtest.h>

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
