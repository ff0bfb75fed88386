#pragma once
// Encodes 16-bit PCM as WADY members (the format is described in
// src/sound/wady.h): byte-delta for music, ramp-delta for effects.
//
// Both encoders choose their codes against the decoder's own reconstruction
// (the running value the engine will hold), so errors never accumulate, and
// they check the finished member by decoding it with the engine's decoders:
// the SNR they report is that of what the engine will play.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/wav.h"

namespace kv::tool {

struct ByteDeltaResult {
  std::vector<uint8_t> member;
  double snrDb = 0;  // +inf when lossless
  int multiplierUsed = 0;
  std::string error;
  bool ok() const { return error.empty(); }
};

// Byte-delta coding, one byte per sample. Each sample takes whichever code
// (a scaled table step or an absolute value) brings the running value
// nearest to it. Without a multiplier (1..255) the one giving the best SNR
// is searched for. The loop start is a frame (-1: the piece loops from its
// start); the header gets its byte offset and the running values there.
// Mono or stereo only.
ByteDeltaResult EncodeByteDelta(const WavData& wav, std::optional<int> multiplier, int64_t loopStartFrame = -1);

struct RampDeltaResult {
  std::vector<uint8_t> member;
  double snrDb = 0;
  std::string error;
  bool ok() const { return error.empty(); }
};

// Ramp-delta coding: one-byte steps and absolute values sample by sample,
// and two-byte ramps (3 to 256 samples) where the signal is smooth enough
// that a straight line does about as well. The last 300 codes of a channel
// are one-byte codes, since the decoder resets its running value before
// them. Mono or stereo only.
RampDeltaResult EncodeRampDelta(const WavData& wav);

// Signal-to-noise ratio of `decoded` against `reference` in dB, over the
// common length (+inf when they are equal).
double SnrDb(std::span<const int16_t> reference, std::span<const int16_t> decoded);

}  // namespace kv::tool
