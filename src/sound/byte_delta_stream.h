#pragma once
// The reading side of the music ring: byte-delta data decoded a block at a
// time from wherever the member lies (an archive file, an animation file),
// looping from the loop start with the running values stored for it.
//
// Every fill either decodes at least one frame per step or ends: the data is
// taken in whole frames, a stray byte short of a frame at the end is skipped,
// and a loop region shorter than one frame is no loop (PlanByteDelta), so the
// piece plays once and then stays silent.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "base/result.h"
#include "sound/wady.h"

namespace kv {

class ByteDeltaStream {
 public:
  // Reads up to `length` bytes at `offset` into the data (counted from the
  // end of the header); fewer only where the source ends.
  using Reader = std::function<size_t(uint64_t offset, uint8_t* out, size_t length)>;

  // Sample rates the ring streams: a block is one second, so the rate sizes
  // the buffers.
  static constexpr uint32_t kMinRate = 1000, kMaxRate = 192000;

  // `available` is how many bytes after the header can be read. Refuses what
  // PlanByteDelta refuses and rates outside kMinRate..kMaxRate.
  static Result<ByteDeltaStream> Open(const WadyHeader& header, uint64_t available, Reader read);

  int channels() const { return header_.channels; }
  int rate() const { return static_cast<int>(header_.sampleRate); }
  bool loops() const { return loops_; }
  // True once a piece without a loop has played to its end.
  bool ended() const { return ended_; }

  // Decodes the next samples into `out` (interleaved, whole frames); what
  // the music does not fill (after the end of a piece without a loop, or a
  // stray last sample) is silence. Returns the samples of music written.
  size_t Fill(std::span<int16_t> out);

 private:
  WadyHeader header_;
  ByteDeltaCodes codes_{0};
  Reader read_;
  uint64_t dataEnd_ = 0, loopStart_ = 0, readPos_ = 0;
  bool loops_ = false, ended_ = false;
  int16_t left_ = 0, right_ = 0;
  std::vector<uint8_t> compressed_;  // one read's worth of codes
};

}  // namespace kv
