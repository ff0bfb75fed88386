#include <gtest/gtest.h>

#include <algorithm>

#include "ui/toolbar_strip.h"

namespace kv {
namespace {

// The darkest channel value inside a rectangle of the picture.
int Darkest(const Bitmap& b, int x0, int y0, int x1, int y1) {
  int darkest = 255;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      for (int c = 0; c < 3; ++c) darkest = std::min<int>(darkest, b.Row(y)[3 * x + c]);
  return darkest;
}

TEST(ToolbarStrip, CaptionsDarkWhenEnabledGreyWhenNotAtAnySize) {
  ToolbarStrip strip;
  ASSERT_TRUE(strip.fontFound());
  ToolbarStripLook look;
  look.buttons = {{"End", true}, {"Settings", true}, {"Save", false}, {"Load", true}};
  for (int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    const Bitmap b = strip.Paint(look, 800 * scale, 24 * scale);
    ASSERT_EQ(b.Width(), 800 * scale);
    for (int i = 0; i < 4; ++i) {
      const Rect r = ToolbarStrip::ButtonRect(i);
      const int d = Darkest(b, r.left * scale, r.top * scale, r.right * scale, r.bottom * scale);
      if (i == 2) {
        EXPECT_GT(d, 0x60) << "a disabled caption is grey";
        EXPECT_LT(d, 0xA0) << "a disabled caption is still there";
      } else {
        EXPECT_LT(d, 0x40) << "button " << i;
      }
    }
    // Beyond the buttons the panel is plain grey; the last row is its shadow line.
    EXPECT_EQ(Darkest(b, 400 * scale, 0, 800 * scale, 23 * scale), 0xC8);
    EXPECT_EQ(b.Row(24 * scale - 1)[0], 0x80);
  }
  // A strip that takes no presses greys every caption.
  look.panelEnabled = false;
  const Bitmap off = strip.Paint(look, 800, 24);
  for (int i = 0; i < 4; ++i) {
    const Rect r = ToolbarStrip::ButtonRect(i);
    EXPECT_GT(Darkest(off, r.left, r.top, r.right, r.bottom), 0x60) << i;
  }
}

TEST(ToolbarStrip, ButtonsUnderThePointer) {
  EXPECT_EQ(ToolbarStrip::ButtonAt(4, 1, 4), 0);
  EXPECT_EQ(ToolbarStrip::ButtonAt(3, 10, 4), -1);
  EXPECT_EQ(ToolbarStrip::ButtonAt(71, 22, 4), 0);
  EXPECT_EQ(ToolbarStrip::ButtonAt(72, 10, 4), -1);  // the gap between two buttons
  EXPECT_EQ(ToolbarStrip::ButtonAt(74, 10, 4), 1);
  EXPECT_EQ(ToolbarStrip::ButtonAt(4 + 3 * 70 + 10, 10, 4), 3);
  EXPECT_EQ(ToolbarStrip::ButtonAt(4 + 3 * 70 + 10, 10, 3), -1);
  EXPECT_EQ(ToolbarStrip::ButtonAt(30, 23, 4), -1);
}

}  // namespace
}  // namespace kv
