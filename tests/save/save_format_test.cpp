// The save file layouts, byte for byte: the slot file, the global file with
// its checksum, and the playlist dump.

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>

#include "base/bitmap.h"
#include "core/engine_state.h"
#include "save/save_format.h"

namespace kv::save {
namespace {

// Assembles the four bytes at the offset in little-endian order. The top byte is widened to
// unsigned before its shift, so setting the sign bit does not overflow int. The final cast gives
// negatives back: FF FF FF FF reads as -1.
int32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24);
}

// Reads a text field of fixed size. strnlen stops at the first NUL or at the field's end, so a
// field filled to its last byte comes back whole and nothing past the field is read.
std::string TextAt(const std::vector<uint8_t>& b, size_t at, size_t size) {
  const char* p = reinterpret_cast<const char*>(b.data() + at);
  return std::string(p, strnlen(p, size));
}

// A snapshot with a different value in every field.
SlotFile Distinct() {
  SlotFile f;
  // The title ends in a two-byte character, so the round trip shows such bytes pass through
  // unchanged.
  f.header = {"2024/05/06 07:08:09", "Chapter \x82\xa0", "note"};
  // Each array gets a value at its first and its last index, so the offset table below pins both
  // ends of every block. For example, flagsF[127] landing at 255 shows that the block spans
  // 128..255.
  f.flagsF[0] = 0x01;
  f.flagsF[127] = 0x80;
  f.reserved[0] = 0x11;
  f.reserved[1023] = 0x12;
  f.v[0] = -1;
  f.v[999] = 999;
  f.s[0] = 3;
  f.s[199] = -199;
  f.readMarks[0] = 0x21;
  f.readMarks[10239] = 0x22;
  f.flagsT[0] = 0x31;
  f.flagsT[1249] = 0x32;
  // Record slot i holds 1000 + i, so the value found at 17570 + i * 4 tells which slot was written
  // there.
  for (int i = 0; i < kRecordValues; ++i) f.record[i] = 1000 + i;
  f.backlog[0] = 'a';
  f.backlog[13999] = 'z';
  f.lineBuf = "line";
  // The name of frame i lands at 33874 + i * 30 in the names record; the text table checks frames
  // 0 and 8.
  for (size_t i = 0; i < kFrameNames; ++i) f.names.frameNames[i] = "frame" + std::to_string(i);
  f.names.scriptName = "script";
  f.names.loadedName = "loaded";
  f.names.backgroundName = "BG01";
  f.names.spriteLine = "B01,B02";
  f.names.overlayName = "OV";
  f.names.recordedScript = "rec";
  f.names.loopEffectName = "SEH01";
  f.names.lastVoiceName = "V001";
  f.names.speakerName = "Aoi";
  for (int i = 0; i < 10; ++i) f.strings[i] = "str" + std::to_string(i);
  f.textGrid[0] = 'T';
  f.textGrid[1999] = 't';
  f.colourGrid[0] = 4;
  // Every history entry differs from the others: its grid starts with 'A' + i, its overlay weight
  // is 100 + i and its layout alternates 0 and 1. Entry 19 therefore shows up at the last stride
  // of each block.
  for (int i = 0; i < kHistoryEntries; ++i) {
    f.history.grids[i][0] = static_cast<uint8_t>('A' + i);
    f.history.overlayWeights[i] = 100 + i;
    f.history.scenes[i] = "BG" + std::to_string(i) + ",B1";
    f.history.voices[i] = "V" + std::to_string(i) + " ";
    f.history.layouts[i] = i % 2;
  }
  // The thumbnail block starts at 87378, and its last byte, index 57599, is the last byte of the
  // file, 144977.
  f.thumbnail[0] = 0x41;
  f.thumbnail[57599] = 0x42;
  return f;
}

