/*
 * Renders the endroll lines once into a one-bit sheet. It then moves a window of the stage's
 * height down that sheet two rows a step, shades lit pixels with a ramp at the window's top and
 * bottom, and shows the result at the stage's right edge. Each step waits out the definition's
 * period, counted from the step's start. The engine is marked busy and interruptible for the run
 * and restored afterwards.
 */
#include "screens/credit_scroll.h"

#include <algorithm>
#include <vector>

#include "base/bitmap.h"
#include "base/diag.h"
#include "core/engine_state.h"
#include "data/script_loader.h"
#include "graphics/stage.h"
#include "platform/clock.h"
#include "core/frame_clock.h"
#include "screens/roll_definitions.h"

namespace kv {

namespace {
constexpr char kRollFace[] = "Sazanami Gothic WTK";
constexpr int kSheetWidth = 320, kStripWidth = 256, kStripColumn = 64, kStripX = 544;
constexpr int kLinePitch = 32, kFirstLine = 600;
constexpr int kH = Bitmap::kStageHeight;
constexpr int kBackgroundSteps = 65;
constexpr int kRamp = 128;  // rows of the fades at the strip's head and foot
}  // namespace

void CreditScroll::RunCreditScroll() {
  ScriptLoader& loader = e_.loader;
  // Without an endroll script nothing is shown and the state is left as it was.
  if (!loader.LoadScript("endroll", ScriptTarget::Aux)) return;
  const auto aux = loader.Aux();
  const CreditScrollDefinition d =
      ParseCreditScroll(std::string_view(reinterpret_cast<const char*>(aux.data()), aux.size()));
  for (const std::string& note : d.diagnostics) DiagnosticF("endroll: %s", note.c_str());
  if (!fontReady_) {
    font_.SetFont({kRollFace, 30, false, e_.encoding});
    fontReady_ = true;
  }
  // The credits sheet, one byte a pixel: lit or not.
  const int count = static_cast<int>(d.lines.size());
  // The 600 blank rows at the top let the lines enter from the bottom: ten lines give 920 rows and
  // 460 steps.
  const int sheetHeight = count * kLinePitch + kFirstLine;
  std::vector<uint8_t> sheet(static_cast<size_t>(kSheetWidth) * sheetHeight, 0);
  Bitmap cell(kSheetWidth, kGlyphCellHeight);
  for (int i = 0; i < count; ++i) {
    cell.Fill(0);
    font_.DrawText(d.lines[i], 0, 0, cell, 0xFFFFFF);
    const int top = kFirstLine + kLinePitch * i;
    // A pixel counts as lit when the first byte of its glyph colour is at least 128. Rows past the
    // sheet's end are not written.
    for (int r = 0; r < kGlyphCellHeight && top + r < sheetHeight; ++r) {
      const uint8_t* p = cell.Row(r);
      uint8_t* out = sheet.data() + static_cast<size_t>(top + r) * kSheetWidth;
      for (int x = 0; x < kSheetWidth; ++x) out[x] |= p[3 * x] >= 128 ? 1 : 0;
    }
  }

  EngineState& s = e_.state;
  const bool wasBusy = s.busy, wasInterruptible = s.interruptible;
  // Presses set the interrupt request, which the scroll does not heed; a
  // close request (2) ends it.
  s.busy = true;
  s.interruptible = true;
  Stage& stage = e_.stage;
  Clock& clock = e_.clock;
  Bitmap strip(kStripWidth, kH);
  steps_ = 0;
  for (int y = 0; y < sheetHeight; y += 2) {
    // The deadline is taken before drawing, so the period covers the drawing time too.
    const int64_t deadline = clock.NowMs() + d.periodMs;
    if (steps_ < kBackgroundSteps) {
      stage.Blit(stage.backgroundBitmap, {0, 0, kStripX, kH});
      stage.PresentScreen({0, 0, kStripX, kH});
    }
    ++steps_;
    for (int r = 0; r < kH; ++r) {
      uint8_t* out = strip.Row(r);
      // Full white in the middle, ramps at the head and the foot.
      int grey = 255;
      // Row 0 and row 599 get 0 and row 127 gets 254, while rows 128 to 471 stay at 255.
      if (r < kRamp) grey = 2 * r;
      else if (r >= kH - kRamp) grey = 2 * (kH - 1 - r);
      const int row = y + r;
      // Rows past the sheet's end show blank, so the last line scrolls fully out. The offset picks
      // sheet columns 64 to 319.
      const uint8_t* lit = row < sheetHeight ? sheet.data() + static_cast<size_t>(row) * kSheetWidth + kStripColumn
                                             : nullptr;
      for (int x = 0; x < kStripWidth; ++x) {
        const uint8_t v = lit != nullptr && lit[x] ? static_cast<uint8_t>(grey) : 0;
        out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = v;
      }
    }
    stage.ShowPicture(strip, kStripX, 0);
    e_.frameClock.WaitUntil(deadline);
    if (s.interruptRequest == 2 || s.closed || s.exitRequested) break;
  }
  s.busy = wasBusy;
  s.interruptible = wasInterruptible;
  // Leftover presses are dropped, while a close request stays set for the command.
  if (s.interruptRequest == 1) s.interruptRequest = 0;
}

}  // namespace kv
