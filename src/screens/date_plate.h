#pragma once
// The date plate: a small picture in the top right corner of every composed
// frame while S004 is set (and the message-window layout is in use), showing
// the in-game date V100 (month * 100 + day) in digit pictures and a period
// icon V101.
//
// Pictures: "sys_plate" (the plate over its mask, drawn at 592, 8 over the
// scene), "sys_daynum" (ten 24 x 32 digits side by side, their masks in the
// 32 rows below), "pl%02d" of V101 (the icon, plain, at 19, 54 on the plate).
// The date is written "%2d%2d" (month, day): the digits stand at stage x
// 608, 632 (month) and 696, 720 (day), 8 rows down the plate; a blank of the
// padding draws nothing. Anything but a digit (a negative date) is not drawn,
// nor a digit the plate or the digit picture has no room for.

#include "base/bitmap.h"

namespace kv {

class PictureLoader;
class Stage;
struct Variables;

class DatePlate {
 public:
  DatePlate(Variables& vars, const PictureLoader& pictures, Stage& stage)
      : vars_(vars), pictures_(pictures), stage_(stage) {}

  // Loads the plate and the digits (at start-up).
  void Prepare();
  // Paints the plate over `frame` from the scene under it.
  void DrawDatePlate(Bitmap& frame);

 private:
  Variables& vars_;
  const PictureLoader& pictures_;
  Stage& stage_;
  Bitmap plateImage_, digits_;
};

}  // namespace kv
