/*
 * Reads and writes the 48-byte WADY header, decodes whole members in either coding, and plans how
 * byte-delta data streams. Every decoder starts from ParseWadyHeader. The one-shot decoders then
 * use CheckForDecoding to compare the header's decoded size with the most the member's bytes can
 * encode, before anything is allocated. After that they run DecodeRampBlock per channel or
 * DecodeByteDelta. The signed delta tables are built at compile time and handed out by reference.
 * Byte-delta running values live in the caller's variables, so a stream can decode in pieces and
 * carry the state between calls.
 */
#include "sound/wady.h"

#include <algorithm>
#include <cstring>

#include "base/bytes.h"

namespace kv {

namespace {

constexpr std::array<int16_t, 64> kByteSteps = {
    0,   2,   4,   6,   8,   10,  12,  15,  18,  21,  24,  28,  32,  36,  40,  44,  49,  54,  59,  64,  70,  76,
    82,  88,  95,  102, 109, 116, 124, 132, 140, 148, 160, 170, 180, 190, 200, 210, 220, 230, 240, 255, 270, 285,
    300, 320, 340, 360, 380, 400, 425, 450, 475, 500, 525, 550, 580, 610, 650, 700, 750, 800, 900, 1000};

constexpr std::array<int16_t, 32> kRampSteps = {0,   4,   8,   12,  19,   24,   30,   38,   47,   59,   74,
                                                92,  115, 144, 180, 225,  281,  352,  440,  550,  687,  859,
                                                1073, 1342, 1678, 2097, 2621, 3277, 4096, 5120, 6400, 8000};

// Builds a table of twice the length: the first half is the steps as given and the second half is
// their negations. For 64 steps, index 67 is the negation of index 3, so the index's top bit picks
// the sign.
template <size_t N>
constexpr std::array<int16_t, 2 * N> Signed(const std::array<int16_t, N>& steps) {
  std::array<int16_t, 2 * N> table{};
  for (size_t i = 0; i < N; ++i) {
    table[i] = steps[i];
    table[N + i] = static_cast<int16_t>(-steps[i]);
  }
  return table;
}

constexpr std::array<int16_t, 128> kByteDeltaTable = Signed(kByteSteps);
constexpr std::array<int16_t, 64> kRampDeltaTable = Signed(kRampSteps);

uint16_t Read16(std::span<const uint8_t> bytes, size_t offset) {
  // The high byte is promoted to int before the shift, so nothing is lost before the cast back to
  // 16 bits.
  return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

uint32_t Read32(std::span<const uint8_t> bytes, size_t offset) { return static_cast<uint32_t>(ReadLE32(bytes, offset)); }

// Checks what both one-shot decoders need of the header: a format the mixer
// can play and a buffer size the member can fill (`limit` bytes at most).
// Empty when it is fine.
std::string CheckForDecoding(const WadyHeader& header, uint64_t limit) {
  // Channels and rate come from the wave format at offset 32, which is what the mixer plays. The
  // byte-delta channel count at offset 6 is checked separately by its users.
  if (header.format.channels != 1 && header.format.channels != 2) {
    return "the wave format has " + std::to_string(header.format.channels) + " channels (1 or 2 expected)";
  } else if (header.format.sampleRate <= 0) {
    return "the wave format has a sample rate of " + std::to_string(header.format.sampleRate);
  } else if (header.decodedSize > kMaxWadyDecodedSize) {
    return "decoded size of " + std::to_string(header.decodedSize) + " bytes is too large";
  } else if (header.decodedSize / 2 > limit / 2) {
    return "decoded size of " + std::to_string(header.decodedSize) + " bytes is more than the member's codes can make (" +
           std::to_string(limit) + " bytes at most)";
  }
  return "";
}

// One ramp-delta channel block starting at `start` (whose 10-byte head lies
// inside the member), written to out[first], out[first + stride], ...
void DecodeRampBlock(std::span<const uint8_t> member, size_t start, std::span<int16_t> out, size_t first,
                     size_t stride) {
  const uint32_t count = Read32(member, start + 4);
  int16_t running = static_cast<int16_t>(Read16(member, start + 8));
  // Callers have already checked that the 10-byte head lies inside the member, so the reads above
  // stay in bounds. Only the output slot is checked here.
  if (first >= out.size()) return;
  // Output slots left for this channel.
  size_t room = (out.size() - first + stride - 1) / stride;
  int16_t* at = out.data() + first;
  *at = running;
  at += stride;
  --room;

  const uint8_t* code = member.data() + start + 10;
  const uint8_t* const end = member.data() + member.size();
  // Unsigned: with fewer than 300 codes the reset index is never reached.
  const uint32_t resetAt = count - 300u;
  // The loop stops at whichever runs out first: the header's code count, the member's bytes or the
  // output room. Running out of room ends the block quietly.
  for (uint32_t i = 0; i < count && code < end && room > 0; ++i) {
    if (i == resetAt) running = 0;
    const uint8_t c = *code++;
    if (c & 1) {
      const unsigned v = c >> 1;
      // For example, v = 0x60 gives 0x20 << 10 = 0x8000, which is -32768, and v = 0x7F gives
      // 0xFC00, which is -1024.
      if (v & 0x40) running = static_cast<int16_t>(static_cast<uint16_t>((v & 0x3F) << 10));
      else running = static_cast<int16_t>(static_cast<uint16_t>(running + kRampDeltaTable[v]));
      *at = running;
      at += stride;
      --room;
    } else {
      // A two-byte code whose second byte lies past the member ends the block without writing
      // anything.
      if (code >= end) break;
      const unsigned w = c | static_cast<unsigned>(*code++) << 8;
      const int length = kRampLengths[(w >> 1) & 7];
      const auto target = static_cast<int16_t>(static_cast<uint16_t>(w & 0xFFF0));
      // For example, from a running value of 0 with length 4 and target 160, the step is 40 and
      // the samples are 40, 80, 120 and 160. Float rounding can leave the last sample off by one,
      // which is why running is set to the exact target afterwards.
      const float step = static_cast<float>(target - running) / static_cast<float>(length);
      float accumulator = static_cast<float>(running);
      // A ramp longer than the remaining room is cut short, but running still becomes the full
      // target.
      const size_t n = std::min(static_cast<size_t>(length), room);
      for (size_t k = 0; k < n; ++k) {
        accumulator = accumulator + step;
        *at = static_cast<int16_t>(static_cast<int32_t>(accumulator));
        at += stride;
      }
      room -= n;
      running = target;
    }
  }
}

}  // namespace

uint64_t MaxByteDeltaDecodedSize(uint64_t memberSize) {
  if (memberSize <= kWadyHeaderSize) return 0;
  // For example, a 148-byte member gives 2 × 1 × 100 = 200 bytes.
  return 2 * kByteDeltaSamplesPerByte * (memberSize - kWadyHeaderSize);
}

uint64_t MaxRampDeltaDecodedSize(uint64_t memberSize, int channels) {
  // The first channel block's codes begin after the block head; a stereo
  // pair's second block begins later still, so it can hold no more.
  const uint64_t codesStart = channels == 1 ? kWadyHeaderSize + 10 : kWadyHeaderSize + 4 + 10;
  if (memberSize < codesStart) return 0;
  const uint64_t perChannel = 1 + kRampDeltaSamplesPerByte * (memberSize - codesStart);
  return 2 * static_cast<uint64_t>(channels == 1 ? 1 : 2) * perChannel;
}

Result<ByteDeltaPlan> PlanByteDelta(const WadyHeader& header, uint64_t available) {
  using R = Result<ByteDeltaPlan>;
  if (header.channels != 1 && header.channels != 2)
    return R::Fail("the header has " + std::to_string(header.channels) + " channels (1 or 2 expected)");
  ByteDeltaPlan plan;
  const uint64_t channels = header.channels;
  plan.dataBytes = std::min<uint64_t>(header.compressedLength, available);
  // For example, with 2 channels a compressed length of 1001 and 2000 bytes available give 1001,
  // which is cut to 1000.
  plan.dataBytes -= plan.dataBytes % channels;
  if (plan.dataBytes == 0) return R::Fail("the data holds no whole frame");
  // With 1000 data bytes and 2 channels, a loop start of 999 leaves a 1-byte region, so there is
  // no loop. A loop start of 998 does loop.
  plan.loops = header.loopStart < plan.dataBytes && plan.dataBytes - header.loopStart >= channels;
  plan.loopStart = plan.loops ? header.loopStart : 0;
  return plan;
}

const std::array<int16_t, 128>& ByteDeltaTable() { return kByteDeltaTable; }
const std::array<int16_t, 64>& RampDeltaTable() { return kRampDeltaTable; }

Result<WadyHeader> ParseWadyHeader(std::span<const uint8_t> bytes) {
  auto fail = [](std::string message) { return Result<WadyHeader>::Fail(std::move(message)); };
  if (bytes.size() < kWadyHeaderSize) return fail("too short for a WADY header");
  if (std::memcmp(bytes.data(), "WADY", 4) != 0) return fail("not a WADY sound");
  const uint16_t bits = Read16(bytes, 46);
  if (bits != 16) return fail("the wave format has " + std::to_string(bits) + "-bit samples (16 expected)");
  WadyHeader h;
  h.multiplier = bytes[5];
  h.channels = Read16(bytes, 6);
  h.sampleRate = Read32(bytes, 8);
  h.compressedLength = Read32(bytes, 12);
  h.frames = Read32(bytes, 16);
  h.decodedSize = Read32(bytes, 20);
  h.loopStart = Read32(bytes, 24);
  h.loopLeft = static_cast<int16_t>(Read16(bytes, 28));
  h.loopRight = static_cast<int16_t>(Read16(bytes, 30));
  h.format.channels = Read16(bytes, 34);
  // The clamp keeps the conversion to int non-negative, so only a rate of 0 reaches the rate check
  // as a non-positive value.
  h.format.sampleRate = static_cast<int>(std::min<uint32_t>(Read32(bytes, 36), INT32_MAX));
  return h;
}

std::vector<uint8_t> EncodeWadyHeader(const WadyHeader& h) {
  // The zero fill leaves the byte at offset 4 as 0.
  std::vector<uint8_t> out(kWadyHeaderSize, 0);
  auto put16 = [&](size_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  auto put32 = [&](size_t at, uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
  };
  std::memcpy(out.data(), "WADY", 4);
  out[5] = h.multiplier;
  put16(6, h.channels);
  put32(8, h.sampleRate);
  put32(12, h.compressedLength);
  put32(16, h.frames);
  put32(20, h.decodedSize);
  put32(24, h.loopStart);
  put16(28, static_cast<uint16_t>(h.loopLeft));
  put16(30, static_cast<uint16_t>(h.loopRight));
  const auto channels = static_cast<uint32_t>(h.format.channels);
  const auto rate = static_cast<uint32_t>(h.format.sampleRate);
  put16(32, 1);  // PCM
  put16(34, channels);
  put32(36, rate);
  // These are 32-bit products, so very large rates or channel counts wrap here.
  put32(40, rate * channels * 2);
  put16(44, channels * 2);
  put16(46, 16);
  return out;
}

ByteDeltaCodes::ByteDeltaCodes(uint8_t multiplier) {
  // Deltas keep the running value, absolute codes clear it first.
  for (int b = 0; b < 128; ++b) {
    keep[b] = 0xFFFF;
    // The product is converted to 16 bits, so a scaled delta wraps just as the running-value
    // addition does.
    add[b] = static_cast<uint16_t>(kByteDeltaTable[b] * multiplier);
  }
  for (int b = 128; b < 256; ++b) {
    keep[b] = 0;
    // Cut to 16 bits, so 0xC0 << 9 = 0x18000 becomes 0x8000.
    add[b] = static_cast<uint16_t>(b << 9);
  }
}

size_t DecodeByteDelta(std::span<const uint8_t> source, std::span<int16_t> dest, uint8_t multiplier, int16_t& left,
                       int16_t& right, int channels, size_t frames) {
  return DecodeByteDelta(source, dest, ByteDeltaCodes(multiplier), left, right, channels, frames);
}

size_t DecodeByteDelta(std::span<const uint8_t> source, std::span<int16_t> dest, const ByteDeltaCodes& codes,
                       int16_t& left, int16_t& right, int channels, size_t frames) {
  if (channels != 1 && channels != 2) return 0;
  const size_t width = static_cast<size_t>(channels);
  // The frame count is cut to whatever the source holds and the destination can take, so a
  // header's frame count never overruns either span.
  frames = std::min({frames, source.size() / width, dest.size() / width});
  if (frames == 0) return 0;
  const uint16_t* keep = codes.keep;
  const uint16_t* add = codes.add;

  const uint8_t* in = source.data();
  int16_t* out = dest.data();
  // The running values are read from the caller and written back at the end. The next call on the
  // same stream continues from where this one stopped.
  auto l = static_cast<uint16_t>(left);
  if (channels == 1) {
    for (size_t i = 0; i < frames; ++i) {
      const uint8_t b = in[i];
      l = static_cast<uint16_t>((l & keep[b]) + add[b]);
      out[i] = static_cast<int16_t>(l);
    }
  } else {
    auto r = static_cast<uint16_t>(right);
    for (size_t i = 0; i < frames; ++i) {
      const uint8_t bl = in[2 * i], br = in[2 * i + 1];
      l = static_cast<uint16_t>((l & keep[bl]) + add[bl]);
      r = static_cast<uint16_t>((r & keep[br]) + add[br]);
      out[2 * i] = static_cast<int16_t>(l);
      out[2 * i + 1] = static_cast<int16_t>(r);
    }
    right = static_cast<int16_t>(r);
  }
  left = static_cast<int16_t>(l);
  return frames;
}

Result<DecodedSound> DecodeEffect(std::span<const uint8_t> member) {
  using R = Result<DecodedSound>;
  auto header = ParseWadyHeader(member);
  if (!header.ok()) return R::Fail(header.error());
  // The limit uses the wave format's channel count, the same one the decoding below branches on.
  const std::string problem =
      CheckForDecoding(*header, MaxRampDeltaDecodedSize(member.size(), header->format.channels));
  if (!problem.empty()) return R::Fail(problem);
  DecodedSound sound;
  sound.format = header->format;
  const size_t size = member.size();
  constexpr size_t kBlockHead = 10;
  if (header->format.channels == 1) {
    // A decodedSize of 0 or 1 passes the size check even against a limit of 0, so the block's
    // bounds must still be checked here.
    if (kWadyHeaderSize + kBlockHead > size) return R::Fail("the channel block lies outside the member");
    sound.samples.assign(header->decodedSize / 2, 0);
    DecodeRampBlock(member, kWadyHeaderSize, sound.samples, 0, 1);
    return sound;
  }
  const size_t leftStart = kWadyHeaderSize + 4;
  // This check comes first because it guarantees the member reaches offset 62. That makes the
  // 32-bit read at offset 48 below stay in bounds.
  if (leftStart + kBlockHead > size) return R::Fail("the left channel block lies outside the member");
  // Computed in 64 bits so that a value at offset 48 near 2^32 cannot wrap past the bounds check.
  const uint64_t rightStart = uint64_t{56} + Read32(member, 48);
  if (rightStart + kBlockHead > size) return R::Fail("the right channel block lies outside the member");
  sound.samples.assign(header->decodedSize / 2, 0);
  DecodeRampBlock(member, leftStart, sound.samples, 0, 2);
  DecodeRampBlock(member, static_cast<size_t>(rightStart), sound.samples, 1, 2);
  return sound;
}

Result<DecodedSound> DecodeAnimationSound(std::span<const uint8_t> member) {
  using R = Result<DecodedSound>;
  auto header = ParseWadyHeader(member);
  if (!header.ok()) return R::Fail(header.error());
  // The byte-delta channel count at offset 6 drives the decoding. The buffer size and playback
  // format come from the wave format instead.
  if (header->channels != 1 && header->channels != 2) {
    return R::Fail("the header has " + std::to_string(header->channels) + " channels (1 or 2 expected)");
  }
  const std::string problem = CheckForDecoding(*header, MaxByteDeltaDecodedSize(member.size()));
  if (!problem.empty()) return R::Fail(problem);
  DecodedSound sound;
  sound.format = header->format;
  sound.samples.assign(header->decodedSize / 2, 0);
  int16_t left = 0, right = 0;
  // Decoding starts from running values of 0. The header's frame count is cut to what the data
  // bytes and the buffer allow, and any slots left over stay 0.
  DecodeByteDelta(member.subspan(kWadyHeaderSize), sound.samples, header->multiplier, left, right, header->channels,
                  header->frames);
  return sound;
}

}  // namespace kv
