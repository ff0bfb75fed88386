// WADY sounds: the header, byte-delta and ramp-delta decoding, and members
// whose headers cannot be trusted.

#include "sound/wady.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kv {
namespace {

using Bytes = std::vector<uint8_t>;
using Samples = std::vector<int16_t>;

// Writes the low 16 bits of v little-endian at `at` and drops the rest; the buffer must already
// hold two bytes there. For example, Put16(b, 6, 3) stores 03 00.
void Put16(Bytes& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
// Little-endian 32-bit write made of two 16-bit halves, low half first, so 44100 (0x0000AC44)
// becomes 44 AC 00 00.
void Put32(Bytes& b, size_t at, uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}
// Grows the buffer by four bytes first, so the write lands on the new tail rather than past the
// end.
void Append32(Bytes& b, uint32_t v) {
  b.resize(b.size() + 4);
  Put32(b, b.size() - 4, v);
}

// Defaults describe a mono, 16-bit, 22050 Hz member that claims no frames and no decoded bytes;
// tests override only the fields a case is about.
struct HeaderFields {
  int channels = 1;
  uint32_t frames = 0;
  uint32_t decodedSize = 0;
  uint8_t multiplier = 1;
  // A negative value copies `channels` into the wave-format channel field at offset 34; any other
  // value lets a case make the two channel fields disagree.
  int formatChannels = -1;  // the same as `channels`
  int rate = 22050;
  int bits = 16;
};

// Builds the fixed 48-byte header: magic at 0, multiplier at 5, channels at 6, rate at 8 and again
// at 36, frames at 16, decoded size at 20, format channels at 34 and bits at 46. The compressed
// length at 12 and the loop fields at 24 to 31 stay zero unless a test writes them afterwards.
Bytes Header(const HeaderFields& s) {
  Bytes b(48, 0);
  std::copy_n("WADY", 4, b.begin());
  b[5] = s.multiplier;
  Put16(b, 6, static_cast<uint32_t>(s.channels));
  Put32(b, 8, static_cast<uint32_t>(s.rate));
  Put32(b, 16, s.frames);
  Put32(b, 20, s.decodedSize);
  // The 16-bit field at 32 is always set to 1, whatever the case.
  Put16(b, 32, 1);
  Put16(b, 34, static_cast<uint32_t>(s.formatChannels < 0 ? s.channels : s.formatChannels));
  Put32(b, 36, static_cast<uint32_t>(s.rate));
  Put16(b, 46, static_cast<uint32_t>(s.bits));
  return b;
}

// Takes the left operand by value and appends to that copy, so headers, blocks and codes can be
// chained without changing the originals.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Ramp-delta codes.
Bytes Step(int index) { return {static_cast<uint8_t>(index << 1 | 1)}; }
// One-byte code whose top bit marks an absolute value; only q's low six bits survive, so
// Absolute(-1) is 0xFF. The effect tests decode -1 as -1024 and 31 as 31744.
Bytes Absolute(int q) { return {static_cast<uint8_t>((0x40 | (q & 0x3F)) << 1 | 1)}; }
// Two-byte code with the low bit of its first byte clear. The target keeps only its upper 12 bits
// and the length index sits in bits 1 to 3. For example, Ramp(1024, 1) is 0x0402, stored as 02 04,
// and Ramp(-16, 0) is F0 FF.
Bytes Ramp(int target, int lengthIndex) {
  const unsigned w = (static_cast<unsigned>(target) & 0xFFF0u) | static_cast<unsigned>(lengthIndex) << 1;
  return {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8)};
}
Bytes Repeat(const Bytes& code, int times) {
  Bytes out;
  for (int i = 0; i < times; ++i) out = out + code;
  return out;
}

// A channel block; the count defaults to the codes' own.
Bytes Block(int16_t initial, const Bytes& codes, int64_t count = -1) {
  // Counts codes the way the decoder steps through them: an odd byte is one code and an even byte
  // starts a two-byte code. Ramp plus Step (three bytes) therefore counts 2, and a lone trailing
  // even byte still counts 1.
  if (count < 0) {
    count = 0;
    for (size_t i = 0; i < codes.size(); i += codes[i] % 2 ? 1 : 2) ++count;
  }
  // The block head is ten bytes: four filler bytes, the 32-bit code count at 4 and the initial
  // sample at 8. The codes follow at offset 10.
  Bytes b(10, 0xEE);  // the first four bytes are not read
  Put32(b, 4, static_cast<uint32_t>(count));
  Put16(b, 8, static_cast<uint16_t>(initial));
  return b + codes;
}

// The decoded size is in bytes, two per 16-bit sample, so a 5-sample buffer claims 10.
Bytes MonoEffect(const Bytes& block, size_t samples) {
  return Header({.channels = 1, .decodedSize = static_cast<uint32_t>(samples * 2)}) + block;
}

// The right block may sit behind a gap: only L locates it.
Bytes StereoEffect(const Bytes& left, const Bytes& right, size_t samples, size_t gap = 0) {
  Bytes b = Header({.channels = 2, .decodedSize = static_cast<uint32_t>(samples * 2)});
  // L is the left block's size minus 4 plus the gap. The left block begins at 52, so the right
  // block begins at 56 + L. With an 11-byte left block and no gap, L is 7 and the right block is
  // at 63.
  Append32(b, static_cast<uint32_t>(left.size() - 4 + gap));
  return b + left + Bytes(gap, 0x55) + right;
}

// A refused member fails the test and yields no samples, so later comparisons fail instead of
// dereferencing an error.
Samples Effect(const Bytes& member) {
  Result<DecodedSound> sound = DecodeEffect(member);
  EXPECT_TRUE(sound.ok()) << sound.error();
  return sound.ok() ? sound->samples : std::vector<int16_t>{};
}

// The byte-delta table has 128 entries and the ramp-delta table 64. In each, the second half
// negates the first, and the first half rises strictly from 0.
TEST(WadyTables, StepsThenTheirNegations) {
  const auto& bytes = ByteDeltaTable();
  const auto& ramps = RampDeltaTable();
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(bytes[7], 15);
  EXPECT_EQ(bytes[41], 255);
  EXPECT_EQ(bytes[63], 1000);
  EXPECT_EQ(ramps[4], 19);
  EXPECT_EQ(ramps[20], 687);
  EXPECT_EQ(ramps[31], 8000);
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(bytes[64 + i], -bytes[i]) << i;
    EXPECT_TRUE(i == 0 || bytes[i] > bytes[i - 1]) << i;
  }
  for (int i = 0; i < 32; ++i) {
    EXPECT_EQ(ramps[32 + i], -ramps[i]) << i;
    EXPECT_TRUE(i == 0 || ramps[i] > ramps[i - 1]) << i;
  }
}

