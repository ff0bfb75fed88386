#pragma once
// Ogg Vorbis clips (voices and Ogg music), decoded whole from memory.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "sound/mixer.h"

namespace kv {

struct OggClip {
  std::vector<int16_t> samples;  // interleaved
  PcmFormat format;
};

// Decodes the whole clip. Clips longer than 30,000 bytes of samples lose
// trailing silence (whole zero frames at the end, at most half the clip). A
// clip whose last page claims more samples than its packets decode is what
// decodes: memory follows the decoded sound, not the claim.
Result<OggClip> DecodeOggClip(std::span<const uint8_t> member);

}  // namespace kv
