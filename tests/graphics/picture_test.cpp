// Pictures: packed members decoded from hand-made byte streams, JPEGs, the
// encoder's round trips, PNG input, and finding pictures in the archives.

#include "graphics/picture.h"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/diag.h"
#include "data/archive.h"
#include "data/archive_set.h"
#include "picture_encoder.h"
#include "test_support.h"

namespace kv::test {

// JPEG bytes for a bitmap, made with libjpeg (also used by the kvtool tests).
std::vector<uint8_t> MakeJpeg(const Bitmap& bitmap, bool grey) {
  // Bitmap rows hold blue, green, red, which JCS_EXT_BGR lets libjpeg read as they are. For grey
  // pictures the green byte of each pixel is copied into greyRow and stands for the sample.
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // jpeg_mem_dest lets libjpeg allocate the output and fill in buffer and size. The bytes are
  // copied out before the buffer is released with free.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = bitmap.Width();
  info.image_height = bitmap.Height();
  info.input_components = grey ? 1 : 3;
  info.in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 98, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> greyRow(bitmap.Width());
  while (info.next_scanline < info.image_height) {
    const uint8_t* row = bitmap.Row(static_cast<int>(info.next_scanline));
    if (grey)
      for (int x = 0; x < bitmap.Width(); ++x) greyRow[x] = row[x * 3 + 1];
    // libjpeg's row type is non-const, though the compressor only reads these rows.
    JSAMPROW rows[1] = {const_cast<uint8_t*>(grey ? greyRow.data() : row)};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  std::vector<uint8_t> bytes(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return bytes;
}

}  // namespace kv::test

namespace kv {
namespace {

using Bytes = std::vector<uint8_t>;
using test::MakeJpeg;
using test::TempDir;

// Lays out a packed member: bytes 0 and 1 are zero, flags are byte 2, bytes per pixel byte 3,
// payload size and stage length are little-endian 32-bit values at 4 and 8, width and height are
// little-endian 16-bit values at 12 and 14, then the payload follows. These are the same offsets
// the header lambda further down writes by hand.
Bytes Member(uint8_t flags, uint8_t bytesPerPixel, uint16_t width, uint16_t height, const Bytes& payload,
             uint32_t stageLength = 0) {
  Bytes m = {0, 0, flags, bytesPerPixel};
  AppendLE32(m, static_cast<int32_t>(payload.size()));
  AppendLE32(m, static_cast<int32_t>(stageLength));
  m.insert(m.end(), {static_cast<uint8_t>(width), static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(height),
                     static_cast<uint8_t>(height >> 8)});
  m.insert(m.end(), payload.begin(), payload.end());
  return m;
}

// A dictionary stream of plain literals: a clear control byte before each
// eight bytes.
Bytes Literals(const Bytes& bytes) {
  Bytes out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Each group of up to eight bytes gets a zero control byte, so Sequence(9) becomes {0, 1..8,
    // 0, 9}.
    if (i % 8 == 0) out.push_back(0);
    out.push_back(bytes[i]);
  }
  return out;
}

// The bitmap's rows without their padding.
Bytes Rows(const Bitmap& bitmap) {
  // Copies Width * 3 bytes of each row and drops the padding Stride adds, so a one-pixel row gives
  // 3 bytes of its 4-byte stride.
  Bytes out;
  for (int y = 0; y < bitmap.Height(); ++y)
    out.insert(out.end(), bitmap.Row(y), bitmap.Row(y) + bitmap.Width() * 3);
  return out;
}

Bytes Decoded(const Bytes& member) {
  Result<Bitmap> result = DecodePackedPicture(member);
  // Both expectations are there so a failure prints the decoder's message. On failure the result
  // is empty, so the caller's comparison fails too.
  EXPECT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result.error(), "");
  return result.ok() ? Rows(*result) : Bytes{};
}

Bytes Repeat(const Bytes& unit, size_t times) {
  Bytes out;
  for (size_t i = 0; i < times; ++i) out.insert(out.end(), unit.begin(), unit.end());
  return out;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Sequence(3) is {1, 2, 3}; the uint8_t cast makes values wrap past 255.
Bytes Sequence(size_t n, uint8_t first = 1) {
  Bytes out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(first + i);
  return out;
}

using test::CapturedDiagnostics;

// ---------------------------------------------------------------------------
// Packed pictures, decoded.

TEST(PictureDecode, DictionaryTokens) {
  struct Case {
    const char* what;
    uint16_t width;
    Bytes payload;
    Bytes expected;
  };
  // Control bits are read from the high bit down, and a set bit marks a coded token. In the short
  // reference case, 0x10 leaves 'A', 'B', 'C' as literals and makes 0x09 the fourth token. A
  // one-byte token whose low two bits are 3 is a literal run of (byte >> 2) + 9 bytes, so 0x03
  // gives 9 and 0x7F gives 40. Other low bits give distance (byte >> 2) + 1 and length low bits +
  // 2, so 0x09 is distance 3, length 3.
  const Case cases[] = {
      {"a clear control byte: eight literals, then the next control byte", 3,
       Concat({{0x00}, Sequence(8), {0x00, 9}}), Sequence(9)},
      {"literal run of 9", 3, Concat({{0x80, 0x03}, Sequence(9)}), Sequence(9)},
      {"literal run of 40 then two literals", 14, Concat({{0x80, 0x7F}, Sequence(40), {0xF0, 0xF1}}),
       Concat({Sequence(40), {0xF0, 0xF1}})},
      {"short back-reference, distance 3 length 3", 2, {0x10, 'A', 'B', 'C', 0x09}, {'A', 'B', 'C', 'A', 'B', 'C'}},
      {"distance shorter than the length repeats the latest bytes", 2, {0x20, 'A', 'B', 0x02},
       {'A', 'B', 'B', 'B', 'B', 'B'}},
      {"medium back-reference, distance 3 length 18", 7, {0x10, 'A', 'B', 'C', 0x80, 0x2F},
       Repeat({'A', 'B', 'C'}, 7)},
      {"distance 1 length 4096", 1366, {0x20, 'Y', 'Z', 0xC0, 0x00, 0xFF}, Concat({{'Y'}, Repeat({'Z'}, 4097)})},
      {"a last token's bytes beyond the picture are dropped", 2, {0x40, 'Q', 0xC0, 0x00, 0xFF}, Repeat({'Q'}, 6)},
      {"a last literal run needs only the bytes that are kept", 1, {0x80, 0x03, 7, 8, 9}, {7, 8, 9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case is a single row, so width * 3 equals the expected length. In the last two cases
    // the row is shorter than what the stream would produce.
    EXPECT_EQ(Decoded(Member(0, 3, c.width, 1, c.payload)), c.expected);
  }
}

// Builds a dictionary stream token by token, for streams too long to write out.
class Stream {
 public:
  void Literal(uint8_t b) { Token(false, {b}); }
  void Coded(const Bytes& bytes) { Token(true, bytes); }
  Bytes bytes;

 private:
  // Opens a new control byte after every eighth token; bits_ starts at 8 so the first token opens
  // one. A coded token's bit is set from the high end, so Literal followed by Coded leaves the
  // control byte 0x40.
  void Token(bool coded, const Bytes& tokenBytes) {
    if (bits_ == 8) {
      control_ = bytes.size();
      bytes.push_back(0);
      bits_ = 0;
    }
    if (coded) bytes[control_] |= 0x80 >> bits_;
    ++bits_;
    bytes.insert(bytes.end(), tokenBytes.begin(), tokenBytes.end());
  }
  // Index into bytes of the control byte that takes the bits of the current group of up to eight
  // tokens.
  size_t control_ = 0;
  int bits_ = 8;
};

TEST(PictureDecode, BackReferencesReachTheirFarthestDistancesAndLongestLengths) {
  std::mt19937 rng(7);
  Bytes expected(16384);
  // Random bytes with a fixed seed: a reference copied from the wrong distance would produce
  // different bytes.
  for (auto& b : expected) b = static_cast<uint8_t>(rng());
  Stream stream;
  for (size_t i = 0; i < expected.size(); i += 40) {
    const size_t n = std::min<size_t>(40, expected.size() - i);
    // Literal-run token: (n - 9) << 2 | 3. Forty bytes give 0x7F, and the final run of 16384 - 409
    // * 40 = 24 bytes gives 0x3F.
    Bytes run = {static_cast<uint8_t>((n - 9) << 2 | 3)};
    run.insert(run.end(), expected.begin() + i, expected.begin() + i + n);
    stream.Coded(run);
  }
  struct Reference {
    Bytes token;
    size_t distance, length;
  };
  const Reference references[] = {
      {{0x7E}, 32, 4},                 // short: largest distance, longest length
      {{0xBF, 0xFF}, 1024, 18},        // medium: the same
      {{0xFF, 0xFF, 0x00}, 16384, 3},  // long: largest distance, shortest length
      {{0xFF, 0xFF, 0xFC}, 16384, 255},
      {{0xC1, 0x2B, 0xFD}, 300, 256},
      {{0xC0, 0x01, 0xFE}, 2, 1024},
      {{0xFE, 0x7F, 0xFF}, 16000, 4096},
  };
  for (const auto& r : references) {
    stream.Coded(r.token);
    // The expected output is copied one byte at a time, so a reference that overlaps its own
    // output, such as distance 2 with length 1024, keeps repeating the latest bytes.
    for (size_t k = 0; k < r.length; ++k) expected.push_back(expected[expected.size() - r.distance]);
  }
  for (uint8_t b : {0x11, 0x22, 0x33, 0x44}) {
    stream.Literal(b);
    expected.push_back(b);
  }
  // 16384 bytes from the runs, 5656 from the references and 4 literals make 22044 bytes, one row
  // of 7348 pixels.
  ASSERT_EQ(expected.size() % 3, 0u);
  const auto width = static_cast<uint16_t>(expected.size() / 3);
  EXPECT_EQ(Decoded(Member(0, 3, width, 1, stream.bytes)), expected);
  // Unused bytes after the stream change nothing, though with that much
  // input left the decoder takes its unchecked path for every token.
  stream.bytes.resize(stream.bytes.size() + 1000, 0xEE);
  EXPECT_EQ(Decoded(Member(0, 3, width, 1, stream.bytes)), expected);
}

TEST(PictureDecode, RunLengthStage) {
  struct Case {
    const char* what;
    uint16_t width;
    Bytes stream;
    Bytes expected;
  };
  // As the cases trace: in a run token the top three bits pick the unit size (0x80 one byte, 0xA0
  // two, 0xC0 three, 0xE0 four) and the low 13 bits plus one give the count, so 0xA0 0x03 is four
  // 2-byte units. A byte with its top bit clear copies that value plus one literal bytes. The
  // longest case makes 8192 + 128 + 2 = 8322 bytes, 2774 pixels.
  const Case cases[] = {
      {"a run of four 2-byte units, then a 1-byte copy", 3, {0xA0, 0x03, 0x11, 0x22, 0x00, 0x33},
       {0x11, 0x22, 0x11, 0x22, 0x11, 0x22, 0x11, 0x22, 0x33}},
      {"a 3-byte unit twice", 2, {0xC0, 0x01, 1, 2, 3}, {1, 2, 3, 1, 2, 3}},
      {"a run past the end is cut to the whole units that fit", 2, {0xE0, 0x01, 1, 2, 3, 4, 0x01, 5, 6},
       {1, 2, 3, 4, 5, 6}},
      {"the longest run and the longest copy", 2774, Concat({{0x9F, 0xFF, 0x5A, 0x7F}, Sequence(128), {0x01, 7, 8}}),
       Concat({Repeat({0x5A}, 8192), Sequence(128), {7, 8}})},
      {"a copy past the end keeps what fits", 1, {0x04, 1, 2, 3}, {1, 2, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The run-length stream is wrapped in plain literals for the dictionary stage, and its
    // unwrapped size is given as the stage length.
    EXPECT_EQ(Decoded(Member(kPictureRunLengthFlag, 3, c.width, 1, Literals(c.stream),
                             static_cast<uint32_t>(c.stream.size()))),
              c.expected);
  }
}

TEST(PictureDecode, DeltaSumsRunOnAcrossRowsIntoPaddedRows) {
  // One pixel a row, three rows. The filter adds each byte to the previous byte of the same lane,
  // running on from the end of one row into the next; 250 + 10 wraps to 4.
  auto result = DecodePackedPicture(Member(kPictureDeltaFlag, 3, 1, 3, Literals({10, 20, 250, 1, 2, 10, 5, 5, 5})));
  ASSERT_TRUE(result.ok()) << result.error();
  const Bitmap& b = *result;
  // A 3-byte row is padded to a 4-byte stride, so the running sums must step over the padding
  // byte.
  ASSERT_EQ(b.Stride(), 4);
  EXPECT_EQ(Bytes(b.Row(0), b.Row(0) + 3), (Bytes{10, 20, 250}));
  EXPECT_EQ(Bytes(b.Row(1), b.Row(1) + 3), (Bytes{11, 22, 4}));  // each lane adds the row above's last byte
  EXPECT_EQ(Bytes(b.Row(2), b.Row(2) + 3), (Bytes{16, 27, 9}));

  // Both stages: runs first, then the filter over their output.
  const Bytes runs = {0xC0, 0x01, 1, 2, 3};
  // The runs give 1, 2, 3, 1, 2, 3, and the filter adds the first pixel to the second, giving 2,
  // 4, 6.
  EXPECT_EQ(Decoded(Member(kPictureRunLengthFlag | kPictureDeltaFlag, 3, 2, 1, Literals(runs), runs.size())),
            (Bytes{1, 2, 3, 2, 4, 6}));
}

TEST(PictureDecode, FieldsTheReaderIgnores) {
  // Bytes 0-1, flag bits 0-5, the stage length without the run-length flag
  // and whatever follows the payload.
  Bytes member = Member(0x3F, 3, 2, 1, Literals(Sequence(6)), 0xFFFFFFFF);
  member[0] = 0xAB;
  member[1] = 0xCD;
  member.insert(member.end(), {0xEE, 0xEE});
  EXPECT_EQ(Decoded(member), Sequence(6));

  // Four bytes per pixel size the stream; the rows take its first bytes.
  EXPECT_EQ(Decoded(Member(0, 4, 1, 2, Literals(Sequence(8)))), Sequence(6));
}

TEST(PictureDecode, DamagedPicturesAreRefused) {
  // Ten bytes end inside the 16-byte header.
  Bytes tooShort = Member(0, 3, 1, 1, {0x00, 1, 2, 3});
  tooShort.resize(10);
  struct Case {
    const char* what;
    Bytes member;
    const char* error;
  };
  const Case cases[] = {
      {"header cut short", tooShort, "header"},
      {"width 0", Member(0, 3, 0, 1, {0x00, 1, 2, 3}), "no pixels"},
      {"height 0", Member(0, 3, 1, 0, {0x00, 1, 2, 3}), "no pixels"},
      {"bytes per pixel 2", Member(0, 2, 1, 1, {0x00, 1, 2}), "fewer bytes than its rows need"},
      {"bytes per pixel 0", Member(0, 0, 1, 1, {}), "fewer bytes than its rows need"},
      {"65535 x 65535", Member(0, 3, 65535, 65535, {0x00, 1}), "implausibly large"},
      {"payload size past the member", [] {
         Bytes m = Member(0, 3, 1, 1, {0x00, 1, 2, 3});
         // The payload size is declared as 5 while only 4 bytes follow the header.
         m[4] = 5;
         return m;
       }(), "runs past the end of the member"},
      {"payload ends before a literal", Member(0, 3, 1, 1, {0x00, 1, 2}), "payload ends early"},
      {"payload ends before a control byte", Member(0, 3, 3, 1, Literals(Sequence(8))), "payload ends early"},
      {"medium token without its second byte", Member(0, 3, 2, 1, {0x40, 'A', 0x80}), "payload ends early"},
      {"long token without its third byte", Member(0, 3, 2, 1, {0x40, 'A', 0xC0, 0x00}), "payload ends early"},
      {"literal run short of the bytes it must keep", Member(0, 3, 3, 1, {0x80, 0x03, 1, 2, 3}), "payload ends early"},
      {"back-reference as the first token", Member(0, 3, 1, 1, {0x80, 0x00, 0, 0}), "before the start"},
      {"back-reference one byte too far", Member(0, 3, 2, 1, {0x20, 'A', 'B', 0x08, 0, 0, 0}), "before the start"},
      {"back-reference 16384 back after 16383 bytes", [] {
         // 1 + 3 x 4096 + 3 x 1024 + 3 x 256 + 254 bytes, all 'A'.
         Stream s;
         s.Literal('A');
         for (uint8_t length : {0xFF, 0xFF, 0xFF, 0xFE, 0xFE, 0xFE, 0xFD, 0xFD, 0xFD, 0xFB}) s.Coded({0xC0, 0x00, length});
         s.Coded({0xFF, 0xFF, 0x00});
         s.bytes.resize(s.bytes.size() + 1000);  // room enough for the unchecked path
         return Member(0, 3, 6000, 1, s.bytes);
       }(),
       "before the start"},
      {"stage length beyond what the payload could make",
       Member(kPictureRunLengthFlag, 3, 1, 1, {0x00, 0x02, 1, 2, 3}, 0x7FFFFFFF), "payload ends early"},
      {"run-length stream longer than the stage can read",
       Member(kPictureRunLengthFlag, 3, 1, 1, Literals(Repeat({0x00, 1}, 8)), 16), "longer than a picture"},
      {"run-length stream ends early", Member(kPictureRunLengthFlag, 3, 2, 1, Literals({0x02, 1, 2, 3}), 4),
       "run-length stream ends early"},
      {"run without its value", Member(kPictureRunLengthFlag, 3, 1, 1, Literals({0xA0, 0x01, 7}), 3),
       "run-length stream ends early"},
      {"run of which no unit fits", Member(kPictureRunLengthFlag, 3, 1, 1, Literals({0xE0, 0x00, 1, 2, 3, 4}), 6),
       "does not fit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Result<Bitmap> result = DecodePackedPicture(c.member);
    EXPECT_FALSE(result.ok());
    // Only part of each message is matched, so the wording around that part can change.
    EXPECT_NE(result.error().find(c.error), std::string::npos) << result.error();
  }
}

// The sizes a header declares are believed only as far as its bytes can
// make them: members at the largest expansion of each stage decode, and one
// byte more is refused before anything is allocated.
TEST(PictureDecode, DeclaredSizesAreBoundByWhatTheBytesCanMake) {
  // The dictionary stage at its most: a literal, then 4096-byte references,
  // seven in the first group and eight in the next.
  const Bytes longest = {0xC0, 0x00, 0xFF};
  // Control byte 0x7F makes the first token a literal (the second 0x7F) and the next seven coded;
  // 0xFF makes all eight coded. The 48 bytes therefore yield 1 + 15 x 4096 = 61441.
  const Bytes payload = Concat({{0x7F, 0x7F}, Repeat(longest, 7), {0xFF}, Repeat(longest, 8)});
  ASSERT_EQ(MaxDictionaryOutput(payload.size()), 1u + 15 * 4096);
  // All 0x7F, which the run-length stage reads as copies of 128 bytes.
  const uint16_t width = 60927 / 3;
  // Every 129 bytes of 0x7F make 128 output bytes, so the 61441-byte stage yields more than the
  // 60927 bytes (20309 pixels) the row keeps.
  EXPECT_EQ(Decoded(Member(kPictureRunLengthFlag, 3, width, 1, payload, 1 + 15 * 4096)), Bytes(60927, 0x7F));

  // Without the run-length stage the picture itself is the limit: 4097
  // bytes from five.
  const Bytes oneReference = {0x40, 'A', 0xC0, 0x00, 0xFF};
  ASSERT_EQ(MaxDictionaryOutput(oneReference.size()), 4097u);
  // Seventeen bytes a pixel size the stream at 241 x 17 = 4097 bytes, exactly what the five bytes
  // make; the row keeps 241 x 3 of them.
  EXPECT_EQ(Decoded(Member(0, 17, 241, 1, oneReference)), Bytes(241 * 3, 'A'));

  // The run-length stage at its most: 8192 units of four bytes from six.
  const Bytes run = Literals({0xFF, 0xFF, 1, 2, 3, 4});
  ASSERT_EQ(MaxRunLengthOutput(6), 32768u);
  Bytes units = Repeat({1, 2, 3, 4}, 8192);
  units.resize(8192 * 3);  // four bytes a pixel: the rows take the first three quarters
  EXPECT_EQ(Decoded(Member(kPictureRunLengthFlag, 4, 8192, 1, run, 6)), units);

  struct Case {
    const char* what;
    Bytes member;
    const char* error;
  };
  const Case cases[] = {
      {"stage length one more than the payload can make",
       Member(kPictureRunLengthFlag, 3, width, 1, payload, 2 + 15 * 4096), "cannot hold 61442 bytes"},
      {"picture one byte larger than the run-length stream can make", Member(kPictureRunLengthFlag, 3, 10923, 1, run, 6),
       "cannot hold the picture"},
      {"picture without runs one byte larger than the payload can make", Member(0, 3, 1366, 1, oneReference),
       "cannot hold 4098 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Result<Bitmap> result = DecodePackedPicture(c.member);
    EXPECT_FALSE(result.ok());
    EXPECT_NE(result.error().find(c.error), std::string::npos) << result.error();
  }
}

// ---------------------------------------------------------------------------
// JPEG pictures.

Bitmap Quadrants(int width, int height) {
  // Four flat quadrants, so colour subsampling blurs only their borders; red is the same in all of
  // them.
  Bitmap b(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = b.Row(y) + x * 3;
      const bool right = x >= width / 2, bottom = y >= height / 2;
      p[0] = bottom ? 220 : 20;  // blue
      p[1] = right ? 200 : 40;   // green
      p[2] = 240;                // red
    }
  return b;
}

void ExpectClose(const Bitmap& actual, const Bitmap& expected, int tolerance) {
  ASSERT_EQ(actual.Width(), expected.Width());
  ASSERT_EQ(actual.Height(), expected.Height());
  int worst = 0;
  // Compares the Width * 3 bytes of each row, skipping padding, and checks only the largest
  // difference.
  for (int y = 0; y < expected.Height(); ++y)
    for (int x = 0; x < expected.Width() * 3; ++x)
      worst = std::max(worst, std::abs(actual.Row(y)[x] - expected.Row(y)[x]));
  EXPECT_LE(worst, tolerance);
}

TEST(PictureJpeg, DecodesColourAndGreyToBlueGreenRedRows) {
  const Bitmap colour = Quadrants(64, 32);
  auto result = DecodeJpeg(MakeJpeg(colour, false));
  ASSERT_TRUE(result.ok()) << result.error();
  ASSERT_EQ(result->Width(), 64);
  ASSERT_EQ(result->Height(), 32);
  // Colour is stored at half resolution, so only the quadrants' middles are exact.
  for (int y : {8, 24})
    for (int x : {16, 48})
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(result->Row(y)[x * 3 + i], colour.Row(y)[x * 3 + i], 4);

  // An odd width, so rows are padded; grey becomes equal blue, green, red.
  const Bitmap odd = Quadrants(13, 7);
  result = DecodeJpeg(MakeJpeg(odd, true));
  ASSERT_TRUE(result.ok()) << result.error();
  Bitmap grey(13, 7);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 13 * 3; ++x) grey.Row(y)[x] = odd.Row(y)[x / 3 * 3 + 1];
  ExpectClose(*result, grey, 40);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 13; ++x) {
      const uint8_t* p = result->Row(y) + x * 3;
      EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]);
    }
}

TEST(PictureJpeg, DamagedJpegsAreRefused) {
  const Bytes good = MakeJpeg(Quadrants(64, 64), false);
  Bytes garbled = good;
  // Changes every seventh byte from index 2 on, so the first two bytes still open the data like a
  // JPEG.
  for (size_t i = 2; i < garbled.size(); i += 7) garbled[i] ^= 0x5A;
  const Bytes cases[] = {
      Bytes(good.begin(), good.begin() + good.size() / 2),  // data ends early
      Bytes(good.begin(), good.begin() + 40),               // inside the headers
      garbled,
      Bytes{0xFF, 0xD8},
      Bytes{'P', 'N', 'G'},
      Bytes{},
  };
  for (const auto& c : cases) {
    auto result = DecodeJpeg(c);
    EXPECT_FALSE(result.ok()) << c.size();
    EXPECT_FALSE(result.error().empty());
  }
}

// ---------------------------------------------------------------------------
// The encoder.

Bitmap Generated(int width, int height, const std::function<void(int, int, uint8_t*)>& pixel) {
  // The callback gets x, y and a pointer to that pixel's three bytes. Pixels are visited row by
  // row.
  Bitmap b(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixel(x, y, b.Row(y) + x * 3);
  return b;
}

Bitmap RandomPicture(int width, int height, unsigned seed) {
  std::mt19937 rng(seed);
  // rng is captured by reference, so each pixel takes fresh values in row order.
  return Generated(width, height, [&](int, int, uint8_t* p) {
    for (int i = 0; i < 3; ++i) p[i] = static_cast<uint8_t>(rng());
  });
}

// Smooth gradients with a little noise, like a scanned or painted picture.
Bitmap PhotoLike(int width, int height, unsigned seed) {
  std::mt19937 rng(seed);
  return Generated(width, height, [&](int x, int y, uint8_t* p) {
    // The same noise, from -2 to 2, is added to all three lanes.
    const int noise = static_cast<int>(rng() % 5) - 2;
    p[0] = static_cast<uint8_t>(std::clamp(x * 200 / width + noise + 20, 0, 255));
    p[1] = static_cast<uint8_t>(std::clamp(y * 180 / height + noise + 40, 0, 255));
    p[2] = static_cast<uint8_t>(std::clamp((x + y) * 120 / (width + height) + noise + 90, 0, 255));
  });
}

TEST(PictureEncoder, RoundTripsEveryStageCombination) {
  const std::pair<const char*, Bitmap> pictures[] = {
      {"1x1", RandomPicture(1, 1, 1)},
      {"13x7 random", RandomPicture(13, 7, 2)},
      {"random", RandomPicture(150, 100, 3)},
      {"flat", Generated(211, 97, [](int, int, uint8_t* p) { p[0] = 0x33, p[1] = 0x66, p[2] = 0x99; })},
      {"gradient", Generated(257, 64, [](int x, int y, uint8_t* p) { p[0] = x, p[1] = y * 4, p[2] = x + y; })},
      {"photo-like", PhotoLike(320, 240, 4)},
      {"stripes", Generated(64, 300, [](int x, int y, uint8_t* p) { p[0] = p[1] = p[2] = (y / 3 % 2) * 255; })},
  };
  for (const auto& [what, picture] : pictures) {
    for (int flags = 0; flags < 4; ++flags) {
      // Flags 0 to 3 cover no stage, runs only, delta only, and both.
      const bool runLength = flags & 1, delta = flags & 2;
      SCOPED_TRACE(std::string(what) + (runLength ? " +runs" : "") + (delta ? " +delta" : ""));
      const Bytes member = tool::EncodePackedPicture(picture, runLength, delta);
      ASSERT_GE(member.size(), kPackedPictureHeaderSize);
      EXPECT_EQ(member[0] | member[1], 0);
      // Run-length sets 0x40 and delta sets 0x80 in byte 2. Byte 3 must be 3 for every picture
      // here.
      EXPECT_EQ(member[2], (runLength ? 0x40 : 0) | (delta ? 0x80 : 0));
      EXPECT_EQ(member[3], 3);
      // The payload-size field must count every byte after the header.
      EXPECT_EQ(static_cast<size_t>(ReadLE32(member, 4)), member.size() - kPackedPictureHeaderSize);
      auto decoded = DecodePackedPicture(member);
      ASSERT_TRUE(decoded.ok()) << decoded.error();
      EXPECT_EQ(decoded->Width(), picture.Width());
      EXPECT_EQ(decoded->Height(), picture.Height());
      EXPECT_EQ(Rows(*decoded), Rows(picture));
    }
  }
}

TEST(PictureEncoder, FindsRepeatsAcrossTheWholeWindow) {
  const auto payloadOf = [](const Bitmap& b, bool runLength, bool delta) {
    return tool::EncodePackedPicture(b, runLength, delta).size() - kPackedPictureHeaderSize;
  };
  // One random row of 3000 bytes, repeated: each copy is a few long
  // back-references 3000 bytes back.
  std::mt19937 rng(5);
  Bytes row(3000);
  for (auto& b : row) b = static_cast<uint8_t>(rng());
  const Bitmap repeatedRow = Generated(1000, 40, [&](int x, int, uint8_t* p) { std::memcpy(p, &row[x * 3], 3); });
  // Allows 4% for control bytes and literal-run tokens on the first row's 3000 random bytes, plus
  // 40 bytes of references for each of the 40 rows.
  EXPECT_LT(payloadOf(repeatedRow, false, false), 3000u * 1.04 + 40 * 40);

  // A flat picture is a handful of 4096-byte references.
  const Bitmap flat = Generated(800, 600, [](int, int, uint8_t* p) { p[0] = 1, p[1] = 2, p[2] = 3; });
  // 800 x 600 x 3 = 1440000 bytes in 4096-byte references, each three bytes plus a control bit
  // (25/8 bytes), with 16 bytes of slack.
  EXPECT_LT(payloadOf(flat, false, false), (1440000u / 4096 + 1) * 25 / 8 + 16);

  // Noise costs little more than itself: long literal runs.
  const Bitmap noise = RandomPicture(200, 100, 6);
  // 200 x 100 x 3 = 60000 bytes of noise may grow by at most 3%.
  EXPECT_LT(payloadOf(noise, false, false), 60000u * 1.03);

  // Smooth pictures gain from the delta filter.
  const Bitmap photo = PhotoLike(320, 240, 8);
  EXPECT_LT(payloadOf(photo, false, true), payloadOf(photo, false, false));
  // Also below 60% of the raw 230400 bytes.
  EXPECT_LT(payloadOf(photo, false, true), 320u * 240 * 3 * 6 / 10);

  // Checked against each of the four stage combinations: never larger than any of them.
  const Bytes smallest = tool::EncodePackedPictureSmallest(photo);
  for (int flags = 0; flags < 4; ++flags)
    EXPECT_LE(smallest.size(), tool::EncodePackedPicture(photo, flags & 1, flags & 2).size());
}

TEST(PictureEncoder, RefusesBitmapsThePackedFormatCannotHold) {
  // An empty bitmap, and a width of 65536 (one past what the 16-bit width field holds), both give
  // an empty result.
  EXPECT_TRUE(tool::EncodePackedPicture(Bitmap(), false, false).empty());
  EXPECT_TRUE(tool::EncodePackedPicture(Bitmap(65536, 1), true, true).empty());
}

// Writes a PNG of any colour type from raw samples.
void WriteRawPng(const std::string& path, int width, int height, int colourType, int depth, const Bytes& samples,
                 const std::vector<png_color>& palette = {}) {
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(file);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, depth, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // Only palette pictures get a PLTE chunk.
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  png_write_info(png, info);
  // All rows are assumed to be the same length, so samples must hold exactly height equal rows.
  const size_t rowBytes = samples.size() / height;
  for (int y = 0; y < height; ++y) png_write_row(png, samples.data() + y * rowBytes);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

TEST(PictureEncoder, ReadsEveryPngColourTypeAsBlueGreenRed) {
  TempDir dir;
  struct Case {
    const char* what;
    int colourType, depth;
    Bytes samples;
    Bytes expected;  // blue, green, red for the two pixels
  };
  const Case cases[] = {
      {"rgb", PNG_COLOR_TYPE_RGB, 8, {10, 20, 30, 40, 50, 60}, {30, 20, 10, 60, 50, 40}},
      {"rgba", PNG_COLOR_TYPE_RGB_ALPHA, 8, {10, 20, 30, 0, 40, 50, 60, 255}, {30, 20, 10, 60, 50, 40}},
      {"grey", PNG_COLOR_TYPE_GRAY, 8, {7, 200}, {7, 7, 7, 200, 200, 200}},
      {"grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, {7, 1, 200, 2}, {7, 7, 7, 200, 200, 200}},
      {"16-bit rgb", PNG_COLOR_TYPE_RGB, 16, {10, 9, 20, 9, 30, 9, 40, 9, 50, 9, 60, 9}, {30, 20, 10, 60, 50, 40}},
      {"palette", PNG_COLOR_TYPE_PALETTE, 8, {1, 0}, {66, 55, 44, 33, 22, 11}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir / (std::string(c.what) + ".png");
    std::vector<png_color> palette;
    if (c.colourType == PNG_COLOR_TYPE_PALETTE) palette = {{11, 22, 33}, {44, 55, 66}};
    WriteRawPng(path, 2, 1, c.colourType, c.depth, c.samples, palette);
    const Result<Bitmap> bitmap = tool::ReadPng(path);
    ASSERT_TRUE(bitmap.ok()) << bitmap.error();
    EXPECT_EQ(Rows(*bitmap), c.expected);
  }

  test::WriteText(dir / "fake.png", "not a picture");
  const Result<Bitmap> fake = tool::ReadPng(dir / "fake.png");
  EXPECT_FALSE(fake.ok());
  EXPECT_NE(fake.error().find("not a PNG"), std::string::npos) << fake.error();
  Bytes cut = *ReadWholeFile(dir / "rgb.png");
  // Dropping the last 20 bytes cuts off the file's end, which the reader must report as a failure.
  cut.resize(cut.size() - 20);
  WriteFileAtomically(dir / "cut.png", cut);
  EXPECT_FALSE(tool::ReadPng(dir / "cut.png").ok());
  EXPECT_FALSE(tool::ReadPng(dir / "missing.png").ok());
}

// ---------------------------------------------------------------------------
// Finding pictures in a game's archives.

Bitmap Solid(int width, int height, uint32_t colour) {
  Bitmap b(width, height);
  b.Fill(colour);
  return b;
}

class PictureLoaderTest : public ::testing::Test {
 protected:
  // Writes an archive of members and opens it as `index`.
  void Archive(ArchiveIndex& index, const std::string& file, const std::vector<ArchiveMember>& members) {
    // The ASSERT macros return only from this helper, so after a failure the test goes on with
    // index left as it was.
    auto built = BuildArchive(ArchiveFormat::Media, members);
    ASSERT_TRUE(built.ok()) << built.error();
    WriteFileAtomically(dir / file, built.value());
    auto opened = OpenArchiveIndex(dir / file, ArchiveFormat::Media);
    ASSERT_TRUE(opened.ok()) << opened.error();
    index = std::move(*opened);
  }
  static ArchiveMember Packed(const std::string& name, uint32_t colour) {
    return {name, tool::EncodePackedPicture(Solid(4, 2, colour), false, false)};
  }
  // The colour of a loaded picture's first pixel, 0x00BBGGRR; -1 when not loaded.
  long Load(std::string_view name) const {
    Bitmap b;
    if (!PictureLoader(archives).LoadPicture(name, b)) return -1;
    const uint8_t* p = b.Row(0);
    // Rows are blue, green, red, so the red byte p[2] lands in the low byte.
    return p[2] | p[1] << 8 | p[0] << 16;
  }

  TempDir dir;
  ArchiveSet archives;
};

TEST_F(PictureLoaderTest, JpegThenLaterPictureArchivesShadowEarlierOnes) {
  Archive(archives.pictures[0], "kv_gra.kvl",
          {Packed("BG01", 0x000001), Packed("BG02", 0x000001), Packed("BG03", 0x000001), Packed("ev01", 0x000001)});
  // bg02 is in the first and second archives, and bg03 in all three. The loads below expect the
  // latest archive's colour, and names match whatever their case.
  Archive(archives.pictures[1], "kv_gra2.kvl", {Packed("bg02", 0x000002), Packed("bg03", 0x000002)});
  Archive(archives.pictures[2], "kv_gra3.kvl", {Packed("bg03", 0x000003), Packed("bg04", 0x000003)});
  Archive(archives.jpegPictures, "kv_gjp.kvl", {{"Ev01", MakeJpeg(Solid(16, 16, 0x0000F0), false)}});

  EXPECT_EQ(Load("bg01"), 0x000001);
  EXPECT_EQ(Load("BG02"), 0x000002);
  EXPECT_EQ(Load("Bg03"), 0x000003);
  EXPECT_EQ(Load("bg04"), 0x000003);
  // ev01 is also a packed picture in the first archive, yet the JPEG's red is returned, so the
  // JPEG archive is searched first.
  const long jpeg = Load("EV01");
  // JPEG is lossy, so each channel is allowed 4 either way.
  EXPECT_NEAR(jpeg & 0xFF, 0xF0, 4);
  EXPECT_LE((jpeg >> 8) & 0xFF, 4);
  EXPECT_LE(jpeg >> 16, 4);
  EXPECT_EQ(Load("bg05"), -1);

  PictureLoader loader(archives);
  // PictureExists finds names in any archive, again whatever their case.
  for (const char* name : {"bg01", "BG02", "bg04", "ev01"}) EXPECT_TRUE(loader.PictureExists(name)) << name;
  EXPECT_FALSE(loader.PictureExists("bg05"));
}

TEST_F(PictureLoaderTest, FailuresLeaveTheBitmapAsItWas) {
  Bytes corrupt = tool::EncodePackedPicture(Solid(4, 2, 0x0000FF), false, false);
  // Dropping the last byte breaks the packed stream.
  corrupt.resize(corrupt.size() - 1);
  Bytes badJpeg = MakeJpeg(Solid(16, 16, 0), false);
  badJpeg.resize(badJpeg.size() / 2);
  Archive(archives.pictures[0], "kv_gra.kvl", {Packed("bg01", 0x0000FF), Packed("bg02", 0x0000FF)});
  Archive(archives.pictures[2], "kv_gra3.kvl", {{"bg01", corrupt}});  // shadows the good one
  Archive(archives.jpegPictures, "kv_gjp.kvl", {{"bg02", badJpeg}, {"gone", MakeJpeg(Solid(8, 8, 0), false)}});
  // A member whose data lies past the end of the file: the index still has it.
  const auto size = std::filesystem::file_size(dir / "kv_gjp.kvl");
  std::filesystem::resize_file(dir / "kv_gjp.kvl", size - 10);
  // The index keeps all its entries; only its recorded file size is lowered to the cut size.
  archives.jpegPictures.fileSize = static_cast<int64_t>(size - 10);

  PictureLoader loader(archives);
  const Bitmap before = Solid(3, 5, 0x123456);
  // Twice: a damaged picture is never kept, each use reports it again.
  for (int round = 0; round < 2; ++round) {
    for (const char* name : {"bg01", "bg02", "gone", "missing"}) {
      SCOPED_TRACE(name);
      CapturedDiagnostics diagnostics;
      Bitmap bitmap = before;
      EXPECT_FALSE(loader.LoadPicture(name, bitmap));
      EXPECT_EQ(bitmap.Width(), 3);
      EXPECT_EQ(Rows(bitmap), Rows(before));
      // Each damaged picture gives exactly one message; a name found in no archive fails without a
      // message.
      EXPECT_EQ(diagnostics.messages.size(), std::string(name) == "missing" ? 0u : 1u);
    }
  }
  EXPECT_TRUE(loader.PictureExists("gone"));  // reads only the index
}

TEST_F(PictureLoaderTest, KeepsTheMostRecentlyUsedPicturesWithinItsBudget) {
  Archive(archives.pictures[0], "kv_gra.kvl", {Packed("bg01", 1), Packed("bg02", 2), Packed("bg03", 3)});
  const size_t onePicture = 12 * 2;  // 4 x 2 pixels, rows padded to 12 bytes
  PictureLoader loader(archives, 2 * onePicture);
  auto load = [&](std::string_view name) {
    Bitmap b;
    EXPECT_TRUE(loader.LoadPicture(name, b)) << name;
    return b.Row(0)[2];
  };
  EXPECT_EQ(load("bg01"), 1);
  EXPECT_EQ(load("bg02"), 2);
  // Two pictures fill the 48-byte budget exactly.
  EXPECT_EQ(loader.CachedBytes(), 2 * onePicture);

  // The archive changes under the loader: what it kept is shown unchanged
  // until it is forgotten, what it did not keep is read anew.
  Archive(archives.pictures[0], "kv_gra.kvl", {Packed("bg01", 11), Packed("bg02", 12), Packed("bg03", 13)});
  EXPECT_EQ(load("bg02"), 2);
  EXPECT_EQ(load("bg03"), 13) << "not kept yet";
  // Keeping bg03 pushed out bg01, the least recently used, and left bg02 and bg03.
  EXPECT_EQ(loader.CachedBytes(), 2 * onePicture) << "the budget holds two";
  EXPECT_EQ(load("bg02"), 2) << "used more recently than bg01, so kept";
  EXPECT_EQ(load("bg01"), 11) << "the least recently used one gave way";
  loader.Forget();
  EXPECT_EQ(loader.CachedBytes(), 0u);
  // After Forget, bg02 is read from the rewritten archive.
  EXPECT_EQ(load("bg02"), 12);
}

// Decoded pictures together stay within the memory budget: kept copies give
// way first, pictures held by their users never do, and a picture that does
// not fit even then is refused with a message.
TEST_F(PictureLoaderTest, DecodedPicturesStayWithinTheMemoryBudget) {
  auto big = [](const std::string& name, uint32_t colour) {
    // Run-length members stay small, while each decodes to 400 x 200 pixels.
    return ArchiveMember{name, tool::EncodePackedPicture(Solid(400, 200, colour), true, false)};
  };
  Archive(archives.pictures[0], "kv_gra.kvl", {big("bg01", 1), big("bg02", 2), big("bg03", 3)});
  // 400 pixels x 3 bytes make 1200-byte rows, 240000 bytes a picture.
  const size_t one = 1200 * 200;
  // Room for three such pictures beside everything else alive now.
  PictureLoader loader(archives, kPictureCacheBytes, Bitmap::LiveBytes() + 3 * one + one / 2);
  Bitmap held1, held2, held3, held4;
  EXPECT_TRUE(loader.LoadPicture("bg01", held1));
  EXPECT_EQ(loader.CachedBytes(), one);
  EXPECT_TRUE(loader.LoadPicture("bg02", held2));
  EXPECT_EQ(loader.CachedBytes(), one) << "bg01's kept copy gave way to bg02's";
  EXPECT_TRUE(loader.LoadPicture("bg03", held3));
  // Three held pictures plus a kept copy would pass three and a half pictures.
  EXPECT_EQ(loader.CachedBytes(), 0u) << "no room left to keep a copy";
  {
    CapturedDiagnostics diagnostics;
    // A fourth held picture would pass the cap.
    EXPECT_FALSE(loader.LoadPicture("bg01", held4));
    ASSERT_EQ(diagnostics.messages.size(), 1u);
    EXPECT_NE(diagnostics.messages[0].find("400x200"), std::string::npos) << diagnostics.messages[0];
    EXPECT_NE(diagnostics.messages[0].find("does not fit"), std::string::npos) << diagnostics.messages[0];
  }
  // The refused load leaves held4 empty.
  EXPECT_EQ(held4.Width(), 0);
  // The pictures in use were left alone.
  EXPECT_EQ(held1.Row(0)[2], 1);
  EXPECT_EQ(held2.Row(0)[2], 2);
  // A picture replacing one in use fits where it is.
  EXPECT_TRUE(loader.LoadPicture("bg01", held3));
  EXPECT_EQ(held3.Row(0)[2], 1);
}

// The format allows 65535 pixels a side; the loader takes at most 8192.
TEST_F(PictureLoaderTest, PicturesLargerThanTheEngineShowsAreRefused) {
  auto header = [](int width, int height) {
    // Header plus four payload bytes. member[4] declares those four bytes, byte 3 sets three bytes
    // a pixel, and bytes 12 to 15 hold width and height, little-endian.
    std::vector<uint8_t> member(kPackedPictureHeaderSize + 4, 0);
    member[3] = 3;
    member[4] = 4;
    member[12] = static_cast<uint8_t>(width);
    member[13] = static_cast<uint8_t>(width >> 8);
    member[14] = static_cast<uint8_t>(height);
    member[15] = static_cast<uint8_t>(height >> 8);
    return member;
  };
  Archive(archives.pictures[0], "kv_gra.kvl",
          {{"wide", header(8193, 1)}, {"tall", header(1, 8193)}, {"huge", header(65535, 65535)}});
  // The JPEG is 8200 pixels wide, also past the limit.
  Archive(archives.jpegPictures, "kv_gjp.kvl", {{"photo", MakeJpeg(Solid(8200, 8, 0), false)}});
  PictureLoader loader(archives);
  for (const char* name : {"wide", "tall", "huge", "photo"}) {
    CapturedDiagnostics diagnostics;
    Bitmap bitmap = Solid(2, 2, 0);
    EXPECT_FALSE(loader.LoadPicture(name, bitmap)) << name;
    // A refused picture leaves the caller's bitmap as it was.
    EXPECT_EQ(bitmap.Width(), 2);
    ASSERT_EQ(diagnostics.messages.size(), 1u) << name;
    EXPECT_NE(diagnostics.messages[0].find("at most 8192 pixels a side"), std::string::npos) << diagnostics.messages[0];
  }
}

}  // namespace
}  // namespace kv
