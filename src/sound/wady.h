#pragma once
// WADY sounds: the delta-coded 16-bit PCM of the effect archives (kv_se*),
// the music archive (kv_bgm) and animation sounds.
//
// A member starts with a 48-byte header, little-endian:
//    0  "WADY"
//    4  1 byte, not read
//    5  delta multiplier m (unsigned byte; byte-delta coding)
//    6  channel count, 2 bytes (1 or 2; byte-delta coding)
//    8  sample rate, 4 bytes
//   12  length of the compressed data in bytes, counted from offset 48
//   16  number of frames
//   20  size in bytes of the decoded 16-bit samples
//   24  loop start: byte offset into the compressed data (from 48)
//   28  left running value at the loop start (signed 16-bit)
//   30  right running value at the loop start
//   32  the decoded sound's wave format, 16 bytes: tag (2, 1 = PCM),
//       channels (2), rate (4), average bytes per second (4), block align (2),
//       bits per sample (2, always 16)
//   48  compressed data
//
// Both codings keep a running value per channel, a signed 16-bit number to
// which additions wrap modulo 2^16; nothing saturates.
//
// Byte-delta coding (music and animation sounds): one byte per sample, the
// bytes of a stereo frame alternating left, right. A byte b below 128 adds
// ByteDeltaTable()[b] x m to the running value; a byte of 128 or more sets it
// to (b << 9) cut to 16 bits (0x80 -> 0, 0xBF -> 32256, 0xC0 -> -32768,
// 0xFF -> -512). Each byte outputs the running value. One-shot sounds start
// from running values of 0 and decode the frame count at 16 into a buffer of
// the size at 20. Music streams loop back to the loop start with the running
// values stored for it.
//
// Ramp-delta coding (effects): each channel is coded in a block of its own:
// 4 bytes not read, a 32-bit code count n, a signed 16-bit initial sample,
// then the codes. A mono member's block starts at 48. In a stereo member the
// 32-bit value L at 48 locates the second block: the left block starts at 52,
// the right one at 56 + L. Left samples take the even positions of the
// output, right samples the odd ones; the channel count is the wave format's
// (offset 34). A block writes its initial sample, which is also the running
// value, then reads its codes; before code number n - 300 (counting from 0)
// the running value is reset to 0 (blocks of fewer than 300 codes never
// reset; a block of exactly 300 resets before its first code).
//   - An odd byte c is a one-byte code, v = c >> 1: when bit 6 of v is set
//     the running value becomes the 6-bit two's complement value v & 0x3F
//     times 1024, otherwise RampDeltaTable()[v] is added. One sample out.
//   - An even byte c and the next byte make w = c + 256 x next: a ramp of
//     length kRampLengths[(w >> 1) & 7] to the target (w & 0xFFF0) read as
//     signed. The step (target - running) / length is taken in single
//     precision and added to a single-precision accumulator, starting from
//     the running value, once per sample; each sample is the accumulator cut
//     toward zero. The running value then becomes the target exactly.
// The decoded buffer is the size at 20 rounded down to whole samples; the
// two channels are not resynchronised.
//
// The original engine trusted these headers. Here nothing reads outside the
// member or writes outside the buffer: codes that would run past the buffer
// or past the member stop there, frame counts are cut to what fits, and
// members whose layout cannot be followed at all are refused with a reason.
//
// Nor is a decoded size believed beyond what the member's bytes can encode:
// a byte-delta byte is one sample, and the most a ramp-delta byte can give
// is half of a 256-sample ramp (a two-byte code), so a ramp-delta channel
// holds at most its initial sample and 128 samples per code byte. A header
// asking for more is refused before anything is allocated.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "sound/mixer.h"

