// The music ring's reader over untrusted members (music from kv_bgm, long
// animation sounds): whatever the header says about the data, its length and
// its loop, every fill must end, stay inside the member and the block, and
// a piece that loops must never fall silent nor one that ended play again.
//
// Input: a WADY member. Its byte 4, which the engine never reads, sets the
// block size for the run (1 to 511 frames), so that a few fills of small
// blocks wrap around short data and reach the loop many times.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "sound/byte_delta_stream.h"

namespace {

constexpr int kFills = 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> member(data, size);
  const auto header = kv::ParseWadyHeader(member);
  if (!header.ok()) return 0;
  const std::span<const uint8_t> body = member.subspan(kv::kWadyHeaderSize);
  size_t reads = 0;
  auto stream = kv::ByteDeltaStream::Open(*header, body.size(),
                                          [body, &reads](uint64_t offset, uint8_t* out, size_t length) -> size_t {
                                            ++reads;
                                            // The stream reads only the data it planned.
                                            if (offset > body.size() || length > body.size() - offset)
                                              __builtin_trap();
                                            std::memcpy(out, body.data() + offset, length);
                                            return length;
                                          });
  if (!stream.ok()) {
    if (stream.error().empty()) __builtin_trap();
    return 0;
  }
  const size_t frames = 1 + static_cast<size_t>(data[4]) * 2;
  std::vector<int16_t> block(frames * static_cast<size_t>(stream->channels()) + 1);  // a stray last sample too
  const auto channels = static_cast<size_t>(stream->channels());
  const size_t wanted = block.size() - block.size() % channels;
  for (int fill = 0; fill < kFills; ++fill) {
    const bool endedBefore = stream->ended();
    const size_t music = stream->Fill(block);
    if (music > wanted || music % channels != 0) __builtin_trap();
    if (endedBefore && music != 0) __builtin_trap();
    if (stream->loops() && (stream->ended() || music != wanted)) __builtin_trap();
    if (wanted < block.size() && block.back() != 0) __builtin_trap();  // a stray sample is silence
  }
  // Every read gives at least one frame: no read is spent standing still.
  if (reads > static_cast<size_t>(kFills) * (frames + 2)) __builtin_trap();
  return 0;
}