TEST(WadyHeader, ReadsEveryField) {
  Bytes b = Header({.channels = 2, .frames = 0x01020304, .decodedSize = 0x0A0B0C0D, .multiplier = 201,
                    .formatChannels = 1, .rate = 32000});
  Put32(b, 8, 44100);  // the wave format's rate is what plays
  Put32(b, 12, 0x11223344);
  Put32(b, 24, 0x55667788);
  // 0xFFFE must come back as a signed -2 in loopLeft, which shows the loop values are read as
  // int16.
  Put16(b, 28, 0xFFFE);
  Put16(b, 30, 0x7FFF);
  auto h = ParseWadyHeader(b);
  ASSERT_TRUE(h.ok()) << h.error();
  EXPECT_EQ(h->multiplier, 201);
  EXPECT_EQ(h->channels, 2);
  EXPECT_EQ(h->sampleRate, 44100u);
  EXPECT_EQ(h->compressedLength, 0x11223344u);
  EXPECT_EQ(h->frames, 0x01020304u);
  EXPECT_EQ(h->decodedSize, 0x0A0B0C0Du);
  EXPECT_EQ(h->loopStart, 0x55667788u);
  EXPECT_EQ(h->loopLeft, -2);
  EXPECT_EQ(h->loopRight, 32767);
  EXPECT_EQ(h->format.channels, 1);
  EXPECT_EQ(h->format.sampleRate, 32000);
}

