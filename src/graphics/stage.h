#pragma once
// The stage bitmaps, all 24-bit 800 x 600: the background, the scene without
// text, the complete frame the stage shows, the previous frame (where a
// transition starts) and the transition's working bitmap. Layer composition
// and the stage commands build on these.

#include "graphics/bitmap.h"

namespace kv {

class Stage {
 public:
  void CreateBitmaps() {
    for (Bitmap* b : {&backgroundBitmap, &sceneBitmap, &frameBitmap, &previousFrameBitmap, &transitionBitmap})
      b->Resize(Bitmap::kStageWidth, Bitmap::kStageHeight);
  }

  Bitmap backgroundBitmap;
  Bitmap sceneBitmap;
  Bitmap frameBitmap;
  Bitmap previousFrameBitmap;
  Bitmap transitionBitmap;
};

}  // namespace kv
