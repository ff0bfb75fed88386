/*
 * Keeps two stage-sized RGB copies. Present writes into pending_ and records rectangles. Take
 * compares those rectangles against shown_, copies the changed rows across, returns the rectangles
 * trimmed to those rows and clears the list.
 */
#include "backends/sdl/screen_changes.h"

#include <algorithm>
#include <cstring>

namespace kv {

namespace {

Rect Union(const Rect& a, const Rect& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

}  // namespace

void ScreenChanges::Present(const Bitmap& stage, const Rect& area) {
  const int left = std::max(area.left, 0), top = std::max(area.top, 0);
  // Clipped to both bitmaps: on an 800x600 stage, area {-10,590,50,700} becomes {0,590,50,600}.
  const int right = std::min({area.right, stage.Width(), pending_.Width()});
  const int bottom = std::min({area.bottom, stage.Height(), pending_.Height()});
  if (right <= left || bottom <= top) return;
  for (int y = top; y < bottom; ++y)
    std::memcpy(pending_.Row(y) + 3 * left, stage.Row(y) + 3 * left, 3 * static_cast<size_t>(right - left));
  anyPresented_ = true;
  // A few separate rectangles stay separate (a glyph and the click mark);
  // many become the one around them all.
  const Rect r{left, top, right, bottom};
  if (dirty_.size() < kMaxRects) {
    dirty_.push_back(r);
    return;
  }
  // The ninth rectangle merges with the eight kept into one, so the list drops to 1 and the next
  // seven Presents stay separate again.
  Rect all = r;
  for (const Rect& d : dirty_) all = Union(all, d);
  dirty_.assign(1, all);
}

std::vector<Rect> ScreenChanges::Take() {
  std::vector<Rect> changed;
  for (const Rect& d : dirty_) {
    const size_t bytes = 3 * static_cast<size_t>(d.Width());
    int first = -1, last = -1;
    // The result spans from the first changed row to the last, so unchanged rows between them stay
    // inside it.
    for (int y = d.top; y < d.bottom; ++y) {
      uint8_t* to = shown_.Row(y) + 3 * d.left;
      const uint8_t* from = pending_.Row(y) + 3 * d.left;
      if (std::memcmp(to, from, bytes) == 0) continue;
      std::memcpy(to, from, bytes);
      if (first < 0) first = y;
      last = y;
    }
    if (first >= 0) changed.push_back({d.left, first, d.right, last + 1});
  }
  dirty_.clear();
  return changed;
}

}  // namespace kv
