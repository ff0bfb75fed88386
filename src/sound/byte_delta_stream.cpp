#include "sound/byte_delta_stream.h"

#include <algorithm>

namespace kv {

Result<ByteDeltaStream> ByteDeltaStream::Open(const WadyHeader& header, uint64_t available, Reader read) {
  using R = Result<ByteDeltaStream>;
  auto plan = PlanByteDelta(header, available);
  if (!plan.ok()) return R::Fail(plan.error());
  if (header.sampleRate < kMinRate || header.sampleRate > kMaxRate)
    return R::Fail("a sample rate of " + std::to_string(header.sampleRate) + " Hz cannot be streamed");
  ByteDeltaStream stream;
  stream.header_ = header;
  stream.codes_ = ByteDeltaCodes(header.multiplier);
  stream.read_ = std::move(read);
  stream.dataEnd_ = plan->dataBytes;
  stream.loops_ = plan->loops;
  stream.loopStart_ = plan->loopStart;
  return stream;
}

size_t ByteDeltaStream::Fill(std::span<int16_t> out) {
  const auto channels = static_cast<size_t>(header_.channels);
  const size_t wanted = out.size() - out.size() % channels;
  // Reads go through a buffer of at most one second of codes.
  const size_t chunk = std::max<size_t>(channels, std::min<size_t>(wanted, size_t{header_.sampleRate} * channels));
  if (compressed_.size() < chunk) compressed_.resize(chunk);
  size_t filled = 0;
  while (filled < wanted && !ended_) {
    size_t take = static_cast<size_t>(std::min<uint64_t>(dataEnd_ - readPos_, std::min(wanted - filled, chunk)));
    take -= take % channels;
    if (take == 0) {
      // The data ends: go on from the loop start with its running values,
      // or fall silent when the piece does not loop. A loop start that
      // cannot give a frame ends the piece too (never a jump in place).
      if (!loops_ || readPos_ == loopStart_) {
        ended_ = true;
        break;
      }
      left_ = header_.loopLeft;
      right_ = header_.loopRight;
      readPos_ = loopStart_;
      continue;
    }
    const size_t got = read_(readPos_, compressed_.data(), take);
    // A source that ends early (a file cut while playing) holds the last value.
    if (got < take) std::fill(compressed_.begin() + static_cast<std::ptrdiff_t>(got),
                              compressed_.begin() + static_cast<std::ptrdiff_t>(take), uint8_t{0});
    DecodeByteDelta(std::span(compressed_).first(take), out.subspan(filled, take), codes_, left_, right_,
                    header_.channels, take / channels);
    filled += take;
    readPos_ += take;
  }
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(filled), out.end(), int16_t{0});
  return filled;
}

}  // namespace kv
