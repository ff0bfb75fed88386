/*
 * Writes and reads WAV files. EncodeWav lays out a fixed 44-byte RIFF header followed by
 * little-endian 16-bit samples. ParseWav walks the chunks after the 12-byte RIFF header, keeps the
 * most recent fmt chunk, and converts the first data chunk that follows it to 16-bit samples. A
 * data chunk cut short by the end of the input is read as far as it goes.
 */
#include "base/wav.h"

#include <cstring>

#include "base/bytes.h"
#include "base/files.h"

namespace kv {

namespace {
void Append16(std::vector<uint8_t>& out, int v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void AppendTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }
int Read16(std::span<const uint8_t> b, size_t at) { return b[at] | b[at + 1] << 8; }
}  // namespace

std::vector<uint8_t> EncodeWav(const WavData& wav) {
  const uint32_t dataBytes = static_cast<uint32_t>(wav.samples.size() * 2);
  std::vector<uint8_t> out;
  out.reserve(44 + dataBytes);
  AppendTag(out, "RIFF");
  // The RIFF size counts everything after its own field: the 36 remaining header bytes plus the
  // data. For example, 1000 stereo frames give 36 + 4000.
  AppendLE32(out, static_cast<int32_t>(36 + dataBytes));
  AppendTag(out, "WAVE");
  AppendTag(out, "fmt ");
  AppendLE32(out, 16);
  // Format 1 is integer PCM. It is followed by the channel count, sample rate, byte rate, block
  // align and bits per sample.
  Append16(out, 1);
  Append16(out, wav.channels);
  AppendLE32(out, wav.sampleRate);
  AppendLE32(out, wav.sampleRate * wav.channels * 2);
  Append16(out, wav.channels * 2);
  Append16(out, 16);
  AppendTag(out, "data");
  AppendLE32(out, static_cast<int32_t>(dataBytes));
  for (int16_t s : wav.samples) Append16(out, s);
  return out;
}

bool WriteWav(const std::string& path, const WavData& wav) { return WriteFileAtomically(path, EncodeWav(wav)); }

Result<WavData> ParseWav(std::span<const uint8_t> b) {
  using R = Result<WavData>;
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
    return R::Fail("not a RIFF WAVE file");
  }
  int format = 0, channels = 0, bits = 0;
  int32_t rate = 0;
  bool haveFormat = false;
  for (size_t at = 12; at + 8 <= b.size();) {
    const uint32_t size = static_cast<uint32_t>(ReadLE32(b, at + 4));
    const size_t body = at + 8;
    const size_t available = b.size() - body;
    if (std::memcmp(b.data() + at, "fmt ", 4) == 0) {
      // The fields read below sit in the first 16 body bytes, so a shorter chunk or a truncated
      // file ends the walk.
      if (size < 16 || available < 16) break;
      format = Read16(b, body);
      channels = Read16(b, body + 2);
      rate = ReadLE32(b, body + 4);
      bits = Read16(b, body + 14);
      if (format == 0xFFFE && size >= 26 && available >= 26) format = Read16(b, body + 24);  // extensible
      haveFormat = true;
    } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
      if (!haveFormat) break;
      if (format != 1 || (bits != 8 && bits != 16 && bits != 24 && bits != 32) || channels < 1 || channels > 8 ||
          rate <= 0) {
        return R::Fail("only integer PCM of 8 to 32 bits, 1 to 8 channels is read");
      }
      const size_t width = static_cast<size_t>(bits / 8);
      // Only whole frames are kept. For example, 1001 bytes of 16-bit stereo give 1001 / 2 = 500
      // samples, then 500 / 2 * 2 = 500.
      const size_t count = std::min<size_t>(size, available) / width / channels * channels;
      WavData wav;
      wav.channels = channels;
      wav.sampleRate = rate;
      wav.samples.resize(count);
      for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = b.data() + body + i * width;
        int32_t v;
        switch (bits) {
          // 8-bit PCM is unsigned with 128 as silence. Subtracting 128 and shifting left by 8
          // scales it to signed 16 bits.
          case 8: v = (p[0] - 128) << 8; break;
          case 16: v = static_cast<int16_t>(p[0] | p[1] << 8); break;
          // Wider samples keep their top two bytes and drop the lower ones.
          case 24: v = static_cast<int16_t>(p[1] | p[2] << 8); break;
          default: v = static_cast<int16_t>(p[2] | p[3] << 8); break;
        }
        wav.samples[i] = static_cast<int16_t>(v);
      }
      return wav;
    }
    // A chunk claiming more bytes than remain ends the walk.
    if (size > available) break;
    // Chunk bodies are padded to an even size, so a 3-byte chunk advances by 8 + 3 + 1.
    at = body + size + (size & 1);
  }
  return R::Fail("no PCM format and data chunks");
}

Result<WavData> ReadWav(const std::string& path) {
  auto bytes = ReadWholeFile(path);
  if (!bytes) return Result<WavData>::Fail("cannot read " + path);
  return ParseWav(*bytes);
}

}  // namespace kv