TEST(SlotLayout, EveryFieldLiesAtItsOffset) {
  const std::vector<uint8_t> b = EncodeSlotFile(Distinct());
  // The size is the sum of the blocks. The last block is the 57600-byte thumbnail at 87378, and
  // 87378 + 57600 = 144978.
  ASSERT_EQ(b.size(), 144978u);

  // Header.
  EXPECT_EQ(TextAt(b, 0, 19), "2024/05/06 07:08:09");
  // Two spaces separate the 19-byte date from the title, which starts at 21.
  EXPECT_EQ(b[19], ' ');
  EXPECT_EQ(b[20], ' ');
  EXPECT_EQ(TextAt(b, 21, 73), "Chapter \x82\xa0");
  EXPECT_EQ(TextAt(b, 96, 32), "note");
  // Byte offsets of single bytes and 32-bit values, as the table lists them.
  struct Byte { size_t at; uint8_t value; };
  // Grid entry 19 lies 19 * 2000 bytes past the first grid at 39538, so each page grid takes 2000
  // bytes.
  for (const Byte& c : std::initializer_list<Byte>{
           {128, 0x01}, {255, 0x80}, {256, 0x11}, {1279, 0x12}, {6080, 0x21}, {16319, 0x22}, {16320, 0x31},
           {17569, 0x32}, {17826, 'a'}, {31825, 'z'}, {35538, 'T'}, {37537, 't'}, {37538, 4}, {39538, 'A'},
           {39538 + 19 * 2000, 'A' + 19}, {87378, 0x41}, {144977, 0x42}})
    EXPECT_EQ(b[c.at], c.value) << "byte " << c.at;
  struct Word { size_t at; int32_t value; };
  // The layout at 87298 + 4 belongs to entry 1, which holds 1 % 2 = 1.
  for (const Word& c : std::initializer_list<Word>{
           {1280, -1}, {1280 + 999 * 4, 999}, {5280, 3}, {5280 + 199 * 4, -199}, {17570, 1000}, {17570 + 26 * 4, 1026},
           {17570 + 63 * 4, 1063}, {79538, 100}, {79538 + 19 * 4, 119}, {87298 + 4, 1}})
    EXPECT_EQ(Le32(b, c.at), c.value) << "value at " << c.at;
  struct Text { size_t at, size; const char* text; };
  // The names record at 33874 keeps its fields at fixed places. Nine 30-byte frame names come
  // first, then scriptName at +270, loadedName at +300, the background at +330 and a 60-byte
  // spriteLine at +360. Further 30-byte fields follow, up to the 20-byte speaker at +540.
  for (const Text& c : std::initializer_list<Text>{
           {31826, 2048, "line"}, {33874, 30, "frame0"}, {33874 + 8 * 30, 30, "frame8"}, {33874 + 270, 30, "script"},
           {33874 + 300, 30, "loaded"}, {33874 + 330, 30, "BG01"}, {33874 + 360, 60, "B01,B02"},
           {33874 + 420, 30, "OV"}, {33874 + 450, 30, "rec"}, {33874 + 480, 30, "SEH01"}, {33874 + 510, 30, "V001"},
           {33874 + 540, 20, "Aoi"}, {34898, 64, "str0"}, {34898 + 9 * 64, 64, "str9"}, {79618, 128, "BG0,B1"},
           {79618 + 19 * 128, 128, "BG19,B1"}, {82178, 256, "V0 "}, {82178 + 19 * 256, 256, "V19 "}})
    EXPECT_EQ(TextAt(b, c.at, c.size), c.text) << "text at " << c.at;
  // The unused tail of the names record stays zero.
  for (size_t at = 33874 + 560; at < 33874 + 1024; ++at) ASSERT_EQ(b[at], 0) << at;

  // And everything comes back.
  Result<SlotFile> back = DecodeSlotFile(b);
  ASSERT_TRUE(back.ok()) << back.error();
  // Encoding the decoded file again must give the same bytes. This covers every field, including
  // those the tables above skip.
  EXPECT_EQ(EncodeSlotFile(*back), b);
  EXPECT_EQ(back->header.title, "Chapter \x82\xa0");
  EXPECT_EQ(back->names.spriteLine, "B01,B02");
  EXPECT_EQ(back->history.voices[19], "V19 ");
}

