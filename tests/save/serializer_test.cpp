// Records described once by their Sync: the bytes it writes, reading cut or
// refused input without looking past it, and the fields a visit shows.

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "save/save_format.h"
#include "save/serializer.h"

namespace kv::save {
namespace {

// A record with a field of every kind.
struct Sample {
  uint8_t small = 0;
  uint16_t medium = 0;
  int32_t value = 0;
  int32_t flag = 0;
  uint64_t large = 0;
  std::string name;
  std::array<uint8_t, 3> bytes{};
  std::array<int32_t, 2> values{};
  std::string counted;
};
void Sync(Serializer& s, Sample& r) {
  const size_t start = s.position();
  s.U8(r.small, "small");
  s.U16(r.medium, "medium");
  s.I32(r.value, "value");
  s.Flag(r.flag, "flag");
  s.U64(r.large, "large");
  s.Text(r.name, 6, "name");
  s.Fill(1, ' ');
  s.Bytes(r.bytes, "bytes");
  s.I32s(r.values, {"values", 7});
  s.CountedText(r.counted, 4, "counted");
  s.PadTo(start + 44);
}

Sample Filled() {
  Sample r;
  r.small = 0x81;
  r.medium = 0x1234;
  r.value = -2;
  r.flag = 1;
  r.large = 0x0102030405060708ull;
  r.name = "ab\x82\xa0\x82\xa2";  // the second two-byte character does not fit
  r.bytes = {7, 8, 9};
  r.values = {1, -1};
  r.counted = "xyz";
  return r;
}

std::vector<uint8_t> Write(Sample r) {
  std::vector<uint8_t> out;
  Serializer s = Serializer::Writer(out);
  Sync(s, r);
  EXPECT_TRUE(s.ok()) << s.error();
  return out;
}

Serializer Read(std::span<const uint8_t> bytes, Sample& r) {
  Serializer s = Serializer::Reader(bytes);
  Sync(s, r);
  return s;
}

TEST(Serializer, WritesLittleEndianFieldsAndReadsThemBack) {
  const std::vector<uint8_t> bytes = Write(Filled());
  const std::vector<uint8_t> expected = {
      0x81, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03,
      0x02, 0x01, 'a',  'b',  0x82, 0xa0, 0x00, 0x00, ' ',  7,    8,    9,    1,    0,    0,    0,    0xFF,
      0xFF, 0xFF, 0xFF, 3,    'x',  'y',  'z',  0,    0,    0};
  EXPECT_EQ(bytes, expected);

  Sample back;
  const Serializer s = Read(bytes, back);
  ASSERT_TRUE(s.ok()) << s.error();
  EXPECT_EQ(s.position(), bytes.size());
  EXPECT_EQ(back.value, -2);
  EXPECT_EQ(back.large, 0x0102030405060708ull);
  EXPECT_EQ(back.name, "ab\x82\xa0");
  EXPECT_EQ(back.values, (std::array<int32_t, 2>{1, -1}));
  EXPECT_EQ(Write(back), bytes);
}

// Input cut anywhere: the field it ends in is named, and it and the fields
// after it keep what they held.
TEST(Serializer, ReadingCutInputStopsAtTheFieldItEndsIn) {
  const std::vector<uint8_t> bytes = Write(Filled());
  const std::vector<uint8_t> empty = Write(Sample{});
  struct Span { size_t start, end; const char* name; };
  const Span fields[] = {{0, 1, "small"},    {1, 3, "medium"}, {3, 7, "value"},     {7, 11, "flag"},
                         {11, 19, "large"},  {19, 25, "name"}, {25, 26, "the padding"}, {26, 29, "bytes"},
                         {29, 37, "values 7"}, {37, 41, "counted"}, {41, 44, "the padding"}};
  for (size_t n = 0; n < bytes.size(); ++n) {
    const Span* cut = nullptr;
    for (const Span& f : fields)
      if (!cut && f.end > n) cut = &f;
    Sample r;
    const Serializer s = Read(std::span(bytes).first(n), r);
    EXPECT_EQ(s.error(), std::string(cut->name) + " is cut short") << n;
    const std::vector<uint8_t> again = Write(r);
    EXPECT_TRUE(std::equal(again.begin(), again.begin() + cut->start, bytes.begin())) << n;
    EXPECT_TRUE(std::equal(again.begin() + cut->start, again.end(), empty.begin() + cut->start)) << n;
  }
}

TEST(Serializer, RefusalsNameTheFieldInItsContext) {
  std::vector<uint8_t> bytes = Write(Filled());
  struct Case { const char* what; size_t at; uint8_t value; const char* error; };
  for (const Case& c : {Case{"counted text longer than its field", 37, 5, "list: record 2: counted is 5 bytes long (at most 4)"},
                        Case{"NUL in a counted text", 39, 0, "list: record 2: counted holds a NUL"}}) {
    std::vector<uint8_t> bad = bytes;
    bad[c.at] = c.value;
    Serializer s = Serializer::Reader(bad);
    Sample r;
    {
      Serializer::Context outer(s, "list");
      Serializer::Context context(s, {"record", 2});
      Sync(s, r);
    }
    s.Fail("a later failure");  // the first one is kept
    EXPECT_EQ(s.error(), c.error) << c.what;
  }

  // Writing cuts a counted text to its longest, never inside a character.
  Sample r = Filled();
  r.counted = "xyz\x82\xa0";
  EXPECT_EQ(Write(r)[37], 3);

  // A record whose fields outgrow its size is refused, not written long.
  std::string text;
  std::vector<uint8_t> out;
  Serializer s = Serializer::Writer(out);
  s.Text(text, 8, "text");
  s.PadTo(6);
  EXPECT_EQ(s.error(), "the fields run past byte 6");
}

// A visit shows each named field at its place in the file, with the value
// the record holds there.
TEST(Serializer, VisitsShowTheSlotFieldsWhereTheFileHasThem) {
  SlotFile file;
  for (int i = 0; i < kRecordValues; ++i) file.record[i] = 1000 + i;
  file.names.speakerName = "Aoi";
  std::map<std::string, Field> shown;
  VisitFields(file, [&](const Field& field) {
    EXPECT_TRUE(shown.emplace(field.name.ToString(), field).second) << "shown twice: " << field.name.ToString();
    // The record's values lie at their indices.
    if (field.offset >= kInterpreter.offset && field.offset < kInterpreter.offset + kInterpreter.size) {
      EXPECT_TRUE(field.kind == FieldKind::Number || field.kind == FieldKind::Flag) << field.name.ToString();
      EXPECT_EQ(field.number, 1000 + static_cast<int64_t>(field.offset - kInterpreter.offset) / 4)
          << field.name.ToString();
    }
  });
  struct Place { const char* name; size_t offset, size; };
  for (const Place& p : {Place{"date", 0, 19}, Place{"comment", 96, 32}, Place{"F", 128, 128},
                         Place{"V", 1280, 4000}, Place{"callDepth", 17570, 4}, Place{"pageEmpty", 17570 + 32 * 4, 4},
                         Place{"lineBuf", 31826, 2048}, Place{"the name of call frame 9", 33874 + 240, 30},
                         Place{"spriteLine", 33874 + 360, 60}, Place{"speakerName", 33874 + 540, 20},
                         Place{"string slot 9", 34898 + 9 * 64, 64}, Place{"page history voices 19", 82178 + 19 * 256, 256},
                         Place{"page history layouts", 87298, 80}, Place{"thumbnail", 87378, 57600}}) {
    ASSERT_TRUE(shown.count(p.name)) << p.name;
    EXPECT_EQ(shown[p.name].offset, p.offset) << p.name;
    EXPECT_EQ(shown[p.name].size, p.size) << p.name;
  }
  EXPECT_EQ(*shown["speakerName"].text, "Aoi");
  EXPECT_EQ(shown["windowOpen"].kind, FieldKind::Flag);
}

// The load checks take the text fields from the same visit; the header's
// texts were never among them.
TEST(Serializer, HeaderTextsFillingTheirFieldsStillLoad) {
  SlotFile file;
  std::vector<uint8_t> bytes = EncodeSlotFile(file);
  std::memset(bytes.data() + kTitleOffset, 'T', kTitleSize);
  std::memset(bytes.data() + kCommentOffset, 'C', kCommentSize);
  const Result<SlotFile> back = DecodeSlotFile(bytes);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->header.title.size(), kTitleSize);
  EXPECT_EQ(CheckRecord(*back), "");
}

TEST(Serializer, PlaylistTitlesWithoutNulAndListsEndingEarly) {
  Playlists p;
  p.scenes[1] = {{5, 6, -1, 7}};
  std::vector<uint8_t> bytes = EncodeKaisoFile(p);
  std::memset(bytes.data() + 2000, 'x', 64);
  bytes[2000 + 62] = 0x82;  // a two-byte character across the 63rd and 64th bytes
  const Result<Playlists> back = DecodeKaisoFile(bytes);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->titles[0], std::string(62, 'x'));
  EXPECT_EQ(back->scenes[1][1], 6);
  EXPECT_EQ(back->scenes[1][3], 0);  // after the list's end
}

}  // namespace
}  // namespace kv::save
