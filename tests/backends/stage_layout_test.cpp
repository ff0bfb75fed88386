#include <gtest/gtest.h>

#include <cstdlib>
#include <tuple>

#include "backends/sdl/stage_layout.h"

namespace kv {
namespace {

bool Same(LayoutBox a, LayoutBox b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

TEST(StageLayout, ScalesStripAndStageTogetherWithTheAspectKept) {
  struct Case {
    int w, h;
    bool strip;
    LayoutBox content, stripBox, stage;
  } cases[] = {
      {800, 624, true, {0, 0, 800, 624}, {0, 0, 800, 24}, {0, 24, 800, 600}},
      {1600, 1248, true, {0, 0, 1600, 1248}, {0, 0, 1600, 48}, {0, 48, 1600, 1200}},
      {1000, 624, true, {100, 0, 800, 624}, {100, 0, 800, 24}, {100, 24, 800, 600}},
      {800, 1000, true, {0, 188, 800, 624}, {0, 188, 800, 24}, {0, 212, 800, 600}},
      {1000, 700, true, {51, 0, 897, 700}, {51, 0, 897, 27}, {51, 27, 897, 673}},
      {1920, 1080, false, {240, 0, 1440, 1080}, {240, 0, 1440, 0}, {240, 0, 1440, 1080}},
      {0, 0, true, {}, {}, {}},
  };
  for (const auto& c : cases) {
    auto l = ComputeStageLayout(c.w, c.h, c.strip);
    EXPECT_TRUE(Same(l.content, c.content) && Same(l.strip, c.stripBox) && Same(l.stage, c.stage))
        << c.w << "x" << c.h;
  }
}

TEST(StageLayout, MousePositionsMapBackToTheStageAtEverySize) {
  for (int w = 100; w <= 2000; w += 37)
    for (int h = 100; h <= 1500; h += 41)
      for (bool strip : {true, false}) {
        auto l = ComputeStageLayout(w, h, strip);
        int x0, y0, x1, y1, xo, yo, xe, ye;
        WindowToStage(l, l.stage.x, l.stage.y, &x0, &y0);
        WindowToStage(l, l.stage.x + l.stage.w - 1, l.stage.y + l.stage.h - 1, &x1, &y1);
        WindowToStage(l, l.stage.x - 1, l.stage.y - 1, &xo, &yo);
        WindowToStage(l, l.stage.x + l.stage.w, l.stage.y + l.stage.h, &xe, &ye);
        SCOPED_TRACE(testing::Message() << w << "x" << h << (strip ? " with strip" : ""));
        // Inside the stage box: inside the stage; just outside: outside.
        EXPECT_TRUE(x0 >= 0 && y0 >= 0 && x1 <= 799 && y1 <= 599);
        EXPECT_TRUE(xo < 0 && yo < 0 && xe >= 800 && ye >= 600);
        if (l.stage.w >= 800) {
          EXPECT_TRUE(x0 == 0 && x1 == 799);
        }
        if (l.stage.h >= 600) {
          EXPECT_TRUE(y0 == 0 && y1 == 599);
        }
        // The strip lies above the stage.
        for (int r = l.strip.y; strip && r < l.stage.y; ++r) {
          int sx, sy;
          WindowToStage(l, l.strip.x, r, &sx, &sy);
          EXPECT_TRUE(sy >= -25 && sy < 0) << "row " << r;
        }
      }
}

// A pointer warped to a stage pixel is reported back at that pixel whenever
// the stage is drawn at its size or larger, and within a pixel when smaller.
TEST(StageLayout, WarpedPointersLandOnTheirStagePixel) {
  for (auto [w, h, strip] : {std::tuple{800, 624, true}, std::tuple{1000, 700, true}, std::tuple{1920, 1080, false},
                             std::tuple{2000, 1249, true}, std::tuple{500, 400, true}}) {
    const auto l = ComputeStageLayout(w, h, strip);
    const bool enlarged = l.stage.w >= 800 && l.stage.h >= 600;
    for (int sy = 0; sy < 600; sy += 7)
      for (int sx = 0; sx < 800; sx += 3) {
        int wx, wy, bx, by;
        StageToWindow(l, sx, sy, &wx, &wy);
        WindowToStage(l, wx, wy, &bx, &by);
        if (enlarged) {
          ASSERT_TRUE(bx == sx && by == sy) << w << "x" << h << ": " << sx << "," << sy << " -> " << bx << "," << by;
        } else {
          ASSERT_TRUE(std::abs(bx - sx) <= 1 && std::abs(by - sy) <= 1) << w << "x" << h << ": " << sx << "," << sy;
        }
      }
  }
}

// The scaling filters: smooth and sharp fill the window (sharp differs only
// in how pixels are sampled); pixel-exact takes the largest whole scale that
// fits and centres it, falling back to filling a window smaller than the stage.
TEST(StageLayout, ScalingFilters) {
  struct Case {
    int w, h;
    bool strip;
    ScaleFilter filter;
    LayoutBox stage;
  } cases[] = {
      {1920, 1080, false, ScaleFilter::Smooth, {240, 0, 1440, 1080}},
      {1920, 1080, false, ScaleFilter::Sharp, {240, 0, 1440, 1080}},
      {1920, 1080, false, ScaleFilter::PixelExact, {560, 240, 800, 600}},
      {2560, 1440, false, ScaleFilter::PixelExact, {480, 120, 1600, 1200}},
      {3840, 2160, false, ScaleFilter::PixelExact, {720, 180, 2400, 1800}},
      {1000, 700, true, ScaleFilter::PixelExact, {100, 62, 800, 600}},    // strip 100, 38
      {1600, 1248, true, ScaleFilter::PixelExact, {0, 48, 1600, 1200}},   // exactly twice
      {700, 500, true, ScaleFilter::PixelExact, {29, 19, 641, 481}},      // smaller: filled
  };
  for (const auto& c : cases) {
    const auto l = ComputeStageLayout(c.w, c.h, c.strip, c.filter);
    EXPECT_TRUE(Same(l.stage, c.stage)) << c.w << "x" << c.h << " filter " << static_cast<int>(c.filter) << ": "
                                        << l.stage.x << "," << l.stage.y << " " << l.stage.w << "x" << l.stage.h;
    // 4:3 whatever the filter (within the rounding of a scaled strip).
    EXPECT_LE(std::abs(l.stage.w * 3 - l.stage.h * 4), 4) << c.w << "x" << c.h;
  }
  EXPECT_EQ(ScaleFilterNamed("Pixel-Exact"), ScaleFilter::PixelExact);
  EXPECT_EQ(ScaleFilterNamed("SHARP"), ScaleFilter::Sharp);
  EXPECT_EQ(ScaleFilterNamed("smooth"), ScaleFilter::Smooth);
  EXPECT_EQ(ScaleFilterNamed("blurry"), ScaleFilter::Smooth);
  EXPECT_EQ(ScaleFilterNamed(""), ScaleFilter::Smooth);
}

}  // namespace
}  // namespace kv
