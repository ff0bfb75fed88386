#pragma once
// What a window must draw: the stage as the engine presented it last and as
// the screen shows it, and the rectangles where the two may differ.
//
// Present copies pixels in and notes the rectangle; Take compares the noted
// rectangles with what the screen shows and returns those that differ, cut
// down to the rows that changed, with the screen's copy brought up to date.
// So presenting pixels the screen already shows (a repaint, a mark erased
// and drawn again in its place, a frame identical to the last) comes to
// nothing to draw.

#include <cstddef>
#include <vector>

#include "base/bitmap.h"
#include "platform/display.h"

namespace kv {

class ScreenChanges {
 public:
  // Rectangles kept apart before they become the one around them all.
  static constexpr size_t kMaxRects = 8;

  ScreenChanges(int width, int height) : pending_(width, height), shown_(width, height) {}

  // Copies `area` of `stage` (clipped to both) in as presented.
  void Present(const Bitmap& stage, const Rect& area);
  // The presented rectangles whose pixels differ from the screen's, in the
  // order presented; the screen's copy takes their pixels.
  std::vector<Rect> Take();

  // What the screen shows (the last frame, for repaints).
  const Bitmap& shown() const { return shown_; }
  bool anyPresented() const { return anyPresented_; }

 private:
  Bitmap pending_, shown_;
  std::vector<Rect> dirty_;
  bool anyPresented_ = false;
};

}  // namespace kv
