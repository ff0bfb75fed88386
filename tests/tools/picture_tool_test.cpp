// kvtool's picture verb, and pictures in `kvtool build`.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "base/png.h"
#include "data/archive.h"
#include "graphics/picture.h"
#include "picture_encoder.h"
#include "test_support.h"

namespace kv::test {
std::vector<uint8_t> MakeJpeg(const Bitmap& bitmap, bool grey);  // tests/graphics/picture_test.cpp
}

namespace kv {
namespace {

using Bytes = std::vector<uint8_t>;
using test::MakeJpeg;
using test::RunCommand;
using test::TempDir;
using test::WriteText;

const std::string kTool = KV_TOOL_PATH;

// Builds a test picture that depends only on the seed: each pixel's three bytes follow x and y
// plus a little mt19937 noise, and the uint8_t casts wrap values past 255, so a seed gives the
// same bytes on every run.
Bitmap Picture(int width, int height, unsigned seed) {
  std::mt19937 rng(seed);
  Bitmap b(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = b.Row(y) + x * 3;
      p[0] = static_cast<uint8_t>(x * 2 + rng() % 3);
      p[1] = static_cast<uint8_t>(y * 3);
      p[2] = static_cast<uint8_t>(x + y + rng() % 4);
    }
  return b;
}

// Joins only the Width * 3 pixel bytes of every row, in row order, so two bitmaps compare by their
// pixels alone.
Bytes Rows(const Bitmap& bitmap) {
  Bytes out;
  for (int y = 0; y < bitmap.Height(); ++y)
    out.insert(out.end(), bitmap.Row(y), bitmap.Row(y) + bitmap.Width() * 3);
  return out;
}

// When the read fails, the test is marked failed and empty rows come back, so the comparison that
// follows fails instead of reading a bitmap that is not there.
Bytes PngRows(const std::string& path) {
  const Result<Bitmap> b = tool::ReadPng(path);
  EXPECT_TRUE(b.ok()) << b.error();
  return b.ok() ? Rows(*b) : Bytes{};
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
  // Creates the parent folder first, since paths such as pictures/ev01.jpg sit in folders that do
  // not exist yet.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  WriteFileAtomically(path, bytes);
}

TEST(PictureTool, EncodeThenDecodeGivesThePictureBack) {
  TempDir dir;
  const Bitmap picture = Picture(97, 41, 1);
  ASSERT_TRUE(WritePng(dir / "bg01.png", picture));
  // The same PNG is encoded twice: once with the default options and once with --rle --delta.
  for (const char* options : {"", " --rle --delta"}) {
    SCOPED_TRACE(options);
    auto r = RunCommand(kTool + " picture encode " + (dir / "bg01.png") + " " + (dir / "bg01") + options);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const Bytes member = *ReadWholeFile(dir / "bg01");
    // Byte 2 of the member records the options: 0xC0 when both are given, 0x00 when neither is.
    EXPECT_EQ(member[2], *options ? 0xC0 : 0x00);
    char expected[100];
    // The report gives the PNG's size (11931 bytes for this picture), the member's size, and the
    // member's size as a percentage of the PNG's, to one decimal place.
    std::snprintf(expected, sizeof expected, "bg01.png: 11931 -> %zu bytes (%.1f%%)\n", member.size(),
                  member.size() * 100.0 / 11931);
    EXPECT_EQ(r.output, expected);

    r = RunCommand(kTool + " picture decode " + (dir / "bg01") + " " + (dir / "back.png"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // Decoding is lossless: the PNG written back holds exactly the original pixel bytes.
    EXPECT_EQ(PngRows(dir / "back.png"), Rows(picture));
  }
}

TEST(PictureTool, DecodesMembersOfArchivesAndLooseJpegs) {
  TempDir dir;
  const Bitmap picture = Picture(30, 20, 2);
  Bitmap red(16, 8);
  // The fill puts 0xFF in the third byte of each pixel, so after decoding rows[2] should be near
  // 255 and rows[0] near 0.
  red.Fill(0x0000FF);
  const Bytes jpeg = MakeJpeg(red, false);
  for (const auto& [file, members] : std::vector<std::pair<std::string, std::vector<ArchiveMember>>>{
           {"kv_gra.kvl", {{"BG01", tool::EncodePackedPicture(picture, true, false)}}},
           {"kv_gjp.kvl", {{"ev01", jpeg}}},
           {"extra.kvl", {{"ev02", jpeg}}},  // a JPEG by its first bytes
       }) {
    auto built = BuildArchive(ArchiveFormat::Media, members);
    ASSERT_TRUE(built.ok()) << built.error();
    WriteBytes(dir / file, built.value());
  }
  WriteBytes(dir / "loose.jpg", jpeg);

  // A member is named as archive:member; bg01 finds the stored BG01 because member lookup ignores
  // case.
  auto r = RunCommand(kTool + " picture decode " + (dir / "kv_gra.kvl") + ":bg01 " + (dir / "bg01.png"));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(PngRows(dir / "bg01.png"), Rows(picture));
  for (const std::string& in : {dir / "kv_gjp.kvl:EV01", dir / "extra.kvl:ev02", dir / "loose.jpg"}) {
    SCOPED_TRACE(in);
    r = RunCommand(kTool + " picture decode " + in + " " + (dir / "out.png"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const Bytes rows = PngRows(dir / "out.png");
    ASSERT_EQ(rows.size(), 16u * 8 * 3);
    // JPEG is lossy, so the first pixel only has to come within 4 of the fill.
    EXPECT_NEAR(rows[2], 255, 4);
    EXPECT_NEAR(rows[0], 0, 4);
  }
}

TEST(PictureTool, BadInputGivesOneLineAndExitOne) {
  TempDir dir;
  Bytes corrupt = tool::EncodePackedPicture(Picture(8, 8, 3), false, false);
  // The packed member loses its last three bytes, and the JPEG below loses its second half.
  corrupt.resize(corrupt.size() - 3);
  WriteBytes(dir / "corrupt", corrupt);
  Bytes cutJpeg = MakeJpeg(Picture(32, 32, 4), false);
  cutJpeg.resize(cutJpeg.size() / 2);
  auto built = BuildArchive(ArchiveFormat::Media, {{"bg01", cutJpeg}});
  WriteBytes(dir / "kv_gjp.kvl", built.value());
  WriteText(dir / "fake.png", "not a picture");
  const std::string out = " " + (dir / "out");
  // The cases are a truncated packed member, a missing file, a truncated JPEG member, a member
  // absent from its archive, a missing archive, a .png file that is not a PNG, and a missing PNG.
  const std::string cases[] = {
      kTool + " picture decode " + (dir / "corrupt") + out,
      kTool + " picture decode " + (dir / "missing") + out,
      kTool + " picture decode " + (dir / "kv_gjp.kvl:bg01") + out,
      kTool + " picture decode " + (dir / "kv_gjp.kvl:bg02") + out,
      kTool + " picture decode " + (dir / "nothing.kvl:bg01") + out,
      kTool + " picture encode " + (dir / "fake.png") + out,
      kTool + " picture encode " + (dir / "missing.png") + out,
  };
  for (const auto& c : cases) {
    auto r = RunCommand(c);
    EXPECT_EQ(r.exitCode, 1) << c;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
  }
  // None of the failing cases leaves an output file behind.
  EXPECT_FALSE(std::filesystem::exists(dir / "out"));
  // Usage mistakes, such as a missing verb or a missing output path, exit with 2 instead of 1.
  EXPECT_EQ(RunCommand(kTool + " picture").exitCode, 2);
  EXPECT_EQ(RunCommand(kTool + " picture decode " + (dir / "corrupt")).exitCode, 2);
}

TEST(PictureTool, BuildPacksPngsAndStoresJpegsAsTheyAre) {
  TempDir src, out;
  WriteText(src / "scripts/main.txt", "hello\n");
  WriteText(src / "scripts/_config.txt", "TITLE:t\n");
  // The PNG becomes a packed picture in kv_gra.kvl, and the .jpg and .JPEG files go byte for byte
  // into kv_gjp.kvl whatever the case of the extension; the dot file is skipped, which the counts
  // of 1 and 2 below check.
  const Bitmap picture = Picture(120, 90, 5);
  std::filesystem::create_directories(src / "pictures");
  ASSERT_TRUE(WritePng(src / "pictures/bg01.png", picture));
  const Bytes jpeg = MakeJpeg(Picture(40, 30, 6), false);
  WriteBytes(src / "pictures/ev01.jpg", jpeg);
  WriteBytes(src / "pictures/cg02.JPEG", jpeg);
  WriteText(src / "pictures/.hidden", "ignored");
  auto r = RunCommand(kTool + " build " + src.path() + " " + out.path());
  ASSERT_EQ(r.exitCode, 0) << r.output;

  auto packed = OpenArchiveIndex(out / "kv_gra.kvl", ArchiveFormat::Media);
  auto jpegs = OpenArchiveIndex(out / "kv_gjp.kvl", ArchiveFormat::Media);
  ASSERT_TRUE(packed.ok() && jpegs.ok());
  ASSERT_EQ(packed->count, 1);
  const Bytes member = *ReadMember(*packed, packed->Lookup("bg01"));
  auto decoded = DecodePackedPicture(member);
  ASSERT_TRUE(decoded.ok()) << decoded.error();
  EXPECT_EQ(Rows(*decoded), Rows(picture));
  // Bit 0 and bit 1 of flags set the two options of EncodePackedPicture, so what build stored is
  // compared against all four combinations.
  for (int flags = 0; flags < 4; ++flags)  // the smallest of the four ways
    EXPECT_LE(member.size(), tool::EncodePackedPicture(picture, flags & 1, flags & 2).size());
  ASSERT_EQ(jpegs->count, 2);
  // The JPEG is stored unchanged: the member read back equals the file byte for byte.
  EXPECT_EQ(*ReadMember(*jpegs, jpegs->Lookup("EV01")), jpeg);
  EXPECT_EQ(*ReadMember(*jpegs, jpegs->Lookup("cg02")), jpeg);

  // Files that cannot become pictures stop the build with one line.
  const std::pair<std::string, Bytes> bad[] = {
      {"pictures/readme.txt", {'h', 'i'}},
      {"pictures/BG01.jpg", jpeg},  // a second bg01
      {"pictures/ev03.jpg", Bytes(jpeg.begin(), jpeg.begin() + jpeg.size() / 2)},
      {"pictures/ev04.png", {'n', 'o'}},
  };
  // Each bad file is added on its own and removed after its build, so every build meets exactly
  // one fault.
  for (const auto& [file, bytes] : bad) {
    SCOPED_TRACE(file);
    WriteBytes(src / file, bytes);
    r = RunCommand(kTool + " build " + src.path() + " " + out.path());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    std::filesystem::remove(src / file);
  }
}

}  // namespace
}  // namespace kv
