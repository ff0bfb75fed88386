#pragma once
// Moving the pointer with a pad's d-pad or stick: from where it stands to the
// next control in a direction. Pure, so the choice of target is testable.

#include <optional>
#include <vector>

namespace kv {

struct NavPoint {
  int x = 0, y = 0;
  bool operator==(const NavPoint&) const = default;
};

// The target to jump to from (x, y) going (dx, dy) (each -1, 0 or 1, not
// both 0): of the targets lying ahead in that direction, the one nearest
// along it, a sideways offset counting double; nullopt when none lies ahead.
std::optional<NavPoint> NextNavTarget(const std::vector<NavPoint>& targets, int x, int y, int dx, int dy);

// Where a push puts the pointer on a screen of controls: the next target
// ahead; with none ahead and the pointer on none of them (it was left
// beside the controls, e.g. below a choice), the nearest target, so the
// first push in any direction reaches a control. nullopt: it stays.
std::optional<NavPoint> NavTargetFrom(const std::vector<NavPoint>& targets, int x, int y, int dx, int dy);

}  // namespace kv
