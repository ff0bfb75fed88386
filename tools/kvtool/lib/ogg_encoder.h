#pragma once
// Ogg Vorbis encoding for voices (kv_ogg*) and Ogg music (kv_ogm), with
// libvorbisenc. The output is the same for the same input.

#include <cstdint>
#include <string>
#include <vector>

#include "base/wav.h"

namespace kv::tool {

// Variable-bitrate Vorbis at `quality` (-0.1 .. 1.0; 0.4 is about 128 kbit/s
// for 44.1 kHz stereo). Mono or stereo only, as the engine plays no other.
bool EncodeOggVorbis(const WavData& wav, std::vector<uint8_t>& out, std::string& error, float quality = 0.4f);

}  // namespace kv::tool
