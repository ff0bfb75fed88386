// Ogg clips whose headers cannot be believed.

#include "sound/ogg_clip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "ogg_encoder.h"

namespace kv {
namespace {

using Bytes = std::vector<uint8_t>;

// The page checksum libogg verifies.
uint32_t OggCrc(const uint8_t* data, size_t size) {
  uint32_t crc = 0;
  for (size_t i = 0; i < size; ++i) {
    crc ^= static_cast<uint32_t>(data[i]) << 24;
    for (int k = 0; k < 8; ++k) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

// The clip with the rate of its identification header replaced, its first
// page's checksum made right again.
Bytes WithRate(Bytes ogg, uint32_t rate) {
  const uint8_t id[] = {0x01, 'v', 'o', 'r', 'b', 'i', 's'};
  const auto at = std::search(ogg.begin(), ogg.end(), std::begin(id), std::end(id)) - ogg.begin();
  for (int k = 0; k < 4; ++k) ogg[at + 12 + k] = static_cast<uint8_t>(rate >> (8 * k));
  size_t length = 27 + ogg[26];
  for (size_t s = 0; s < ogg[26]; ++s) length += ogg[27 + s];
  std::memset(ogg.data() + 22, 0, 4);
  const uint32_t crc = OggCrc(ogg.data(), length);
  for (int k = 0; k < 4; ++k) ogg[22 + k] = static_cast<uint8_t>(crc >> (8 * k));
  return ogg;
}

TEST(OggClip, RatesNoSoundCardPlaysAreRefused) {
  WavData wav;
  wav.channels = 1;
  wav.sampleRate = 22050;
  for (int i = 0; i < 2205; ++i) wav.samples.push_back(static_cast<int16_t>(8000 * std::sin(i * 0.1)));
  Bytes ogg;
  std::string error;
  ASSERT_TRUE(tool::EncodeOggVorbis(wav, ogg, error)) << error;
  struct Case {
    uint32_t rate;
    bool accepted;
  };
  // 0xFFFF1F40 came from the fuzzer: past the range of an int, it reached
  // the mixer as a negative rate.
  for (const Case& c : {Case{22050, true}, Case{192000, true}, Case{192001, false}, Case{0xFFFF1F40u, false}}) {
    SCOPED_TRACE(c.rate);
    const Result<OggClip> clip = DecodeOggClip(WithRate(ogg, c.rate));
    ASSERT_EQ(clip.ok(), c.accepted) << clip.error();
    if (clip.ok()) EXPECT_EQ(clip->format.sampleRate, static_cast<int>(c.rate));
  }
}

}  // namespace
}  // namespace kv
