#pragma once
// The stage bitmaps, all 24-bit 800 x 600: the background, the scene without
// text, the complete frame the stage shows, the previous frame (where a
// transition starts) and the transition's working bitmap, and the stage
// commands that compose them.

#include <string_view>

#include "graphics/bitmap.h"

namespace kv {

class Stage {
 public:
  void CreateBitmaps() {
    for (Bitmap* b : {&backgroundBitmap, &sceneBitmap, &frameBitmap, &previousFrameBitmap, &transitionBitmap})
      b->Resize(Bitmap::kStageWidth, Bitmap::kStageHeight);
  }

  // Stage commands; each receives its operand text as the script wrote it.
  // Their composition and transitions are built on the picture codec.
  void Gra(std::string_view operand) {}
  void Grb(std::string_view operand) {}
  void Bg(std::string_view operand) {}
  void Spr(std::string_view operand) {}
  void Clrb(std::string_view operand) {}
  void Ovr(std::string_view operand) {}
  void Fix() {}
  void Ptset(std::string_view operand) {}
  void PartsLoad(std::string_view operand) {}
  void Direct(std::string_view operand) {}
  // The inline codes "[gra ...]" and "[clrb ...]" of a text line.
  void InlineGra(std::string_view operand) {}
  void InlineClrb(std::string_view operand) {}

  Bitmap backgroundBitmap;
  Bitmap sceneBitmap;
  Bitmap frameBitmap;
  Bitmap previousFrameBitmap;
  Bitmap transitionBitmap;
};

}  // namespace kv
