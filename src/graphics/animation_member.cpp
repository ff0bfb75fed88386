/*
 * Reads an animation member's little-endian header and five per-frame tables into an
 * AnimationMember, refusing frame counts, frames and sound that would reach past the member, and
 * supplies the players' per-step timing arithmetic. A caller first asks AnimationTablesSize how
 * many leading bytes to read, then passes them to ParseAnimationMember; NextFrame and FramesToDraw
 * keep no state and are called once per playback step.
 */
#include "graphics/animation_member.h"

#include <algorithm>
#include <string>


namespace kv {

namespace {

uint32_t U32(std::span<const uint8_t> b, size_t at) {
  // The top byte is widened before shifting by 24 so it never shifts into an int's sign bit.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
int16_t I16(std::span<const uint8_t> b, size_t at) { return static_cast<int16_t>(b[at] | b[at + 1] << 8); }

bool Inside(uint64_t offset, uint64_t size, uint64_t memberSize) {
  // Checking offset first and subtracting keeps offset + size from overflowing.
  return offset <= memberSize && size <= memberSize - offset;
}

}  // namespace

uint64_t AnimationTablesSize(std::span<const uint8_t> start) {
  if (start.size() < 4) return 0;
  // For N = 3 this is 24 + 14 x 3 = 66 bytes.
  return kAnimationHeaderSize + kAnimationBytesPerFrame * uint64_t{U32(start, 0)};
}

Result<AnimationMember> ParseAnimationMember(std::span<const uint8_t> start, uint64_t memberSize) {
  using R = Result<AnimationMember>;
  if (start.size() < kAnimationHeaderSize || memberSize < kAnimationHeaderSize)
    return R::Fail("animation header: shorter than 24 bytes");
  const uint64_t n = U32(start, 0);
  if (n == 0) return R::Fail("frame count: 0");
  // Dividing the room rather than multiplying N avoids overflow: a 52-byte member fits (52 - 24) /
  // 14 = 2 frames.
  if (n > (memberSize - kAnimationHeaderSize) / kAnimationBytesPerFrame)
    return R::Fail("frame count: " + std::to_string(n) + " frames' tables do not fit in the member");
  if (start.size() < AnimationTablesSize(start)) return R::Fail("frame tables: cut short");

  AnimationMember m;
  m.period = U32(start, 4);
  m.width = U32(start, 8);
  m.height = U32(start, 12);
  m.soundSize = U32(start, 16);
  m.soundOffset = U32(start, 20);
  if (m.soundSize != 0 && !Inside(m.soundOffset, m.soundSize, memberSize))
    return R::Fail("sound: offset " + std::to_string(m.soundOffset) + " and size " + std::to_string(m.soundSize) +
                    " reach past the member");
  m.frames.resize(n);
  const size_t base = kAnimationHeaderSize;
  for (size_t i = 0; i < n; ++i) {
    AnimationFrame& f = m.frames[i];
    f.kind = I16(start, base + 2 * i);
    f.x = I16(start, base + 2 * n + 2 * i);
    f.y = I16(start, base + 4 * n + 2 * i);
    f.offset = U32(start, base + 6 * n + 4 * i);
    f.size = U32(start, base + 10 * n + 4 * i);
    // Catch-up points are never decoded, so their offsets go unchecked unless they are the last
    // frame.
    const bool decoded = f.kind == KeyFrame || f.kind == PartialFrame || i + 1 == n;
    if (decoded && !Inside(f.offset, f.size, memberSize))
      return R::Fail("frame " + std::to_string(i) + ": offset " + std::to_string(f.offset) + " and size " +
                      std::to_string(f.size) + " reach past the member");
  }
  return m;
}

FrameAdvance NextFrame(int64_t lateMs, int64_t periodMs) {
  FrameAdvance a;
  if (lateMs > periodMs) {
    a.lag = lateMs / periodMs;
    // Period 40, 90 ms late: lag 2, sleep 30, step 3; 80 ms late: lag 2, sleep 0.
    a.sleepMs = lateMs % periodMs == 0 ? 0 : periodMs - lateMs % periodMs;
    a.step = a.lag + 1;
  } else {
    a.sleepMs = periodMs - lateMs;
  }
  return a;
}

std::vector<int> FramesToDraw(const std::vector<AnimationFrame>& frames, int pos, int64_t lag) {
  std::vector<int> drawn;
  const int kind = frames[pos].kind;
  if (kind == KeyFrame || (kind == PartialFrame && lag == 0)) {
    drawn.push_back(pos);
  } else if (kind == CatchUpPoint && lag > 0) {
    // Looks back at most `lag` entries, never before 0: pos 5, lag 3 inspects 4, 3, 2.
    const int64_t last = std::max<int64_t>(0, pos - lag);
    for (int i = pos - 1; i >= last; --i) {
      if (frames[i].kind == PartialFrame) break;
      if (frames[i].kind == KeyFrame) drawn.push_back(i);
    }
  }
  return drawn;
}

}  // namespace kv