// Bytes from 0x80 up are absolute values, (b << 9) kept to 16 bits. For example, 0x81 gives
// 0x10200, which becomes 512, and 0xC0 gives 0x18000, which becomes -32768. Lower bytes add
// table[b] times the multiplier, with wrap-around: 32000 + 1000 becomes 33000, which wraps to
// -32536.
TEST(WadyByteDelta, EachCodeFromARunningValue) {
  struct Case {
    int16_t start;
    uint8_t multiplier, byte;
    int16_t expected;
  };
  for (const Case& c : std::vector<Case>{
           {1234, 5, 0x80, 0},            // absolute codes: (b << 9) in 16 bits
           {1234, 5, 0x81, 512},
           {1234, 5, 0xBF, 32256},
           {1234, 5, 0xC0, -32768},
           {1234, 5, 0xFF, -512},
           {1234, 7, 0x00, 1234},         // +0 and -0
           {1234, 7, 0x40, 1234},
           {1234, 0, 0x3F, 1234},         // multiplier 0 silences every delta
           {100, 3, 0x07, 145},           // 15 x 3
           {100, 3, 0x47, 55},
           {32000, 1, 0x3F, -32536},      // wraps, no saturation
           {-32000, 2, 0x7F, 31536},
           {0, 255, 0x3F, -7144},         // 1000 x 255 modulo 2^16
       }) {
    SCOPED_TRACE(testing::Message() << c.start << " m=" << int{c.multiplier} << " b=" << int{c.byte});
    const Bytes source = {c.byte};
    Samples out(1, 99);
    int16_t left = c.start, right = 77;
    // In mono, one byte makes one frame. Only `left` runs; the 77 in `right` must stay untouched.
    EXPECT_EQ(DecodeByteDelta(source, out, c.multiplier, left, right, 1, 1), 1u);
    EXPECT_EQ(out[0], c.expected);
    EXPECT_EQ(left, c.expected);
    EXPECT_EQ(right, 77);
  }
}

// With multiplier 4, 0x01 adds 8 to left (10 to 18) and 0x41 subtracts 8 from right (20 to 12).
// 0x85 is absolute 2560, 0x3F then moves -32768 up by 4000, and 0x00 leaves right at 2560.
TEST(WadyByteDelta, StereoAlternatesAndCarriesItsRunningValues) {
  const Bytes source = {0x01, 0x41, 0x02, 0x42, 0xC0, 0x85, 0x3F, 0x00};  // L R L R ...
  Samples whole(8);
  int16_t left = 10, right = 20;
  ASSERT_EQ(DecodeByteDelta(source, whole, 4, left, right, 2, 4), 4u);
  EXPECT_EQ(whole, (Samples{18, 12, 34, -4, -32768, 2560, -28768, 2560}));
  EXPECT_EQ(left, -28768);
  EXPECT_EQ(right, 2560);

  // In two calls, as the music stream refills its blocks.
  Samples parts(8);
  // Left and right are passed by reference and carry across calls, so decoding 1 frame and then 3
  // frames must match decoding all 4 at once.
  left = 10, right = 20;
  ASSERT_EQ(DecodeByteDelta(std::span(source).first(2), std::span(parts).first(2), 4, left, right, 2, 1), 1u);
  ASSERT_EQ(DecodeByteDelta(std::span(source).subspan(2), std::span(parts).subspan(2), 4, left, right, 2, 3), 3u);
  EXPECT_EQ(parts, whole);
}