TEST(SlotLayout, TextIsCutToItsFieldWithoutSplittingACharacter) {
  SlotFile f;
  // Text is cut on whole characters. 71 bytes plus a two-byte character need 73 bytes, one more
  // than the 72 the title holds, so the character is dropped whole.
  f.header.title = std::string(71, 'x') + "\x82\xa0\x82\xa0";  // 75 bytes: room for 72
  f.header.comment = std::string(29, 'c') + "\x82\xa0";       // 31 bytes: room for 30
  f.names.speakerName = std::string(25, 's');
  f.lineBuf = std::string(3000, 'L');
  const std::vector<uint8_t> b = EncodeSlotFile(f);
  EXPECT_EQ(TextAt(b, 21, 73), std::string(71, 'x'));  // the two-byte character does not fit whole
  // The two bytes after the 73 read as the title stay zero.
  EXPECT_EQ(b[94], 0);
  EXPECT_EQ(b[95], 0);
  EXPECT_EQ(TextAt(b, 96, 32), std::string(29, 'c'));
  // A 20-byte field keeps 19 bytes of text and its NUL, just as the 2048-byte lineBuf keeps 2047.
  EXPECT_EQ(TextAt(b, 33874 + 540, 20), std::string(19, 's'));
  EXPECT_EQ(TextAt(b, 31826, 2048), std::string(2047, 'L'));
  EXPECT_EQ(b[31826 + 2047], 0);

  // A field without a NUL in a foreign file ends at its end.
  std::vector<uint8_t> foreign = b;
  std::memset(foreign.data() + 33874 + 540, 'q', 20);
  Result<SlotFile> back = DecodeSlotFile(foreign);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->names.speakerName, std::string(20, 'q'));
}

TEST(SlotLayout, FilesOfAnyOtherSizeAreRefused) {
  // Sizes one below and one above the slot size are refused, as are empty and tiny input and
  // 10884, the size of a global file. Each message names the byte count.
  for (size_t size : {size_t{0}, size_t{128}, size_t{144977}, size_t{144979}, size_t{10884}}) {
    std::vector<uint8_t> bytes(size, 0);
    Result<SlotFile> r = DecodeSlotFile(bytes);
    EXPECT_FALSE(r.ok()) << size;
    EXPECT_NE(r.error().find(std::to_string(size) + " bytes"), std::string::npos) << r.error();
  }
}

// Each checked value at its bounds: the last value a save of ours can hold
// is accepted, the first beyond it is refused naming the field.
TEST(SlotLayout, RecordValuesAreCheckedAtTheirBounds) {
  // This record sits at the edge of every checked range and passes, so each case below changes one
  // value of a record known to be valid.
  SlotFile good;
  good.record[kLogRow] = 200;
  // logPos must lie in row logRow, with 70 positions to a row. With logRow 200 it runs from 14000
  // to 14069, the two ends that the cases below test.
  good.record[kLogPos] = 200 * 70 + 69;
  // A depth of 9 puts every frame in use, and a frame in use needs a name, so all frame names are
  // set.
  good.record[kCallDepth] = 9;
  for (auto& name : good.names.frameNames) name = "caller";
  // CheckRecord alone accepts this position. Checking it against the game's scripts refuses it, as
  // the position test shows.
  good.record[kResumePos] = 16777215;  // a block without an end: the script just ends
  ASSERT_EQ(CheckRecord(good), "");

  struct Case { int index; int32_t valid, invalid; const char* named; };
  for (const Case& c : std::initializer_list<Case>{{kCallDepth, 9, 10, "callDepth"},
                                                   {kCallDepth, 0, -1, "callDepth"},
                                                   {kCallResume + 8, 0, -1, "call frame 9"},
                                                   {kWaitTicks, 65535, 65536, "waitTicks"},
                                                   {kWaitTicks, 0, -1, "waitTicks"},
                                                   {kCharDelay, 65536, 65537, "charDelay"},
                                                   {kCharDelay, 0, -1, "charDelay"},
                                                   {kClickWait, 2, 3, "clickWait"},
                                                   {kClickWait, 5, 6, "clickWait"},
                                                   {kClickWait, 0, -1, "clickWait"},
                                                   {kEngineMode, 0, -1, "engineMode"},
                                                   {kEngineMode, 1, 2, "engineMode"},
                                                   {kEngineMode, 1, ModeMapScreen, "engineMode"},
                                                   {kEngineMode, 1, ModeHistoryView, "engineMode"},
                                                   {kLayout, 1, 2, "layout"},
                                                   {kLayout, 0, -1, "layout"},
                                                   {kWindowOpen, 1, 2, "windowOpen"},
                                                   {kScriptRunning, 0, -1, "scriptRunning"},
                                                   {kPageEmpty, 1, 1 << 20, "pageEmpty"},
                                                   {kTextRow, 0, -1, "textRow"},
                                                   {kTextCol, 9999, 10000, "textCol"},
                                                   {kLogRow, 200, 201, "logRow"},
                                                   {kLogPos, 200 * 70 + 69, 200 * 70 + 70, "logPos"},
                                                   {kLogPos, 200 * 70, 200 * 70 - 1, "logPos"},
                                                   {kLineStart, 0, -1, "lineStart"},
                                                   {kResumePos, 0, -1, "resumePos"},
                                                   {kColumn, 2047, 2048, "column"},
                                                   {kPageCounter, 0, -1, "pageCounter"}}) {
    // The valid value must pass, and the invalid one must give a message naming the field. Frame
    // messages count from 1, so kCallResume + 8 is "call frame 9".
    SlotFile file = good;
    file.record[c.index] = c.valid;
    EXPECT_EQ(CheckRecord(file), "") << c.named << " " << c.valid;
    file.record[c.index] = c.invalid;
    EXPECT_NE(CheckRecord(file).find(c.named), std::string::npos) << c.named << " " << c.invalid;
  }

  // A call frame in use names its script; one past the depth may be empty.
  SlotFile file = good;
  // With depth 3, frames 0 to 2 are in use. Emptying index 3 is allowed; emptying index 2 is
  // refused as "call frame 3".
  file.record[kCallDepth] = 3;
  file.names.frameNames[3].clear();
  EXPECT_EQ(CheckRecord(file), "");
  file.names.frameNames[2].clear();
  EXPECT_NE(CheckRecord(file).find("call frame 3"), std::string::npos) << CheckRecord(file);
}

