/*
 * Shows dialogs inside the SDL window. RunModal makes the dialog the window's overlay, then pumps
 * events, redraws on change and waits until the dialog has an answer, then removes the overlay.
 * PanelChanged hands the current panel to the window and scales it.
 */
#include "backends/sdl/sdl_dialogs.h"

#include <SDL.h>

#include "backends/sdl/sdl_events.h"
#include "backends/sdl/sdl_window.h"
#include "backends/sdl/stage_layout.h"

namespace kv {

void SdlDialogs::PanelChanged() {
  DialogUi* p = panel();
  window_.SetPanel(p);
  if (!p) return;
  p->SetPixelScale(window_.StageScale());
  if (p->TakeChanged()) window_.MarkDirty();
}

void SdlDialogs::RunModal() {
  DialogUi& dialog = ui();
  window_.SetOverlay(&dialog);
  dialog.SetPixelScale(window_.StageScale());
  // The change flag is cleared and ignored, since the Repaint below draws everything anyway.
  dialog.TakeChanged();
  window_.Repaint();
  PlaceInputMethod(dialog);
  while (!dialog.answer()) {
    dialog.SetNowMs(static_cast<int64_t>(SDL_GetTicks64()));
    events_.PumpEvents(router());
    // An answer given during the pump ends the loop before another redraw or wait.
    if (dialog.answer()) break;
    dialog.SetPixelScale(window_.StageScale());
    if (dialog.TakeChanged()) window_.MarkDirty();
    window_.Flush();
    events_.WaitForEvent();
  }
  window_.SetOverlay(nullptr);
  window_.Flush();
}

void SdlDialogs::PlaceInputMethod(const DialogUi& dialog) {
  const Rect f = dialog.FieldRect();
  if (f.Width() <= 0) return;
  const StageLayout l = window_.WindowLayout();
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  StageToWindow(l, f.left, f.top, &x0, &y0);
  StageToWindow(l, f.right, f.bottom, &x1, &y1);
  SDL_Rect r{x0, y0, x1 - x0, y1 - y0};
  SDL_SetTextInputRect(&r);
}

}  // namespace kv
