/*
 * Draws the date plate onto a composed frame. Prepare loads the plate and digit pictures once; a
 * failed load leaves a 0 x 0 picture, which makes DrawDatePlate draw nothing. DrawDatePlate copies
 * the scene under the plate into a scratch bitmap, masks the plate over it, blends in the date
 * digits and the period icon, and copies the result onto the frame.
 */
#include "screens/date_plate.h"

#include <cstdio>

#include "core/variables.h"
#include "graphics/blend.h"
#include "graphics/picture.h"
#include "graphics/stage.h"

namespace kv {

namespace {
constexpr int kPlateX = 592, kPlateY = 8;
constexpr int kDigitWidth = 24, kDigitHeight = 32, kDigitTop = 8;
constexpr int kDigitX[4] = {608, 632, 696, 720};
constexpr int kIconX = 19, kIconY = 54;
constexpr int kDateCell = 100, kPeriodCell = 101;
}  // namespace

void DatePlate::Prepare() {
  if (!pictures_.LoadPicture("sys_plate", plateImage_)) plateImage_.Resize(0, 0);
  if (!pictures_.LoadPicture("sys_daynum", digits_)) digits_.Resize(0, 0);
}

void DatePlate::DrawDatePlate(Bitmap& frame) {
  // The plate picture holds the image over its mask, so the drawn height is half the picture's.
  const int w = plateImage_.Width(), h = plateImage_.Height() / 2;
  if (w == 0 || h == 0) return;
  Bitmap plate(w, h);
  CopyClipped(plate, 0, 0, stage_.sceneBitmap, kPlateX, kPlateY, w, h);
  DrawStackedMasked(plate, 0, plateImage_, 0);

  if (const int32_t date = vars_.V(kDateCell); date != 0) {
    char text[32];
    // Example: 1205 gives "12 5" and 305 gives " 3 5"; each blank fails the digit test below and
    // is skipped.
    std::snprintf(text, sizeof text, "%2d%2d", date / 100, date % 100);
    const bool digitsFit = digits_.Width() >= 10 * kDigitWidth && digits_.Height() >= 2 * kDigitHeight;
    for (int k = 0; k < 4 && text[k] != '\0'; ++k) {
      const char c = text[k];
      const int x = kDigitX[k] - kPlateX;
      // A digit is skipped rather than clipped when any part of it would fall outside the plate or
      // the digit picture.
      if (c < '0' || c > '9' || !digitsFit || x + kDigitWidth > w || kDigitTop + kDigitHeight > h) continue;
      const int d = c - '0';
      for (int r = 0; r < kDigitHeight; ++r) {
        uint8_t* row = plate.Row(kDigitTop + r) + 3 * x;
        // Digit d starts 3 * 24 * d bytes into a row, and its mask row lies 32 rows lower in the
        // same picture.
        BlendMask(row, digits_.Row(r) + 3 * kDigitWidth * d, 3 * kDigitWidth / 8,
                  digits_.Row(r + kDigitHeight) + 3 * kDigitWidth * d, row);
      }
    }
  }
  if (const int32_t period = vars_.V(kPeriodCell); period != 0) {
    char name[32];
    std::snprintf(name, sizeof name, "pl%02d", period);
    Bitmap icon;
    if (pictures_.LoadPicture(name, icon)) CopyClipped(plate, kIconX, kIconY, icon, 0, 0, icon.Width(), icon.Height());
  }
  CopyClipped(frame, kPlateX, kPlateY, plate, 0, 0, w, h);
}

}  // namespace kv