// Text fields are written with their NUL inside: a field filled to its last
// byte is damage, one byte less is the longest text a save holds.
TEST(SlotLayout, TextFieldsWithoutTheirNulAreRefused) {
  SlotFile good;
  good.names.loadedName = "main";
  const std::vector<uint8_t> bytes = EncodeSlotFile(good);
  struct Case { size_t offset, size; const char* named; };
  for (const Case& c : std::initializer_list<Case>{{kNames.offset, 30, "call frame 1"},
                                                   {kNames.offset + 8 * 30, 30, "call frame 9"},
                                                   {kNames.offset + 270, 30, "scriptName"},
                                                   {kNames.offset + 300, 30, "loadedName"},
                                                   {kNames.offset + 360, 60, "spriteLine"},
                                                   {kNames.offset + 540, 20, "speakerName"},
                                                   {kLineBuf.offset, 2048, "lineBuf"},
                                                   {kStrings.offset + 3 * 64, 64, "string slot 3"},
                                                   {kHistoryScenes.offset + 19 * 128, 128, "page history scene 19"},
                                                   {kHistoryVoices.offset, 256, "page history voices 0"}}) {
    std::vector<uint8_t> b = bytes;
    // Only the first size - 1 bytes are filled, so the last byte keeps the NUL the encoder wrote
    // after the good file's short texts. This is the longest text that passes.
    std::memset(b.data() + c.offset, 'A', c.size - 1);
    Result<SlotFile> longest = DecodeSlotFile(b);
    ASSERT_TRUE(longest.ok());
    EXPECT_EQ(CheckRecord(*longest), "") << c.named;
    b[c.offset + c.size - 1] = 'A';
    // Decoding still succeeds with the NUL gone. The refusal comes from CheckRecord, whose message
    // must name the field.
    Result<SlotFile> full = DecodeSlotFile(b);
    ASSERT_TRUE(full.ok());
    EXPECT_NE(CheckRecord(*full).find(c.named), std::string::npos) << c.named << ": " << CheckRecord(*full);
  }
}