TEST(WadyByteDelta, StopsAtTheShorterSpan) {
  const Bytes source = {1, 2, 3, 4, 5, 6, 7};  // three stereo frames and a stray byte
  struct Case {
    size_t frames, room, expected;
  };
  // The result is the smallest of the frames asked for, the whole frames in the source (7 bytes
  // make 3 stereo frames) and the frames that fit in the room. A room of 4 or 5 samples holds 2
  // frames.
  for (const Case& c : std::vector<Case>{{10, 100, 3}, {10, 4, 2}, {10, 5, 2}, {1, 100, 1}, {0, 100, 0}}) {
    SCOPED_TRACE(testing::Message() << c.frames << " frames, room " << c.room);
    Samples out(c.room + 4, 999);
    int16_t left = 0, right = 0;
    EXPECT_EQ(DecodeByteDelta(source, std::span(out).first(c.room), 1, left, right, 2, c.frames), c.expected);
    // Nothing past the decoded frames is written, not even the spare sample of an odd room.
    for (size_t i = c.expected * 2; i < out.size(); ++i) EXPECT_EQ(out[i], 999) << i;
  }
  // A channel count other than 1 or 2 decodes nothing and leaves the output untouched.
  for (int channels : {0, 3, -1}) {
    Samples out(8, 999);
    int16_t left = 0, right = 0;
    EXPECT_EQ(DecodeByteDelta(source, out, 1, left, right, channels, 2), 0u);
    EXPECT_EQ(out, Samples(8, 999));
  }
}

// The output holds decodedSize / 2 samples, rounded down. Decoding stops at the frame count or at
// the end of the data, whichever comes first, and any remaining samples stay 0. In the first case,
// 12 bytes give 6 samples, of which 2 stereo frames fill 4.
TEST(WadyAnimationSound, DecodesTheFrameCountFromZeroIntoTheHeadersBuffer) {
  struct Case {
    const char* name;
    HeaderFields header;
    Bytes data;
    Samples expected;
    PcmFormat format;
  };
  for (const Case& c : std::vector<Case>{
           {"stereo, buffer longer than the frames",
            {.channels = 2, .frames = 2, .decodedSize = 12, .multiplier = 2},
            {0x01, 0x41, 0x01, 0x81, 0x00, 0x00},
            {4, -4, 8, 512, 0, 0},
            {2, 22050}},
           {"more frames than data", {.channels = 1, .frames = 1000, .decodedSize = 4}, {0x3F, 0x3F}, {1000, 2000},
            {1, 22050}},
           {"buffer shorter than the frames", {.channels = 1, .frames = 3, .decodedSize = 5}, {0x3F, 0x3F, 0x3F},
            {1000, 2000}, {1, 22050}},
           {"format channels from the wave format", {.channels = 1, .frames = 2, .decodedSize = 4, .formatChannels = 2},
            {0x82, 0x83}, {1024, 1536}, {2, 22050}},
       }) {
    SCOPED_TRACE(c.name);
    Result<DecodedSound> sound = DecodeAnimationSound(Header(c.header) + c.data);
    ASSERT_TRUE(sound.ok()) << sound.error();
    EXPECT_EQ(sound->samples, c.expected);
    EXPECT_EQ(sound->format.channels, c.format.channels);
    EXPECT_EQ(sound->format.sampleRate, c.format.sampleRate);
  }
}

TEST(WadyEffect, OneByteCodesAndRamps) {
  struct Case {
    const char* name;
    int16_t initial;
    Bytes codes;
    Samples expected;
  };
  // Ramp(1024, 1) has length 4, so 256 is added per sample after the initial 0. In the third case
  // the steps are 56/3, and the accumulator cut toward zero ends at 15 rather than 16.
  for (const Case& c : std::vector<Case>{
           {"ramp 0 to 1024 over 4", 0, Ramp(1024, 1), {0, 256, 512, 768, 1024}},
           {"ramp 0 to -16 over 3", 0, Ramp(-16, 0), {0, -5, -10, -16}},
           // A single-precision accumulator cut toward zero falls short of
           // the target; the running value is the target all the same.
           {"ramp -40 to 16 over 3", -40, Ramp(16, 0) + Step(0), {-40, -21, -2, 15, 16}},
           {"steps and absolute values", 100, Step(5) + Step(37) + Absolute(-1) + Absolute(31) + Absolute(-32) + Step(0),
            {100, 124, 100, -1024, 31744, -32768, -32768}},
           {"steps wrap", 30000, Step(31) + Step(63), {30000, -27536, 30000}},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Effect(MonoEffect(Block(c.initial, c.codes), c.expected.size())), c.expected);
  }

  // Every ramp length; the code after a ramp steps from its target.
  const int lengths[] = {3, 4, 5, 6, 8, 16, 32, 256};
  // Length indexes 0 to 7 select 3, 4, 5, 6, 8, 16, 32 and 256 samples. Step(1) adds 4, so the
  // sample after the ramp is 4100. Everything after the codes stays 0 in the 300-sample buffer.
  for (int li = 0; li < 8; ++li) {
    SCOPED_TRACE(lengths[li]);
    const Samples s = Effect(MonoEffect(Block(0, Ramp(4096, li) + Step(1)), 300));
    EXPECT_NEAR(s[lengths[li]], 4096, 1);
    EXPECT_NEAR(s[lengths[li] - 1], 4096 - 4096 / lengths[li], 1);
    EXPECT_EQ(s[lengths[li] + 1], 4100);
    EXPECT_EQ(s[lengths[li] + 2], 0);
  }
}

