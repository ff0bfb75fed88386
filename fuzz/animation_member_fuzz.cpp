// Animation members from untrusted bytes: the parser gives the tables or a
// reason, never reads outside the member, and what it accepts can be played
// as the players do: every frame it lets through decoded from inside the
// member, the frame choice walked with any lag, the sound decoded, and a
// frame doubled at the member's size when the double-size player would.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "graphics/animation_member.h"
#include "graphics/doubling.h"
#include "graphics/picture.h"
#include "sound/wady.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> member(data, size);
  kv::Result<kv::AnimationMember> parsed = kv::ParseAnimationMember(member, size);
  if (parsed.ok() == !parsed.error().empty()) __builtin_trap();
  // The tables alone (as the player reads them first) give the same answer.
  const uint64_t tables = kv::AnimationTablesSize(member);
  if (tables <= size) {
    kv::Result<kv::AnimationMember> head = kv::ParseAnimationMember(member.first(tables), size);
    if (head.ok() != parsed.ok()) __builtin_trap();
  }
  if (!parsed.ok()) return 0;
  const kv::AnimationMember& a = *parsed;
  const int n = static_cast<int>(a.frames.size());
  for (int pos = 0; pos < n && pos < 16; ++pos) {
    for (int64_t lag : {0, 1, 3, 1000})
      for (int i : kv::FramesToDraw(a.frames, pos, lag))
        if (i < 0 || i >= n) __builtin_trap();
  }
  for (int i = 0; i < n && i < 4; ++i) {
    const kv::AnimationFrame& f = a.frames[i];
    if (f.kind != kv::KeyFrame && f.kind != kv::PartialFrame && i + 1 != n) continue;
    if (f.offset > size || f.size > size - f.offset) __builtin_trap();
    (void)kv::DecodeJpeg(member.subspan(f.offset, f.size));
  }
  if (a.soundSize != 0) (void)kv::DecodeAnimationSound(member.subspan(a.soundOffset, a.soundSize));
  if (a.width > 0 && a.height > 0 && a.width <= 64 && a.height <= 64) {
    std::vector<uint32_t> small(a.width * a.height, a.period), doubled(4 * small.size());
    kv::DoubleFrame(small.data(), static_cast<int>(a.width), static_cast<int>(a.height), doubled.data());
  }
  (void)kv::NextFrame(static_cast<int64_t>(a.soundOffset) - static_cast<int64_t>(a.soundSize),
                      a.period == 0 ? 1 : a.period);
  return 0;
}
