// Script sources in the game's code page: what kvtool build and pack accept,
// convert and refuse.

#include <gtest/gtest.h>

#include "data/archive.h"
#include "script_source.h"
#include "test_support.h"

namespace kv {
namespace {

using test::RunCommand;
using test::TempDir;
using test::WriteText;
using tool::DecodeSource;
using tool::SourceEncoding;

// Default-constructed, the encoding is Shift-JIS, as the refusal messages below that name
// Shift-JIS show.
const TextEncoding kShiftJis, kCp1252(CodePage::Cp1252), kCp1251(CodePage::Cp1251);

TEST(ScriptEncoding, Utf8SourcesConvertToTheGamesCodePageWithOrWithoutAByteOrderMark) {
  const std::string text = "\"Caf\xC3\xA9 cr\xC3\xA8me,\" she said.\n";
  // The byte order mark is dropped: both sources give the same CP1252 bytes, each two-byte UTF-8
  // accent becoming one byte.
  for (const std::string& source : {text, "\xEF\xBB\xBF" + text}) {
    auto bytes = DecodeSource(source, SourceEncoding::Utf8, kCp1252, "a.txt");
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    EXPECT_EQ(*bytes, "\"Caf\xE9 cr\xE8me,\" she said.\n");
  }
  // Sources already in the game's bytes are stored as they are.
  EXPECT_EQ(DecodeSource("Caf\xE9\n", SourceEncoding::Sjis, kCp1252, "a.S").value(), "Caf\xE9\n");
  // With Shift-JIS as the game's page, a character outside the Latin pages is converted too, its
  // three UTF-8 bytes becoming two.
  EXPECT_EQ(DecodeSource("\xE7\x81\xAF\n", SourceEncoding::Utf8, kShiftJis, "a.txt").value(), "\x93\x94\n");
}

TEST(ScriptEncoding, RefusalsNameTheFileLineAndColumn) {
  struct Case {
    const char* what;
    std::string source;
    TextEncoding game;
    std::string message;
  };
  const Case cases[] = {
      {"a Latin-1 file", "ok\nCaf\xE9 cr\xE8me\n", kCp1252,
       "scene.txt:2:4: not valid UTF-8 (byte 0xE9 at offset 6); save the file as UTF-8"},
      {"a cut-short sequence after a BOM", "\xEF\xBB\xBF" "ab\xE2\x82", kCp1252,
       "scene.txt:1:3: not valid UTF-8 (byte 0xE2 at offset 5); save the file as UTF-8"},
      {"Japanese in a CP1252 game", "line one\n  \xE2\x80\x9C\xE7\x81\xAF\xE2\x80\x9D\n", kCp1252,
       "scene.txt:2:4: '\xE7\x81\xAF' (U+706F) cannot be written in CP1252 (the game's CODE_PAGE); "
       "CODE_PAGE:932 in _config would hold it"},
      {"an accent in a Shift-JIS game", "*gra A\nCaf\xC3\xA9\n", kShiftJis,
       "scene.txt:2:4: '\xC3\xA9' (U+00E9) cannot be written in Shift-JIS (the game's CODE_PAGE); "
       "CODE_PAGE:1250 or CODE_PAGE:1252 in _config would hold it"},
      {"Latin in a Cyrillic game", "\xD0\x9F\xD1\x80\xD0\xB8 \xC3\xA9", kCp1251,
       "scene.txt:1:5: '\xC3\xA9' (U+00E9) cannot be written in CP1251 (the game's CODE_PAGE); "
       "CODE_PAGE:1250 or CODE_PAGE:1252 in _config would hold it"},
  };
  // Each case must fail with exactly its message; the suggestion after it names the code pages
  // that could hold the character.
  for (const Case& c : cases) {
    auto bytes = DecodeSource(c.source, SourceEncoding::Utf8, c.game, "scene.txt");
    ASSERT_FALSE(bytes.ok()) << c.what;
    EXPECT_EQ(bytes.error(), c.message) << c.what;
  }
}

TEST(ScriptEncoding, EveryUnencodableCharacterIsListedForTheChecker) {
  // Positions skip the byte order mark and count characters. o, k and the space are columns 1 to
  // 3, so the first find is at 4 and the second, after ó and d, at 7.
  const auto found = tool::FindUnencodable("\xEF\xBB\xBFok \xC5\x81\xC3\xB3\x64\xC5\xBA\nna\xC3\xAFve \xE2\x82\xAC\n", kCp1252);
  // Ł and ź are not in CP1252; ó, ï and € are.
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].at.line, 1u);
  EXPECT_EQ(found[0].at.column, 4u);
  EXPECT_EQ(found[0].codePoint, 0x141u);
  EXPECT_EQ(found[1].at.column, 7u);
  EXPECT_EQ(found[1].codePoint, 0x17Au);
  // Text with nothing to report gives an empty list.
  EXPECT_TRUE(tool::FindUnencodable("plain", kCp1252).empty());
}