// When a block has at least 300 codes, the running value is set to 0 just before the code that
// lies 300 from its end. With 302 codes, two steps are taken from 1000 and the third starts from
// 0. A leading ramp counts as one code but makes four samples, so 1 + 4 + 299 samples come out.
TEST(WadyEffect, ResetsTheRunningValue300CodesBeforeTheEnd) {
  struct Case {
    const char* name;
    Bytes codes;
    Samples firstFour;
    size_t produced;
    int16_t last;
  };
  for (const Case& c : std::vector<Case>{
           {"299 codes", Repeat(Step(1), 299), {1000, 1004, 1008, 1012}, 300, 1000 + 4 * 299},
           {"300 codes", Repeat(Step(1), 300), {1000, 4, 8, 12}, 301, 4 * 300},  // before the first code
           {"302 codes", Repeat(Step(1), 302), {1000, 1004, 1008, 4}, 303, 4 * 300},
           {"300 codes, a ramp first", Ramp(1024, 1) + Repeat(Step(0), 299), {1000, 256, 512, 768}, 304, 1024},
       }) {
    SCOPED_TRACE(c.name);
    const Samples s = Effect(MonoEffect(Block(1000, c.codes), 400));
    EXPECT_EQ(Samples(s.begin(), s.begin() + 4), c.firstFour);
    EXPECT_EQ(s[c.produced - 1], c.last);
    EXPECT_EQ(s[c.produced], 0);
  }
  // The reset counts codes the block says it has: one that claims more than
  // the member holds never reaches it.
  const Samples s = Effect(MonoEffect(Block(1000, Repeat(Step(1), 300), 1000), 400));
  // A claimed count of 1000 puts the reset before code 700, but only 300 codes exist, so every
  // step runs from 1000.
  EXPECT_EQ(s[300], 1000 + 4 * 300);
}

// Left samples land at even positions and right samples at odd ones. Once a channel's codes run
// out, its positions stay 0. Step(33) subtracts 4, taking right from -10 to -14.
TEST(WadyEffect, StereoBlocksFillTheirOwnPositions) {
  const Bytes left = Block(10, Step(1) + Step(1) + Step(1));  // 4 samples
  const Bytes right = Block(-10, Step(33));                   // 2 samples
  for (size_t gap : {0, 5}) {
    SCOPED_TRACE(gap);
    EXPECT_EQ(Effect(StereoEffect(left, right, 10, gap)), (Samples{10, -10, 14, -14, 18, 0, 22, 0, 0, 0}));
  }
  // Each channel stops at the buffer's end on its own.
  EXPECT_EQ(Effect(StereoEffect(left, right, 3)), (Samples{10, -10, 14}));
}

