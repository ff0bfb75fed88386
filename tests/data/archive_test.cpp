#include <gtest/gtest.h>

#include "base/bytes.h"
#include "data/archive.h"
#include "data/archive_set.h"
#include "data/game_config.h"
#include "test_support.h"

namespace kv {
namespace {

using test::TempDir;

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) { WriteFileAtomically(path, bytes); }

TEST(Archive, ScriptIndexLayoutIsByteExact) {
  auto built = BuildArchive(ArchiveFormat::Script, {{"main", Bytes("abc")}, {"_config", Bytes("xy")}});
  ASSERT_TRUE(built.ok()) << built.error();
  const auto& b = built.value();
  ASSERT_EQ(b.size(), 4u + 2 * 24 + 5);
  EXPECT_EQ(ReadLE32(b, 0), 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[4])), "main");
  EXPECT_EQ(b[4 + 15], 0);  // NUL-padded 16-byte field
  EXPECT_EQ(ReadLE32(b, 20), 52);
  EXPECT_EQ(ReadLE32(b, 24), 3);
  EXPECT_EQ(ReadLE32(b, 44), 55);
  EXPECT_EQ(ReadLE32(b, 48), 2);
  EXPECT_EQ(std::string(b.begin() + 52, b.end()), "abcxy");
}

TEST(Archive, MediaIndexWithNameLength32HasFortyByteEntries) {
  auto built = BuildArchive(ArchiveFormat::Media, {{"bg01", Bytes("1234")}, {"bg02", Bytes("5")}}, 32);
  ASSERT_TRUE(built.ok()) << built.error();
  const auto& b = built.value();
  EXPECT_EQ(ReadLE32(b, 0), 2);
  EXPECT_EQ(ReadLE32(b, 4), 32);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[8 + 40])), "bg02");
  EXPECT_EQ(ReadLE32(b, 8 + 32), 88);      // offset of the first member
  EXPECT_EQ(ReadLE32(b, 8 + 40 + 32), 92);  // second entry starts 40 bytes later
  EXPECT_EQ(ReadLE32(b, 8 + 40 + 36), 1);

  auto parsed = ParseArchiveIndex(b, ArchiveFormat::Media, static_cast<int64_t>(b.size()));
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  EXPECT_EQ(parsed->nameLength, 32);
  EXPECT_EQ(parsed->Name(0), "BG01");
  EXPECT_EQ(parsed->Name(1), "BG02");
  EXPECT_EQ(parsed->StoredName(1), "bg02");
}

TEST(Archive, LookupIgnoresCaseAndTheFirstDuplicateWins) {
  TempDir dir;
  auto built = BuildArchive(ArchiveFormat::Script, {{"main", Bytes("one")}, {"MAIN", Bytes("two")}});
  WriteBytes(dir / "kv_data.kvl", built.value());
  auto opened = OpenArchiveIndex(dir / "kv_data.kvl", ArchiveFormat::Script);
  ASSERT_TRUE(opened.ok());
  for (const char* name : {"MAIN", "Main", "main"}) EXPECT_EQ(opened->Lookup(name), 0) << name;
  EXPECT_EQ(opened->Lookup("other"), -1);
  auto data = ReadMember(*opened, 0);
  ASSERT_TRUE(data);
  EXPECT_EQ(std::string(data->begin(), data->end()), "one");
}

TEST(Archive, LookupUpperCasesOnlyOutsideDoubleByteCharacters) {
  // "\x82\x61" is one double-byte character whose trail byte is an 'a': it
  // is not upper-cased, so it differs from "\x82\x41".
  auto bytes = BuildArchive(ArchiveFormat::Media,
                            {{"\x82\x61x", {}}, {"\x82\x41x", {}}, {"ab\x82", {}}, {"se_01", {}}, {"Se_01", {}}})
                   .value();
  auto index = ParseArchiveIndex(bytes, ArchiveFormat::Media, static_cast<int64_t>(bytes.size())).value();
  EXPECT_EQ(index.Lookup("\x82\x61X"), 0);
  EXPECT_EQ(index.Lookup("\x82\x41x"), 1);
  EXPECT_EQ(index.Lookup("\x82\x61" "a"), -1);
  EXPECT_EQ(index.Lookup("AB\x82"), 2);  // a lead byte without its trail byte at the end
  EXPECT_EQ(index.Lookup("SE_01"), 3);
  EXPECT_EQ(index.Lookup(""), -1);
  EXPECT_EQ(index.Name(0), "\x82\x61X");
}