// Positions are checked against the game's scripts: inside the script, at
// the start of a line (or its very end), in a script the game has.
TEST(SlotLayout, ScriptPositionsMustBeLineStartsInsideTheirScript) {
  // "main": "one" at 0, "two" at 4, 8 bytes; "sub": "alpha" at 0, "beta" at 6, 11 bytes.
  const std::map<std::string, std::string> game = {{"MAIN", std::string("one\0two\0", 8)},
                                                   {"SUB", std::string("alpha\0beta\0", 11)}};
  int reads = 0;
  // Names are looked up upper-cased, so "main" and "Main" find the same script. The counter
  // records how many times scripts are read.
  const ScriptSource scripts = [&](std::string_view name) -> std::optional<std::vector<uint8_t>> {
    ++reads;
    std::string upper(name);
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    auto it = game.find(upper);
    if (it == game.end()) return std::nullopt;
    return std::vector<uint8_t>(it->second.begin(), it->second.end());
  };
  SlotFile good;
  good.names.loadedName = "sub";
  good.record[kCallDepth] = 2;
  good.names.frameNames[0] = "main";
  good.names.frameNames[1] = "Main";
  // Frame 0 resumes at "two" (4) and frame 1 at 8, the very end of MAIN. resumePos 11 is the end
  // of SUB, the loaded script, and lineStart 6 is "beta".
  good.record[kCallResume + 0] = 4;
  good.record[kCallResume + 1] = 8;
  good.record[kResumePos] = 11;
  good.record[kLineStart] = 6;
  ASSERT_EQ(CheckScriptPositions(good, scripts), "");
  // Three names are checked ("sub", "main" and "Main"), yet only two reads happen, so names
  // differing only in case share one read.
  EXPECT_EQ(reads, 2);  // each script read once

  struct Case { int index; int32_t value; const char* named; };
  // 12 is one past SUB's 11 bytes. 5 is the NUL ending "alpha" and 1 lies inside it, so neither
  // starts a line. 9 is past MAIN's 8 bytes, and 3 is the NUL after "one".
  for (const Case& c : std::initializer_list<Case>{{kResumePos, 12, "outside"},
                                                   {kResumePos, 1049005, "outside"},
                                                   {kResumePos, 16777215, "outside"},
                                                   {kResumePos, 5, "not the start of a line"},
                                                   {kLineStart, 1, "not the start of a line"},
                                                   {kLineStart, 12, "outside"},
                                                   {kCallResume + 1, 9, "call frame 2"},
                                                   {kCallResume + 0, 3, "call frame 1"}}) {
    SlotFile bad = good;
    bad.record[c.index] = c.value;
    EXPECT_NE(CheckScriptPositions(bad, scripts).find(c.named), std::string::npos) << c.index << " " << c.value;
  }
  SlotFile bad = good;
  bad.names.frameNames[1] = "gone";
  EXPECT_NE(CheckScriptPositions(bad, scripts).find("\"gone\" is not in this game"), std::string::npos);
  bad = good;
  bad.names.loadedName = "gone";
  EXPECT_NE(CheckScriptPositions(bad, scripts).find("\"gone\" is not in this game"), std::string::npos);
  // A frame past the depth is not looked at.
  bad = good;
  // Depth is 2, so frame index 2 is past it: neither its unknown script nor its position 999 is
  // looked at.
  bad.names.frameNames[2] = "gone";
  bad.record[kCallResume + 2] = 999;
  EXPECT_EQ(CheckScriptPositions(bad, scripts), "");
}

