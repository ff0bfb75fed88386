/*
 * Chooses where a push moves the pointer by scoring each target as its distance along the
 * direction plus twice its distance off it.
 */
#include "core/pointer_navigation.h"

#include <cstdlib>
#include <limits>

namespace kv {

std::optional<NavPoint> NextNavTarget(const std::vector<NavPoint>& targets, int x, int y, int dx, int dy) {
  std::optional<NavPoint> best;
  long bestScore = std::numeric_limits<long>::max();
  for (const NavPoint& t : targets) {
    // A dot product with (dx, dy). A result of zero or less puts the target level with the pointer
    // or behind it.
    const long along = static_cast<long>(t.x - x) * dx + static_cast<long>(t.y - y) * dy;
    if (along <= 0) continue;
    // The distance off the line of travel.
    const long across = dx != 0 && dy != 0 ? std::labs(static_cast<long>(t.x - x) * dy - static_cast<long>(t.y - y) * dx)
                                           : (dx != 0 ? std::labs(t.y - y) : std::labs(t.x - x));
    // Going right from (0,0), (10,3) scores 10+6=16 and beats (5,8) at 5+16=21. On a tie, the
    // earlier target in the list is kept.
    const long score = along + 2 * across;
    if (score < bestScore) {
      bestScore = score;
      best = t;
    }
  }
  return best;
}

std::optional<NavPoint> NavTargetFrom(const std::vector<NavPoint>& targets, int x, int y, int dx, int dy) {
  if (auto ahead = NextNavTarget(targets, x, y, dx, dy)) return ahead;
  std::optional<NavPoint> nearest;
  long nearestDistance = std::numeric_limits<long>::max();
  for (const NavPoint& t : targets) {
    if (t.x == x && t.y == y) return std::nullopt;  // on a control already: the edge of the screen
    const long d = std::labs(static_cast<long>(t.x - x)) + std::labs(static_cast<long>(t.y - y));
    if (d < nearestDistance) {
      nearestDistance = d;
      nearest = t;
    }
  }
  return nearest;
}

}  // namespace kv