TEST(Archive, MemberCountIsCheckedAgainstTheFileAtItsLimit) {
  // A script index of n entries needs 4 + 24 n bytes: n = 1000 fits 24004
  // bytes exactly; n = 1001 does not, and is refused naming the field.
  TempDir dir;
  for (int32_t count : {1000, 1001}) {
    std::vector<uint8_t> bytes(24004, 0);
    bytes[0] = static_cast<uint8_t>(count);
    bytes[1] = static_cast<uint8_t>(count >> 8);
    for (int i = 0; i < 1000; ++i) bytes[4 + 24 * i] = static_cast<uint8_t>('a' + i % 26);
    WriteBytes(dir / "kv_data.kvl", bytes);
    auto opened = OpenArchiveIndex(dir / "kv_data.kvl", ArchiveFormat::Script);
    auto parsed = ParseArchiveIndex(bytes, ArchiveFormat::Script, static_cast<int64_t>(bytes.size()));
    if (count == 1000) {
      ASSERT_TRUE(opened.ok()) << opened.error();
      EXPECT_EQ(opened->count, 1000);
      EXPECT_EQ(opened->Lookup("Z"), 25);
      EXPECT_TRUE(parsed.ok());
    } else {
      ASSERT_FALSE(opened.ok());
      EXPECT_NE(opened.error().find("member count 1001"), std::string::npos) << opened.error();
      EXPECT_NE(opened.error().find("24028"), std::string::npos) << opened.error();
      EXPECT_EQ(parsed.error(), opened.error());
    }
  }
  // A count the file cannot hold is refused however large, before any allocation.
  std::vector<uint8_t> header;
  AppendLE32(header, INT32_MAX);
  AppendLE32(header, kMaxMediaNameLength);
  EXPECT_NE(ParseArchiveIndex(header, ArchiveFormat::Media, 1LL << 40).error().find("member count"), std::string::npos);
}

TEST(Archive, IndexMemoryIsProportionalToItsEntries) {
  // 20,000 entries read through the file reader, each slice of the index
  // replaced by compact arrays: a few tens of bytes per entry with the names.
  std::vector<ArchiveMember> members;
  for (int i = 0; i < 20000; ++i) members.push_back({"ev_" + std::to_string(100000 + i), {}});
  TempDir dir;
  WriteBytes(dir / "m.kvl", BuildArchive(ArchiveFormat::Media, members, 200).value());
  auto index = OpenArchiveIndex(dir / "m.kvl", ArchiveFormat::Media).value();
  EXPECT_LE(index.MemoryBytes(), 20000u * (9 + 40));  // names of 9 bytes, 40 bytes of arrays and table
  for (int i : {0, 12345, 19999}) EXPECT_EQ(index.Lookup("EV_" + std::to_string(100000 + i)), i);
  EXPECT_EQ(index.StoredName(19999), "ev_119999");
  EXPECT_EQ(index.StoredName(20000), "");
}

