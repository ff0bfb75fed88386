#pragma once
// 16-bit PCM WAV files: audio dumps of headless runs, and the sounds game
// makers hand to kvtool.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"

namespace kv {

struct WavData {
  int channels = 2;
  int sampleRate = 44100;
  std::vector<int16_t> samples;  // interleaved
  size_t Frames() const { return channels > 0 ? samples.size() / channels : 0; }
};

// The bytes of a canonical 44-byte-header WAV file.
std::vector<uint8_t> EncodeWav(const WavData& wav);
bool WriteWav(const std::string& path, const WavData& wav);

// Reads a PCM WAV (8-, 16-, 24- or 32-bit integer, any channel count up to 8)
// as 16-bit samples. An error names what is wrong.
Result<WavData> ParseWav(std::span<const uint8_t> bytes);
Result<WavData> ReadWav(const std::string& path);

}  // namespace kv
