// The window draws only where the presented pixels differ from the screen's.

#include <gtest/gtest.h>

#include "backends/sdl/screen_changes.h"

namespace kv {
namespace {

void Paint(Bitmap& b, const Rect& r, uint32_t colour) {
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      uint8_t* p = b.Row(y) + 3 * x;
      p[0] = colour >> 16 & 0xFF;
      p[1] = colour >> 8 & 0xFF;
      p[2] = colour & 0xFF;
    }
}

bool Same(const Rect& a, const Rect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(ScreenChanges, OnlyPixelsTheScreenDoesNotShowAreDrawn) {
  ScreenChanges changes(800, 600);
  Bitmap stage(800, 600);
  EXPECT_FALSE(changes.anyPresented());

  // The first frame, black as the screen starts: presented, nothing to draw.
  changes.Present(stage, {0, 0, 800, 600});
  EXPECT_TRUE(changes.anyPresented());
  EXPECT_TRUE(changes.Take().empty());

  // A glyph cell where only rows 10-19 change: the rectangle shrinks to them.
  Paint(stage, {105, 10, 120, 20}, 0xFFFFFF);
  changes.Present(stage, {100, 0, 132, 35});
  std::vector<Rect> drawn = changes.Take();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_TRUE(Same(drawn[0], {100, 10, 132, 20}));
  EXPECT_EQ(changes.shown().Row(15)[3 * 110], 0xFF);

  // A mark erased and drawn again in its place between two draws, and a
  // repaint of the whole stage: nothing changed on the screen.
  Bitmap erased = stage;
  Paint(erased, {105, 10, 120, 20}, 0);
  changes.Present(erased, {100, 0, 132, 35});
  changes.Present(stage, {100, 0, 132, 35});
  changes.Present(stage, {0, 0, 800, 600});
  EXPECT_TRUE(changes.Take().empty());

  // Two separate changes stay two rectangles; clipped to the stage.
  Paint(stage, {0, 0, 4, 4}, 0x00FF00);
  Paint(stage, {790, 590, 800, 600}, 0x0000FF);
  changes.Present(stage, {-10, -10, 4, 4});
  changes.Present(stage, {790, 590, 900, 700});
  drawn = changes.Take();
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_TRUE(Same(drawn[0], {0, 0, 4, 4}));
  EXPECT_TRUE(Same(drawn[1], {790, 590, 800, 600}));
}

TEST(ScreenChanges, ManyRectanglesAreMergedIntoFew) {
  ScreenChanges changes(800, 600);
  Bitmap stage(800, 600);
  const int n = static_cast<int>(ScreenChanges::kMaxRects) + 3;
  for (int i = 0; i < n; ++i) {
    const Rect cell{40 * i, 5 * i, 40 * i + 32, 5 * i + 35};
    Paint(stage, cell, 0x808080);
    changes.Present(stage, cell);
  }
  const std::vector<Rect> drawn = changes.Take();
  ASSERT_LE(drawn.size(), ScreenChanges::kMaxRects);
  // The first kMaxRects + 1 went into one rectangle around them.
  const int merged = static_cast<int>(ScreenChanges::kMaxRects);
  EXPECT_TRUE(Same(drawn[0], {0, 0, 40 * merged + 32, 5 * merged + 35}));
  // Every cell reached the screen's copy.
  for (int i = 0; i < n; ++i) EXPECT_EQ(changes.shown().Row(5 * i + 1)[3 * (40 * i + 1)], 0x80) << i;
}

}  // namespace
}  // namespace kv
