// WADY members from untrusted bytes: both one-shot decoders must give a sound
// or a reason, and the byte-delta decoder must stay inside its spans whatever
// the frame count, never reading or writing outside its buffers. A sound is
// never larger than its member's codes can make, so the work of a run grows
// with its input, not with what a header claims.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sound/wady.h"

namespace {

void Check(const kv::Result<kv::DecodedSound>& sound, uint64_t most) {
  if (!sound.ok() && sound.error().empty()) __builtin_trap();  // a refusal says why
  if (!sound.ok()) return;
  if (sound->format.channels != 1 && sound->format.channels != 2) __builtin_trap();
  if (sound->samples.size() * 2 > most) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  Check(kv::DecodeEffect(bytes), kv::MaxRampDeltaDecodedSize(size, size >= 36 ? data[34] : 0));
  Check(kv::DecodeAnimationSound(bytes), kv::MaxByteDeltaDecodedSize(size));

  // The first bytes choose the call; the rest is the compressed data, into
  // a destination of a size of its own.
  if (size >= 4) {
    const int channels = data[0] % 4;
    const uint8_t multiplier = data[1];
    const size_t room = static_cast<size_t>(data[2]) * 4 + data[3] % 4;
    const size_t frames = static_cast<size_t>(data[3]) * 3;
    std::vector<int16_t> dest(room);
    int16_t left = static_cast<int16_t>(size), right = 0;
    const size_t done = kv::DecodeByteDelta(bytes.subspan(4), dest, multiplier, left, right, channels, frames);
    if (done > frames || (channels > 0 && done * channels > dest.size()) ||
        (channels > 0 && done * channels > size - 4))
      __builtin_trap();
  }
  return 0;
}
