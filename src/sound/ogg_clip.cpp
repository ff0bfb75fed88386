#include "sound/ogg_clip.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace kv {

namespace {

// The clip as a stream the decoder reads through four callbacks.
struct MemoryStream {
  std::span<const uint8_t> bytes;
  size_t position = 0;
};

size_t ReadCallback(void* out, size_t size, size_t count, void* source) {
  auto* stream = static_cast<MemoryStream*>(source);
  if (size == 0) return 0;
  const size_t available = stream->bytes.size() - stream->position;
  const size_t items = std::min(count, available / size);
  std::memcpy(out, stream->bytes.data() + stream->position, items * size);
  stream->position += items * size;
  return items;
}

int SeekCallback(void* source, ogg_int64_t offset, int whence) {
  auto* stream = static_cast<MemoryStream*>(source);
  int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<int64_t>(stream->position)
                                                             : static_cast<int64_t>(stream->bytes.size());
  const int64_t target = base + offset;
  if (target < 0 || target > static_cast<int64_t>(stream->bytes.size())) return -1;
  stream->position = static_cast<size_t>(target);
  return 0;
}

int CloseCallback(void*) { return 0; }

long TellCallback(void* source) { return static_cast<long>(static_cast<MemoryStream*>(source)->position); }

// Longer clips are refused rather than allocated blindly: ten minutes of
// 48 kHz stereo.
constexpr int64_t kMaxFrames = 48000LL * 600;
// Nor is a rate believed that no sound card plays (a damaged header can give
// one past the range of an int).
constexpr long kMaxRate = 192000;

}  // namespace

Result<OggClip> DecodeOggClip(std::span<const uint8_t> member) {
  OggClip clip;
  MemoryStream stream{member, 0};
  OggVorbis_File file;
  const ov_callbacks callbacks{ReadCallback, SeekCallback, CloseCallback, TellCallback};
  if (ov_open_callbacks(&stream, &file, nullptr, 0, callbacks) != 0) {
    return Result<OggClip>::Fail("not an Ogg Vorbis stream");
  }
  const vorbis_info* info = ov_info(&file, -1);
  const int64_t total = ov_pcm_total(&file, -1);
  if (info == nullptr || (info->channels != 1 && info->channels != 2) || info->rate <= 0 || info->rate > kMaxRate || total <= 0 ||
      total > kMaxFrames) {
    ov_clear(&file);
    return Result<OggClip>::Fail("unsupported Ogg Vorbis stream (channels, rate or length)");
  }
  const int channels = info->channels;  // `info` belongs to the file, which is cleared below
  clip.format = PcmFormat{channels, static_cast<int>(info->rate)};
  // The length comes from the last page's granule position, which a few
  // damaged bytes can set to anything: the buffer grows with what actually
  // decodes (at most the length claimed) rather than being allocated up front.
  const size_t claimedBytes = static_cast<size_t>(total) * channels * 2;
  std::vector<int16_t>& samples = clip.samples;
  std::vector<char> chunk(size_t{1} << 16);
  size_t done = 0;
  int section = 0;
  while (done < claimedBytes) {
    const long n = ov_read(&file, chunk.data(), static_cast<int>(std::min(claimedBytes - done, chunk.size())), 0, 2,
                           1, &section);
    if (n <= 0) break;
    samples.resize((done + static_cast<size_t>(n) + 1) / 2);
    std::memcpy(reinterpret_cast<char*>(samples.data()) + done, chunk.data(), static_cast<size_t>(n));
    done += static_cast<size_t>(n);
  }
  ov_clear(&file);

  // Trailing silence is trimmed from longer clips, four bytes at a time, down
  // to no less than half the clip.
  size_t length = done;
  if (length > 30000) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(samples.data());
    size_t at = length - 4;
    while (at > done / 2 && bytes[at] == 0 && bytes[at + 1] == 0 && bytes[at + 2] == 0 && bytes[at + 3] == 0)
      at -= 4;
    length = at;
  }
  samples.resize(length / 2 / static_cast<size_t>(channels) * static_cast<size_t>(channels));
  return clip;
}

}  // namespace kv