TEST(ScriptEncoding, BuildTakesTheCodePageFromConfigAndRefusesWhatItCannotHold) {
  TempDir src, out;
  // CODE_PAGE:1252 here decides which bytes the build writes for the scripts.
  WriteText(src / "scripts/_config.txt", "TITLE:Caf\xC3\xA9\nCODE_PAGE:1252\n");
  WriteText(src / "scripts/main.txt", "Caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e\n");
  std::string error;
  ASSERT_TRUE(tool::BuildGame(src.path(), out.path(), error)) << error;
  // The built archive is searched by the script's name in upper case.
  auto index = OpenArchiveIndex(out / "kv_data.kvl", ArchiveFormat::Script);
  ASSERT_TRUE(index.ok());
  auto member = ReadMember(*index, index->Lookup("MAIN"));
  ASSERT_TRUE(member);
  // Read back as raw bytes, the member holds one CP1252 byte per accent; converting with the page
  // gives back the UTF-8 source.
  EXPECT_EQ(tool::ScriptMemberToSource(*member, SourceEncoding::Sjis), "Caf\xE9 cr\xE8me br\xFBl\xE9" "e\n");
  EXPECT_EQ(tool::ScriptMemberToSource(*member, SourceEncoding::Utf8, kCp1252),
            "Caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e\n");

  // One character the page lacks stops the build with its place; so does a
  // code page the engine does not know, and a file that is not UTF-8.
  WriteText(src / "scripts/main.txt", "ok\n\xC5\x81\xC3\xB3\x64\xC5\xBA\n");
  EXPECT_FALSE(tool::BuildGame(src.path(), out.path(), error));
  EXPECT_EQ(error, src / "scripts/main.txt" + ":2:1: '\xC5\x81' (U+0141) cannot be written in CP1252 (the game's CODE_PAGE); "
                       "CODE_PAGE:1250 in _config would hold it");
  // kvtool pack, given the script and its _config, refuses the same character at the same place.
  auto r = RunCommand(std::string(KV_TOOL_PATH) + " pack --script " + (out / "x.kvl") + " " + (src / "scripts/main.txt") +
                      " " + (src / "scripts/_config.txt"));
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.output.find("main.txt:2:1: '\xC5\x81' (U+0141) cannot be written in CP1252"), std::string::npos) << r.output;
  WriteText(src / "scripts/main.txt", "Caf\xE9\n");
  // Latin-1 bytes are refused as not UTF-8: 0xE9 follows "Caf", so it is byte 3 and column 4.
  EXPECT_FALSE(tool::BuildGame(src.path(), out.path(), error));
  EXPECT_NE(error.find("main.txt:1:4: not valid UTF-8 (byte 0xE9 at offset 3)"), std::string::npos) << error;
  WriteText(src / "scripts/_config.txt", "CODE_PAGE:65001\n");
  // A code page outside 932, 1250, 1251 and 1252 stops the build, and the message lists the
  // accepted ones.
  EXPECT_FALSE(tool::BuildGame(src.path(), out.path(), error));
  EXPECT_NE(error.find("CODE_PAGE: '65001' is not one of 932, 1250, 1251 or 1252"), std::string::npos) << error;
}

}  // namespace
}  // namespace kv
