// Ogg clips (voices and Ogg music) from untrusted bytes: the decoder gives a
// clip or a reason, never reads outside the member, and never allocates for
// more sound than the packets decode.
//
// libogg drops every page whose checksum is wrong, so a mutated page would
// never reach the Vorbis decoder: the page checksums of the input are made
// right first, the way an encoder would have written them.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "sound/ogg_clip.h"

namespace {

uint32_t OggCrc(const uint8_t* data, size_t size) {
  static const auto table = [] {
    std::vector<uint32_t> t(256);
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = i << 24;
      for (int k = 0; k < 8; ++k) r = r & 0x80000000u ? (r << 1) ^ 0x04C11DB7u : r << 1;
      t[i] = r;
    }
    return t;
  }();
  uint32_t crc = 0;
  for (size_t i = 0; i < size; ++i) crc = (crc << 8) ^ table[((crc >> 24) ^ data[i]) & 0xFF];
  return crc;
}

// Rewrites the checksum of every whole page found at the start of a page
// boundary ("OggS", version 0), walking page after page.
void FixPageChecksums(std::vector<uint8_t>& bytes) {
  size_t at = 0;
  while (at + 27 <= bytes.size()) {
    if (std::memcmp(bytes.data() + at, "OggS", 4) != 0) {
      ++at;
      continue;
    }
    const size_t segments = bytes[at + 26];
    if (at + 27 + segments > bytes.size()) break;
    size_t length = 27 + segments;
    for (size_t s = 0; s < segments; ++s) length += bytes[at + 27 + s];
    if (at + length > bytes.size()) break;
    std::memset(bytes.data() + at + 22, 0, 4);
    const uint32_t crc = OggCrc(bytes.data() + at, length);
    for (int k = 0; k < 4; ++k) bytes[at + 22 + k] = static_cast<uint8_t>(crc >> (8 * k));
    at += length;
  }
}

void Check(const kv::Result<kv::OggClip>& clip) {
  if (!clip.ok()) {
    if (clip.error().empty()) __builtin_trap();  // a refusal says why
    return;
  }
  const int channels = clip->format.channels;
  if (channels != 1 && channels != 2) __builtin_trap();
  if (clip->format.sampleRate <= 0 || clip->samples.size() % static_cast<size_t>(channels) != 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Check(kv::DecodeOggClip(std::span<const uint8_t>(data, size)));
  std::vector<uint8_t> fixed(data, data + size);
  FixPageChecksums(fixed);
  if (fixed != std::vector<uint8_t>(data, data + size)) Check(kv::DecodeOggClip(fixed));
  return 0;
}
