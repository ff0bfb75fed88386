// The music ring's reader: whole frames, loops with their running values,
// and loop regions or data too short to give a frame, which must end the
// piece rather than spin.

#include "sound/byte_delta_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace kv {
namespace {

using Bytes = std::vector<uint8_t>;
using Samples = std::vector<int16_t>;

// Codes 0x81, 0x82, ... set the running value to 512, 1024, ...: each output
// sample tells which data byte made it.
Bytes Absolutes(size_t n) {
  Bytes data(n);
  for (size_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>(0x81 + i % 60);
  return data;
}
int16_t From(size_t byte) { return static_cast<int16_t>((1 + byte % 60) * 512); }

WadyHeader Header(int channels, uint32_t compressedLength, uint32_t loopStart) {
  WadyHeader h;
  h.multiplier = 1;
  h.channels = static_cast<uint16_t>(channels);
  h.sampleRate = 1000;
  h.compressedLength = compressedLength;
  h.loopStart = loopStart;
  h.loopLeft = 7;
  h.loopRight = -7;
  return h;
}

ByteDeltaStream::Reader Over(const Bytes& data) {
  return [&data](uint64_t offset, uint8_t* out, size_t length) -> size_t {
    if (offset >= data.size()) return 0;
    const size_t n = std::min<size_t>(length, data.size() - offset);
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(offset), n, out);
    return n;
  };
}

TEST(ByteDeltaStream, LoopsOnlyOverAWholeFrame) {
  struct Case {
    const char* name;
    int channels;
    uint32_t dataBytes, loopStart;
    std::vector<int> order;  // the data bytes played, in order, -1 for silence
  };
  // Six samples of stereo or mono data, read 16 samples at a time.
  for (const Case& c : std::vector<Case>{
           // The hang: one byte of loop region is less than a stereo frame.
           {"stereo, one-byte loop", 2, 7, 6, {0, 1, 2, 3, 4, 5, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
           {"stereo, loop from the last frame's second byte", 2, 6, 5,
            {0, 1, 2, 3, 4, 5, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
           {"stereo, one-frame loop", 2, 7, 4, {0, 1, 2, 3, 4, 5, 4, 5, 4, 5, 4, 5, 4, 5, 4, 5}},
           {"stereo, loop start at the end", 2, 6, 6, {0, 1, 2, 3, 4, 5, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
           {"stereo, loop start past the end", 2, 6, 900, {0, 1, 2, 3, 4, 5, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
           // A loop start inside a frame: its region's whole frames, the
           // stray last byte skipped.
           {"stereo, odd loop start", 2, 6, 1, {0, 1, 2, 3, 4, 5, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2}},
           {"mono, one-byte loop", 1, 6, 5, {0, 1, 2, 3, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}},
           {"mono, whole piece loops", 1, 4, 0, {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3}},
       }) {
    SCOPED_TRACE(c.name);
    const Bytes data = Absolutes(c.dataBytes);
    auto stream = ByteDeltaStream::Open(Header(c.channels, c.dataBytes, c.loopStart), data.size(), Over(data));
    ASSERT_TRUE(stream.ok()) << stream.error();
    Samples out(16, 999);
    const size_t music = stream->Fill(out);
    Samples expected;
    for (int byte : c.order) expected.push_back(byte < 0 ? 0 : From(static_cast<size_t>(byte)));
    EXPECT_EQ(out, expected);
    EXPECT_EQ(music, static_cast<size_t>(std::count_if(c.order.begin(), c.order.end(), [](int b) { return b >= 0; })));
    EXPECT_EQ(stream->ended(), music < out.size());
    // Once ended, later fills are silence at once.
    if (stream->ended()) {
      EXPECT_EQ(stream->Fill(out), 0u);
      EXPECT_EQ(out, Samples(16, 0));
    }
  }
}

TEST(ByteDeltaStream, TheLoopRestoresItsRunningValues) {
  // Deltas (code 0x01 adds 2): the second pass starts from the stored values.
  const Bytes data(8, 0x01);
  auto stream = ByteDeltaStream::Open(Header(2, 8, 4), data.size(), Over(data));
  ASSERT_TRUE(stream.ok()) << stream.error();
  Samples out(12);
  stream->Fill(out);
  EXPECT_EQ(out, (Samples{2, 2, 4, 4, 6, 6, 8, 8, 9, -5, 11, -3}));
}

TEST(ByteDeltaStream, DataWithoutAFrameIsRefused) {
  struct Case {
    const char* name;
    WadyHeader header;
    size_t available;
    const char* reason;
  };
  for (const Case& c : std::vector<Case>{
           // A member cut one byte after its header.
           {"stereo, one byte left", Header(2, 1000, 0), 1, "no whole frame"},
           {"mono, nothing left", Header(1, 1000, 0), 0, "no whole frame"},
           {"stereo, compressed length 1", Header(2, 1, 0), 100, "no whole frame"},
           {"three channels", Header(3, 30, 0), 30, "3 channels"},
       }) {
    SCOPED_TRACE(c.name);
    const Bytes data(c.available, 0x01);
    auto stream = ByteDeltaStream::Open(c.header, c.available, Over(data));
    ASSERT_FALSE(stream.ok());
    EXPECT_NE(stream.error().find(c.reason), std::string::npos) << stream.error();
  }
  WadyHeader fast = Header(1, 10, 0);
  fast.sampleRate = 192001;
  EXPECT_FALSE(ByteDeltaStream::Open(fast, 10, Over(Bytes(10))).ok());
}

TEST(ByteDeltaStream, ASourceThatEndsEarlyHoldsTheLastValue) {
  // The header and the plan say 6 bytes; the source gives 3 (a file cut
  // while playing): the rest of the pass holds the last value, then loops.
  const Bytes data = Absolutes(3);
  auto stream = ByteDeltaStream::Open(Header(1, 6, 0), 6, Over(data));
  ASSERT_TRUE(stream.ok()) << stream.error();
  Samples out(8);
  EXPECT_EQ(stream->Fill(out), 8u);
  EXPECT_EQ(out, (Samples{From(0), From(1), From(2), From(2), From(2), From(2), From(0), From(1)}));
}

}  // namespace
}  // namespace kv
