#pragma once
// Animation members (kv_anim.kvl, kv_anim2.kvl): a header, five tables and
// the frames' JPEG files, all integers little-endian, N = frame count:
//
//   offset    size  type      meaning
//        0       4  uint32    N
//        4       4  uint32    frame period (normal player: milliseconds;
//                             double-size player: 33 = 1/30 s, 15 = 1/15 s,
//                             any other value milliseconds)
//        8       4  uint32    frame width  (double-size player)
//       12       4  uint32    frame height (double-size player)
//       16       4  uint32    sound size in bytes (0: no sound)
//       20       4  uint32    sound offset from the member start (a
//                             byte-delta WADY sound)
//       24      2N  int16[N]  frame kind: 0 key frame, 1 partial frame,
//                             2 catch-up point
//   24 + 2N     2N  int16[N]  x of a partial frame
//   24 + 4N     2N  int16[N]  y of a partial frame
//   24 + 6N     4N  uint32[N] offset of the frame's JPEG from the member start
//   24 + 10N    4N  uint32[N] size of the frame's JPEG
//
// A key frame is drawn whole at the animation's place, a partial frame (a
// smaller JPEG) at its own x and y from there, and a catch-up point draws
// nothing of its own: when frames were skipped it redraws the key frames
// skipped since the last partial frame.
//
// The parser believes nothing the bytes cannot hold: N is refused when its
// tables would not fit in the member, and every frame the players decode
// (key and partial frames, and the last one, which they decode at the end)
// and the sound must lie inside the member. A member of no frames has
// nothing to end on and is refused too.

#include <cstdint>
#include <span>
#include <vector>

#include "base/result.h"

namespace kv {

inline constexpr size_t kAnimationHeaderSize = 24;
inline constexpr size_t kAnimationBytesPerFrame = 14;

enum AnimationFrameKind : int16_t { KeyFrame = 0, PartialFrame = 1, CatchUpPoint = 2 };

struct AnimationFrame {
  int16_t kind = KeyFrame;
  int16_t x = 0, y = 0;
  uint32_t offset = 0, size = 0;
};

struct AnimationMember {
  uint32_t period = 0;
  uint32_t width = 0, height = 0;
  uint32_t soundSize = 0, soundOffset = 0;
  std::vector<AnimationFrame> frames;
};

// How many bytes of the member's start hold the header and tables for the
// frame count its first four bytes give (0 when fewer than four are given).
uint64_t AnimationTablesSize(std::span<const uint8_t> start);

// Parses header and tables from `start` (the member's first bytes, at least
// the header and tables) for a member of `memberSize` bytes.
Result<AnimationMember> ParseAnimationMember(std::span<const uint8_t> start, uint64_t memberSize);

// The players' timing. Entry `pos` is due at t0 + pos x period; after
// drawing it the player measures how late it is (e = now - due) and:
// - e > period: `lag` = e div period entries are skipped, it sleeps to the
//   next period boundary (period - e mod period, nothing when that is a whole
//   period) and goes on at pos + lag + 1;
// - otherwise it sleeps the rest of the period and goes on at pos + 1, lag 0.
struct FrameAdvance {
  int64_t sleepMs = 0;
  int64_t step = 1;
  int64_t lag = 0;
};
FrameAdvance NextFrame(int64_t lateMs, int64_t periodMs);

// The entries the player draws at `pos` with `lag` entries just skipped, in
// order: a key frame always; a partial frame only when nothing was skipped
// (it changes a picture the skipped frames would have changed first); at a
// catch-up point after skipped entries, the key frames among them from the
// newest back, up to the first partial frame met.
std::vector<int> FramesToDraw(const std::vector<AnimationFrame>& frames, int pos, int64_t lag);

}  // namespace kv