// Decoding stops at the first limit reached: codes, buffer or member bytes. The 256-sample ramp
// adds 16 per sample, so a 4-sample buffer keeps 0, 16, 32, 48. A two-byte code missing its second
// byte makes nothing.
TEST(WadyEffect, CutsCodesThatDoNotFit) {
  struct Case {
    const char* name;
    Bytes member;
    Samples expected;
  };
  for (const Case& c : std::vector<Case>{
           {"count past the member", MonoEffect(Block(7, Step(1) + Step(1), 1000), 5), {7, 11, 15, 0, 0}},
           {"count of 2^32 - 1", MonoEffect(Block(7, Step(1), 0xFFFFFFFF), 3), {7, 11, 0}},
           {"ramp past the buffer", MonoEffect(Block(0, Ramp(4096, 7)), 4), {0, 16, 32, 48}},
           {"steps past the buffer", MonoEffect(Block(0, Repeat(Step(1), 50)), 3), {0, 4, 8}},
           {"ramp without its second byte", MonoEffect(Block(0, Step(1) + Bytes{0x02}), 4), {0, 4, 0, 0}},
           {"odd decoded size", Header({.channels = 1, .decodedSize = 7}) + Block(3, Step(1) + Step(1) + Step(1) + Step(1)),
            {3, 7, 11}},
           {"no buffer", MonoEffect(Block(3, Step(1)), 0), {}},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Effect(c.member), c.expected);
  }
}

// Each case breaks one rule. farRight's L points far past the member, and rightCut loses 2 bytes
// so the right block's 10-byte head is incomplete.
TEST(WadyHostile, MembersThatCannotBeFollowedAreRefused) {
  Bytes shortHeader = Header({});
  shortHeader.pop_back();
  Bytes magic = Header({});
  magic[3] = 'Z';
  Bytes farRight = Header({.channels = 2, .decodedSize = 8});
  Append32(farRight, 0xFFFFFFF0);
  farRight = farRight + Block(0, Step(1)) + Block(0, Step(1));
  const Bytes stereo = StereoEffect(Block(0, Step(1)), Block(0, Step(1)), 8);
  Bytes rightCut = stereo;
  rightCut.resize(rightCut.size() - 2);  // into the right block's head
  Bytes threeChannels = stereo;
  // Only the header channel field changes; the format field at 34 still says 2, which the effect
  // decoder accepts and the animation decoder refuses.
  Put16(threeChannels, 6, 3);  // the effect decoder goes by the wave format

  struct Case {
    const char* name;
    Bytes member;
    bool effect, animation;  // which decoders refuse it
    std::string reason;
  };
  for (const Case& c : std::vector<Case>{
           {"47 bytes", shortHeader, true, true, "too short"},
           {"magic", magic, true, true, "not a WADY"},
           {"8-bit format", Header({.bits = 8}) + Block(0, {}), true, true, "8-bit"},
           {"3 format channels", Header({.channels = 1, .formatChannels = 3}) + Block(0, {}), true, true, "3 channels"},
           {"0 format channels", Header({.channels = 1, .formatChannels = 0}) + Block(0, {}), true, true, "0 channels"},
           {"3 header channels", threeChannels, false, true, "3 channels"},
           {"rate 0", Header({.rate = 0}) + Block(0, {}), true, true, "sample rate"},
           {"decoded size of 1 GiB", Header({.decodedSize = 1u << 30}) + Block(0, {}), true, true, "too large"},
           {"mono block head cut", Header({}) + Bytes{1, 2, 3}, true, false, "outside"},
           {"stereo left block cut", Header({.channels = 2}) + Bytes{4, 0, 0, 0, 1}, true, false, "left channel"},
           {"stereo L past the member", farRight, true, false, "right channel"},
           {"stereo right block head cut", rightCut, true, false, "right channel"},
       }) {
    SCOPED_TRACE(c.name);
    const Result<DecodedSound> effect = DecodeEffect(c.member);
    const Result<DecodedSound> animation = DecodeAnimationSound(c.member);
    EXPECT_EQ(!effect.ok(), c.effect) << effect.error();
    EXPECT_EQ(!animation.ok(), c.animation) << animation.error();
    // The reason is checked on whichever decoder must refuse; every case has at least one.
    const std::string& reason = c.effect ? effect.error() : animation.error();
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
  }
  // The unchanged stereo member decodes, so each refusal above comes from its own alteration.
  EXPECT_TRUE(DecodeEffect(stereo).ok());
}