namespace kv {

inline constexpr size_t kWadyHeaderSize = 48;
// Decoded sizes above this are taken as a damaged header: 25 minutes of
// 44.1 kHz stereo.
inline constexpr uint32_t kMaxWadyDecodedSize = 256u << 20;
inline constexpr std::array<int, 8> kRampLengths = {3, 4, 5, 6, 8, 16, 32, 256};
// The largest number of samples one code byte can produce in each coding.
inline constexpr uint64_t kByteDeltaSamplesPerByte = 1;
inline constexpr uint64_t kRampDeltaSamplesPerByte = 256 / 2;

struct WadyHeader {
  uint8_t multiplier = 0;
  uint16_t channels = 0;
  uint32_t sampleRate = 0;
  uint32_t compressedLength = 0;
  uint32_t frames = 0;
  uint32_t decodedSize = 0;
  uint32_t loopStart = 0;
  int16_t loopLeft = 0, loopRight = 0;
  PcmFormat format;  // from the wave format at 32
};

// Reads the header. Refuses fewer than 48 bytes, another magic and wave
// formats of other than 16 bits per sample; everything else is left to the
// decoders.
Result<WadyHeader> ParseWadyHeader(std::span<const uint8_t> bytes);
// The 48 header bytes for `header` (its wave format: PCM, 16-bit, with the
// format's channels and rate). The byte at offset 4 is written as 0.
std::vector<uint8_t> EncodeWadyHeader(const WadyHeader& header);

// The largest decoded size (in bytes of 16-bit samples) a member of
// `memberSize` bytes can encode: byte-delta data is everything after the
// header; a ramp-delta channel's codes follow its 10-byte block head (at 48
// when mono, at 52 for the first block of a stereo pair).
uint64_t MaxByteDeltaDecodedSize(uint64_t memberSize);
uint64_t MaxRampDeltaDecodedSize(uint64_t memberSize, int channels);

// How a byte-delta member plays as a stream, given the bytes that can be read
// after its header (`available`, the member's or file's end).
struct ByteDeltaPlan {
  // The data: the compressed length cut to what can be read, in whole
  // frames (a stray byte short of a frame is never played).
  uint64_t dataBytes = 0;
  // The loop runs from `loopStart` (a byte offset into the data) to the end
  // of the data. A loop region shorter than one frame, or a loop start at or
  // beyond the end, is no loop: the piece plays once and then is silent.
  bool loops = false;
  uint64_t loopStart = 0;
};
// Refuses channel counts other than 1 or 2 and data that holds no whole
// frame. The music stream (music and long animation sounds) and kvtool's
// report of the loop go by it.
Result<ByteDeltaPlan> PlanByteDelta(const WadyHeader& header, uint64_t available);

const std::array<int16_t, 128>& ByteDeltaTable();
const std::array<int16_t, 64>& RampDeltaTable();

// Decodes byte-delta data: `frames` frames of `channels` (1 or 2), at most
// as many as `source` holds and `dest` has room for. The running values are
// taken and left in `left` and `right`. Returns the frames decoded (0 for
// other channel counts).
size_t DecodeByteDelta(std::span<const uint8_t> source, std::span<int16_t> dest, uint8_t multiplier, int16_t& left,
                       int16_t& right, int channels, size_t frames);

// The byte-delta codes for one multiplier, made once for callers that decode
// many small pieces (a stream looping over a short region): every byte b
// turns the running value r into (r & keep[b]) + add[b].
struct ByteDeltaCodes {
  explicit ByteDeltaCodes(uint8_t multiplier);
  uint16_t keep[256], add[256];
};
// The same decoding with the codes made beforehand.
size_t DecodeByteDelta(std::span<const uint8_t> source, std::span<int16_t> dest, const ByteDeltaCodes& codes,
                       int16_t& left, int16_t& right, int channels, size_t frames);

struct DecodedSound {
  std::vector<int16_t> samples;  // interleaved
  PcmFormat format;
};

// A whole ramp-delta member (an effect).
Result<DecodedSound> DecodeEffect(std::span<const uint8_t> member);
// A whole byte-delta member, decoded once from running values of 0.
Result<DecodedSound> DecodeAnimationSound(std::span<const uint8_t> member);

}  // namespace kv
