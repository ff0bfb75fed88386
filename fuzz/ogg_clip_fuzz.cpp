// Ogg clips (voices and Ogg music) from untrusted bytes: the decoder gives a
// clip or a reason, never reads outside the member, and never allocates for
// more sound than the packets decode.

#include <cstddef>
#include <cstdint>

#include "sound/ogg_clip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const kv::Result<kv::OggClip> clip = kv::DecodeOggClip(std::span<const uint8_t>(data, size));
  if (!clip.ok()) {
    if (clip.error().empty()) __builtin_trap();  // a refusal says why
    return 0;
  }
  const int channels = clip->format.channels;
  if (channels != 1 && channels != 2) __builtin_trap();
  if (clip->format.sampleRate <= 0 || clip->samples.size() % static_cast<size_t>(channels) != 0) __builtin_trap();
  return 0;
}