// A decoded size is believed only as far as the member's codes can fill it:
// one sample per byte-delta byte, 128 per ramp-delta byte (a 256-sample ramp
// from two bytes) after each channel's initial sample.
TEST(WadyHostile, DecodedSizesAreBoundByWhatTheCodesCanMake) {
  // Mono ramps of 256 samples from 2 bytes each: the largest expansion,
  // every sample made by a code.
  const Bytes ramps = Block(0, Repeat(Ramp(4096, 7), 5));
  // The member has ten code bytes after the 10-byte block head at 48. One initial sample plus 128
  // samples per byte gives 1281 samples, which is 2562 bytes.
  const uint32_t mostRamped = 2 * (1 + 128 * 10);
  ASSERT_EQ(MaxRampDeltaDecodedSize(48 + ramps.size(), 1), mostRamped);
  // One byte over the limit is still accepted, because the odd byte rounds down to the same 1281
  // samples.
  const Samples s = Effect(Header({.channels = 1, .decodedSize = mostRamped + 1}) + ramps);
  ASSERT_EQ(s.size(), 1u + 128 * 10);
  EXPECT_EQ(s[1], 16);
  EXPECT_EQ(s.back(), 4096);  // the last ramp's last sample: no slack in the bound

  // Stereo: the first block's codes start at 62.
  const Bytes pair = StereoEffect(Block(0, Repeat(Ramp(4096, 7), 3)), Block(0, Ramp(-4096, 7)), 0);
  // The pair member is 48 + 4 + 16 + 12 = 80 bytes. Counting from 62 gives 18 bytes, so the limit
  // is 2 channels × 2 bytes × (1 + 128 × 18) = 9220.
  const uint32_t mostStereo = 2 * 2 * (1 + 128 * static_cast<uint32_t>(pair.size() - 62));
  ASSERT_EQ(MaxRampDeltaDecodedSize(pair.size(), 2), mostStereo);

  // Byte-delta codes make one sample per byte, so six bytes allow 12 decoded bytes. A claim of 13
  // rounds down to the same 6 samples, while 14 asks for one sample too many.
  Bytes deltas = Header({.channels = 2, .frames = 3, .decodedSize = 12}) + Bytes{1, 1, 1, 1, 1, 1};
  struct Case {
    const char* name;
    Bytes member;
    uint32_t decodedSize;
    bool effect;  // which decoder
    bool accepted;
  };
  for (const Case& c : std::vector<Case>{
           {"ramps, at the limit", Header({.channels = 1}) + ramps, mostRamped, true, true},
           {"ramps, one sample more", Header({.channels = 1}) + ramps, mostRamped + 2, true, false},
           {"stereo ramps, at the limit", pair, mostStereo, true, true},
           {"stereo ramps, one sample more", pair, mostStereo + 2, true, false},
           {"byte deltas, at the limit", deltas, 12, false, true},
           {"byte deltas, odd size at the limit", deltas, 13, false, true},
           {"byte deltas, one sample more", deltas, 14, false, false},
           {"no codes at all", Header({.channels = 1}), 2, false, false},
       }) {
    SCOPED_TRACE(c.name);
    Bytes member = c.member;
    // The decoded size at offset 20 is patched after building, so one member is tried against
    // several claims.
    Put32(member, 20, c.decodedSize);
    const Result<DecodedSound> sound = c.effect ? DecodeEffect(member) : DecodeAnimationSound(member);
    EXPECT_EQ(sound.ok(), c.accepted) << sound.error();
    if (sound.ok()) EXPECT_EQ(sound->samples.size(), c.decodedSize / 2);
    else EXPECT_NE(sound.error().find("more than the member's codes can make"), std::string::npos) << sound.error();
  }

  // A 100-byte member that claims the largest decoded size allowed at all.
  Bytes claim = Header({.channels = 1, .frames = 26, .decodedSize = kMaxWadyDecodedSize}) + Block(0, Repeat(Step(1), 42));
  // The header, block head and 42 steps come to exactly 100 bytes. The claimed size is within the
  // overall cap, yet both decoders refuse it because the codes cannot fill it.
  ASSERT_EQ(claim.size(), 100u);
  EXPECT_FALSE(DecodeEffect(claim).ok());
  EXPECT_FALSE(DecodeAnimationSound(claim).ok());
}

}  // namespace
}  // namespace kv
