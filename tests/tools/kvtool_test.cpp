// kvtool as game makers use it: pack, list, extract and build.

#include <gtest/gtest.h>

#include "base/bytes.h"
#include "data/archive.h"
#include "data/script_loader.h"
#include "script_source.h"
#include "test_support.h"

namespace kv {
namespace {

using test::ReadText;
using test::RunCommand;
using test::TempDir;
using test::WriteText;

// Path of the kvtool binary under test, fixed at build time; each test runs it as a separate
// process through RunCommand.
const std::string kTool = KV_TOOL_PATH;

TEST(Kvtool, ScriptArchiveRoundTrip) {
  TempDir dir;
  // The source mixes a CRLF line end with LF line ends and holds UTF-8 Japanese text, so packing
  // has to convert the encoding and bring both line end styles to the same NUL.
  WriteText(dir / "src/main.txt", "; 始まり\r\n:start\nこんにちは、世界\n*end\n");
  WriteText(dir / "src/_config.txt", "TITLE:Demo\n");
  auto r = RunCommand(kTool + " pack --script " + (dir / "kv_data.kvl") + " " + (dir / "src/main.txt") + " " +
                      (dir / "src/_config.txt"));
  ASSERT_EQ(r.exitCode, 0) << r.output;

  // The stored member is the masked Shift-JIS text with NUL line ends.
  auto index = OpenArchiveIndex(dir / "kv_data.kvl", ArchiveFormat::Script);
  ASSERT_TRUE(index.ok());
  // The member was packed from main.txt yet is found as MAIN, because lookup ignores case; list
  // below still prints the name as stored, in lower case.
  auto member = ReadMember(*index, index->Lookup("MAIN"));
  ASSERT_TRUE(member);
  MaskScript(*member);
  std::string plain(member->begin(), member->end());
  EXPECT_EQ(plain, std::string("; \x8e\x6e\x82\xdc\x82\xe8\0:start\0", 16) +
                       "\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd\x81\x41\x90\xa2\x8a\x45" + std::string("\0*end\0", 6));

  r = RunCommand(kTool + " list " + (dir / "kv_data.kvl"));
  ASSERT_EQ(r.exitCode, 0);
  // _config follows main directly, so its offset is main's offset plus main's size; its size 11 is
  // the ten characters of TITLE:Demo plus one NUL line end.
  EXPECT_EQ(r.output, "main\t52\t" + std::to_string(member->size()) + "\n_config\t" +
                          std::to_string(52 + member->size()) + "\t11\n");

  r = RunCommand(kTool + " extract --utf8 " + (dir / "kv_data.kvl") + " -o " + (dir / "out"));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // With --utf8 the text comes back converted and with LF line ends, so the CRLF of the first
  // source line does not return.
  EXPECT_EQ(ReadText(dir / "out/main.txt"), "; 始まり\n:start\nこんにちは、世界\n*end\n");
  // Without --utf8, only the named member is written, as main.S, holding the stored bytes with
  // each NUL turned back into a newline.
  r = RunCommand(kTool + " extract " + (dir / "kv_data.kvl") + " MAIN -o " + (dir / "sjis"));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(ReadText(dir / "sjis/main.S"), [&] {
    std::string s = plain;
    for (char& c : s)
      if (c == '\0') c = '\n';
    return s;
  }());
  EXPECT_FALSE(std::filesystem::exists(dir / "sjis/_config.S"));
}

TEST(Kvtool, ScriptSourceLinesEndTheSameWithStrayNuls) {
  // NULs cannot be in a stored line; one between a CR and its LF still
  // leaves a CRLF line end, and the member reads back to the same member.
  using tool::SourceEncoding;
  // Nine bytes: a CR, NUL, LF ending the first line, then a NUL inside the second line.
  const std::string withNul("a\r\0\nb\0c\r\n", 9);
  for (auto encoding : {SourceEncoding::Utf8, SourceEncoding::Sjis}) {
    const auto member = tool::ScriptSourceToMember(withNul, encoding).value();
    // Each stray NUL is dropped, so the member matches the one built from the same text with no
    // NULs.
    EXPECT_EQ(member, tool::ScriptSourceToMember("a\r\nbc\r\n", encoding).value());
    // In both encodings, turning the member back into source and packing it again gives the same
    // member.
    EXPECT_EQ(tool::ScriptSourceToMember(tool::ScriptMemberToSource(member, encoding), encoding).value(), member);
  }
}

TEST(Kvtool, MediaArchiveRoundTripKeepsBytes) {
  TempDir dir;
  std::string binary("\x00\x01\xff\x7f", 4);
  WriteText(dir / "in/bg01.bin", binary);
  WriteText(dir / "in/se_door.wav", "RIFF");
  auto r = RunCommand(kTool + " pack --media " + (dir / "kv_gra.kvl") + " " + (dir / "in/bg01.bin") + " " +
                      (dir / "in/se_door.wav"));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  auto bytes = ReadWholeFile(dir / "kv_gra.kvl");
  ASSERT_TRUE(bytes);
  // The media header holds the entry count and then, at byte 4, the name length, which is 32 by
  // default.
  EXPECT_EQ(ReadLE32(*bytes, 4), 32);
  // Each entry is the 32-byte name plus a four-byte offset and a four-byte size, 40 bytes; 8
  // header bytes and two entries make 88, and the two 4-byte members bring the total to 96.
  EXPECT_EQ(bytes->size(), 8u + 2 * 40 + 8);

  r = RunCommand(kTool + " list " + (dir / "kv_gra.kvl"));
  // The offsets follow from that layout: bg01's data starts at 88 and se_door's at 92, and the
  // names are the file names without their extensions.
  EXPECT_EQ(r.output, "bg01\t88\t4\nse_door\t92\t4\n");
  r = RunCommand(kTool + " extract " + (dir / "kv_gra.kvl") + " -o " + (dir / "out"));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(ReadText(dir / "out/bg01"), binary);

  r = RunCommand(kTool + " pack --media --name-length 64 " + (dir / "wide.kvl") + " " + (dir / "in/bg01.bin"));
  ASSERT_EQ(r.exitCode, 0);
  // With 64-byte names one entry is 72 bytes, so the data starts at 8 + 72 = 80.
  EXPECT_EQ(RunCommand(kTool + " list " + (dir / "wide.kvl")).output, "bg01\t80\t4\n");
}

TEST(Kvtool, ReadsArchivesWrittenByOtherTools) {
  // A hand-made media archive with an unusual name length and garbage after
  // each name's NUL, as other packers leave it.
  std::vector<uint8_t> a;
  // Header: two entries with 12-byte names, so each entry is 12 + 8 = 20 bytes and the data begins
  // at 8 + 40 = 48.
  AppendLE32(a, 2);
  AppendLE32(a, 12);
  const char name1[12] = {'B', 'G', '0', '1', 0, 'x', 'y', 'z', 1, 2, 3, 4};
  const char name2[12] = {'e', 'v', '_', '0', '2', 'a', 0, 0, 0, 0, 0, 0};
  a.insert(a.end(), name1, name1 + 12);
  AppendLE32(a, 48);
  AppendLE32(a, 2);
  a.insert(a.end(), name2, name2 + 12);
  AppendLE32(a, 50);
  AppendLE32(a, 1);
  // The data: "hi" for BG01 at offset 48 with size 2, then "!" for ev_02a at offset 50 with size
  // 1.
  a.insert(a.end(), {'h', 'i', '!'});
  TempDir dir;
  WriteFileAtomically(dir / "kv_gjp.kvl", a);
  auto r = RunCommand(kTool + " list " + (dir / "kv_gjp.kvl"));
  // A name ends at its first NUL, so the bytes after it in BG01's field are ignored, and list
  // keeps the stored case.
  EXPECT_EQ(r.output, "BG01\t48\t2\nev_02a\t50\t1\n");
  // ev_02A finds the stored ev_02a because lookup ignores case.
  r = RunCommand(kTool + " extract " + (dir / "kv_gjp.kvl") + " ev_02A -o " + (dir / "out"));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(ReadText(dir / "out/ev_02a"), "!");
}

TEST(Kvtool, BadInputGivesOneLineAndNonZeroExit) {
  TempDir dir;
  WriteText(dir / "kv_data.kvl", std::string("\x10\x00\x00\x00main", 8));  // 16 entries promised
  WriteText(dir / "long_member_name_here.txt", "x\n");
  // Each case must fail with one line and exit code 1: a truncated index listed and extracted, a
  // missing archive, a script source with a long file stem, and a missing media file.
  const std::string cases[] = {
      kTool + " list " + (dir / "kv_data.kvl"),
      kTool + " list " + (dir / "missing.kvl"),
      kTool + " extract " + (dir / "kv_data.kvl") + " -o " + (dir / "o"),
      kTool + " pack --script " + (dir / "x.kvl") + " " + (dir / "long_member_name_here.txt"),
      kTool + " pack --media " + (dir / "x.kvl") + " " + (dir / "nope.bin"),
  };
  for (const auto& c : cases) {
    auto r = RunCommand(c);
    EXPECT_EQ(r.exitCode, 1) << c;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
  }
  // An unknown verb exits with 2, which sets it apart from the 1 given for bad input.
  EXPECT_EQ(RunCommand(kTool + " frobnicate").exitCode, 2);
}

TEST(Kvtool, BuildMakesAPlayableFolder) {
  TempDir src, out;
  WriteText(src / "scripts/main.txt", "hello\n");
  WriteText(src / "scripts/_config.txt", "TITLE:x\n");
  WriteText(src / "scripts2/main.txt", "patched\n");
  // scripts is packed into kv_data.kvl and scripts2 into kv_data2.kvl; the listing of the first
  // starts with _config.
  auto r = RunCommand(kTool + " build " + src.path() + " " + out.path());
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(RunCommand(kTool + " list " + (out / "kv_data.kvl")).output.substr(0, 8), "_config\t");
  EXPECT_NE(RunCommand(kTool + " list " + (out / "kv_data2.kvl")).output.find("main\t"), std::string::npos);
  // A source folder that does not exist fails the build with exit code 1.
  EXPECT_EQ(RunCommand(kTool + " build " + (src / "nothing") + " " + out.path()).exitCode, 1);
}

}  // namespace
}  // namespace kv