TEST(Archive, DamagedIndexesAreRefused) {
  struct Case {
    const char* what;
    ArchiveFormat format;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> hugeCount;
  AppendLE32(hugeCount, 1000000);
  std::vector<uint8_t> negative;
  AppendLE32(negative, -1);
  std::vector<uint8_t> overlongNames;
  AppendLE32(overlongNames, 1);
  AppendLE32(overlongNames, 1 << 30);
  std::vector<uint8_t> nameFieldZero;
  AppendLE32(nameFieldZero, 0);
  AppendLE32(nameFieldZero, 0);
  std::vector<uint8_t> truncated = BuildArchive(ArchiveFormat::Script, {{"a", Bytes("x")}, {"b", Bytes("y")}}).value();
  truncated.resize(30);
  const Case cases[] = {
      {"empty file", ArchiveFormat::Script, {}},
      {"count beyond the file", ArchiveFormat::Script, hugeCount},
      {"negative count", ArchiveFormat::Script, negative},
      {"name field larger than the file", ArchiveFormat::Media, overlongNames},
      {"index cut short", ArchiveFormat::Script, truncated},
      {"name field of zero bytes", ArchiveFormat::Media, nameFieldZero},
  };
  TempDir dir;
  for (const auto& c : cases) {
    WriteBytes(dir / "a.kvl", c.bytes);
    auto result = OpenArchiveIndex(dir / "a.kvl", c.format);
    EXPECT_FALSE(result.ok()) << c.what;
    EXPECT_FALSE(result.error().empty()) << c.what;
  }
}

TEST(Archive, MemberReachingPastTheEndIsMissing) {
  TempDir dir;
  auto bytes = BuildArchive(ArchiveFormat::Media, {{"ok", Bytes("good")}, {"bad", Bytes("data")}}).value();
  // Point the second member's size past the end of the file.
  const size_t sizeField = 8 + 40 + 36;
  bytes[sizeField] = 200;
  WriteBytes(dir / "m.kvl", bytes);
  auto opened = OpenArchiveIndex(dir / "m.kvl", ArchiveFormat::Media);
  ASSERT_TRUE(opened.ok());
  EXPECT_TRUE(ReadMember(*opened, 0));
  EXPECT_FALSE(opened->MemberInBounds(1));
  EXPECT_FALSE(ReadMember(*opened, 1));
  EXPECT_FALSE(ReadMember(*opened, 2));
}

TEST(Archive, BuildRefusesNamesThatDoNotFit) {
  EXPECT_FALSE(BuildArchive(ArchiveFormat::Script, {{"sixteen_chars_xx", {}}}).error().empty());
  EXPECT_TRUE(BuildArchive(ArchiveFormat::Script, {{"fifteen_chars_x", {}}}).error().empty());
  EXPECT_FALSE(BuildArchive(ArchiveFormat::Media, {{"abcd", {}}}, 4).error().empty());
}

TEST(ArchiveFamilies, FallbackFolderRules) {
  TempDir game, cd;
  auto archive = BuildArchive(ArchiveFormat::Media, {{"x", Bytes("1")}}).value();
  for (const char* name : {"kv_gra.kvl", "kv_gra2.kvl", "kv_gra3.kvl", "kv_bgm.kvl", "kv_wav1.kvl", "kv_anim2.kvl"})
    WriteBytes(cd / name, archive);
  WriteBytes(game / "kv_se0.kvl", archive);

  GameConfig config;
  config.kvdGra = 2;
  config.kvdAnim = 1;
  ArchiveSet set;
  set.OpenMediaIndexes(game.path(), cd.path() + "/", config);
  // Only the first two picture archives may come from the fallback folder.
  EXPECT_EQ(set.pictures[0].path, cd / "kv_gra.kvl");
  EXPECT_EQ(set.pictures[1].path, cd / "kv_gra2.kvl");
  EXPECT_TRUE(set.pictures[2].Absent());
  // Music always may; waves only when KVD_WAV allows; animation 2 needs KVD_ANIM >= 2.
  EXPECT_EQ(set.music.path, cd / "kv_bgm.kvl");
  EXPECT_TRUE(set.waves[0].Absent());
  EXPECT_TRUE(set.animations[1].Absent());
  EXPECT_EQ(set.effects[0].path, game / "kv_se0.kvl");

  // The fallback is a plain prefix: no separator is inserted.
  EXPECT_EQ(ChooseMediaPath(game.path(), cd.path() + "/kv_", "bgm.kvl", true), cd / "kv_bgm.kvl");
  // A local copy always wins.
  WriteBytes(game / "kv_bgm.kvl", archive);
  EXPECT_EQ(ChooseMediaPath(game.path(), cd.path() + "/", "kv_bgm.kvl", true), game / "kv_bgm.kvl");
}

}  // namespace
}  // namespace kv