TEST(SlotLayout, ThumbnailAveragesTheBlocksOfTheScene) {
  Bitmap scene(800, 600);
  // Pixels are stored blue, green, red, so 0x0000FF puts 255 in the red byte.
  scene.Fill(0x0000FF);  // red
  // The right half blue; one 5 x 5 block at the top left white on its left
  // two columns (2/5 white, 3/5 red).
  for (int y = 0; y < 600; ++y)
    for (int x = 400; x < 800; ++x) {
      uint8_t* p = scene.Row(y) + x * 3;
      // Byte 0 is blue, so this makes the right half of the scene blue.
      p[0] = 255, p[1] = 0, p[2] = 0;
    }
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 2; ++x) std::memset(scene.Row(y) + x * 3, 255, 3);
  const auto thumb = MakeThumbnail(scene);
  auto pixel = [&](int x, int y) {
    // The thumbnail is 160 pixels wide, 3 bytes each, with no row padding. Each thumbnail pixel
    // covers a 5 x 5 block of the 800 x 600 scene.
    const uint8_t* p = thumb.data() + (y * 160 + x) * 3;
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  // The block holds 10 white and 15 red pixels, so blue and green average 10 * 255 / 25 = 102 and
  // red stays 255.
  EXPECT_EQ(pixel(0, 0), (std::array<int, 3>{102, 102, 255}));  // blue, green, red
  EXPECT_EQ(pixel(1, 0), (std::array<int, 3>{0, 0, 255}));
  EXPECT_EQ(pixel(79, 119), (std::array<int, 3>{0, 0, 255}));
  // Thumbnail column 80 starts at scene x = 80 * 5 = 400, the first blue column.
  EXPECT_EQ(pixel(80, 0), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(pixel(159, 119), (std::array<int, 3>{255, 0, 0}));
}

// The common CRC-32 bit by bit, with a chosen start and no final complement.
uint32_t BitwiseCrc(std::span<const uint8_t> bytes, uint32_t reg) {
  // Each byte is xored into the low end of the register and shifted out bit by bit with the
  // reflected polynomial 0xEDB88320. This gives a reference that needs no table.
  for (uint8_t b : bytes) {
    reg ^= b;
    for (int k = 0; k < 8; ++k) reg = (reg & 1) ? (reg >> 1) ^ 0xEDB88320u : reg >> 1;
  }
  return reg;
}

TEST(GlobalFile, ChecksumIsTheCommonCrcTableStartingAt1234WithoutComplement) {
  // The table is the common one: the standard CRC-32 check value comes out
  // with the standard start and final complement.
  const std::string check = "123456789";
  const std::span<const uint8_t> checkBytes(reinterpret_cast<const uint8_t*>(check.data()), check.size());
  // The standard CRC-32 check value of "123456789" is 0xCBF43926, with start 0xFFFFFFFF and a
  // final complement. Getting it here shows that GlobalChecksum takes a start value and
  // complements nothing itself.
  EXPECT_EQ(~GlobalChecksum(checkBytes, 0xFFFFFFFFu), 0xCBF43926u);

  std::vector<uint8_t> body(10880, 0);
  // Called with the body alone, GlobalChecksum must match the bitwise reference started at 1234.
  // The body is 10880 bytes, a global file less its 4-byte checksum.
  EXPECT_EQ(GlobalChecksum(body), BitwiseCrc(body, 1234));
  // The pattern varies across the body, so a wrong table entry changes the result.
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
  EXPECT_EQ(GlobalChecksum(body), BitwiseCrc(body, 1234));
}

TEST(GlobalFile, LayoutChecksumAndDamage) {
  GlobalBlocks blocks;
  blocks.eFlags[0] = 0x01;
  blocks.seenPictures[0] = 0x02;
  blocks.seenScenes[255] = 0x03;
  blocks.readMarks[10239] = 0x04;
  std::vector<uint8_t> file = EncodeGlobalFile(blocks);
  // The blocks sit at 0 (eFlags), 128 (seenPictures), 384 (seenScenes) and 640 (readMarks, 10240
  // bytes), ending at 10880. The little-endian checksum over those bytes follows, making 10884.
  ASSERT_EQ(file.size(), 10884u);
  EXPECT_EQ(file[0], 0x01);
  EXPECT_EQ(file[128], 0x02);
  EXPECT_EQ(file[384 + 255], 0x03);
  EXPECT_EQ(file[640 + 10239], 0x04);
  EXPECT_EQ(static_cast<uint32_t>(Le32(file, 10880)), BitwiseCrc(std::span(file).first(10880), 1234));

  Result<GlobalFile> ok = DecodeGlobalFile(file);
  ASSERT_TRUE(ok.ok()) << ok.error();
  EXPECT_TRUE(ok->checksumHolds);
  EXPECT_EQ(ok->blocks.readMarks[10239], 0x04);

  // One flipped bit leaves the size right. The file still decodes, and the mismatch is reported
  // with both checksums rather than as an error.
  file[5000] ^= 0x10;
  Result<GlobalFile> flipped = DecodeGlobalFile(file);
  ASSERT_TRUE(flipped.ok()) << flipped.error();  // the arrays are still read
  EXPECT_FALSE(flipped->checksumHolds);
  EXPECT_NE(flipped->storedChecksum, flipped->computedChecksum);

  // A file one byte short is refused outright, with its size in the message.
  Result<GlobalFile> shortFile = DecodeGlobalFile(std::span(file).first(10883));
  EXPECT_FALSE(shortFile.ok());
  EXPECT_NE(shortFile.error().find("10883 bytes"), std::string::npos) << shortFile.error();
}

TEST(PlaylistFile, ListsThenTitles) {
  Playlists p;
  p.scenes[0][0] = 7;
  p.scenes[9][49] = -3;
  p.titles[0] = "First";
  p.titles[9] = std::string(80, 'x');
  std::vector<uint8_t> b = EncodeKaisoFile(p);
  // Ten lists of 50 four-byte values make 2000 bytes, then ten 64-byte titles add 640. Entry i of
  // list l lies at (l * 50 + i) * 4.
  ASSERT_EQ(b.size(), 2640u);
  EXPECT_EQ(Le32(b, 0), 7);
  EXPECT_EQ(Le32(b, (9 * 50 + 49) * 4), -3);
  EXPECT_EQ(TextAt(b, 2000, 64), "First");
  // An 80-byte title keeps 63 bytes and its NUL.
  EXPECT_EQ(TextAt(b, 2000 + 9 * 64, 64), std::string(63, 'x'));
}

}  // namespace
}  // namespace kv::save
