/*
 * Shows and hides the panic picture. OpenPanic mutes sound, keeps a copy of the stage frame, draws
 * the picture over a black frame, disables the menu, marks the engine busy and pushes this screen.
 * ClosePanic undoes each of these steps, restoring the kept frame and the earlier busy flag. The
 * shown_ flag makes a second open or close do nothing.
 */
#include "screens/panic_screen.h"

#include "base/diag.h"
#include "base/files.h"
#include "core/engine_state.h"
#include "core/screen_stack.h"
#include "graphics/bmp.h"
#include "graphics/stage.h"
#include "sound/sound_system.h"

namespace kv {

namespace {
constexpr char kPanicFile[] = "panic.bmp";
}  // namespace

void PanicScreen::OpenPanic() {
  if (shown_) return;
  Stage& stage = e_.stage;
  e_.sound.SetMute(true);
  kept_ = stage.frameBitmap;
  Bitmap picture;
  for (const std::string& folder : e_.folders) {
    const std::string path = JoinPath(folder, kPanicFile);
    auto bytes = ReadWholeFile(path);
    // The loop stops at the first folder whose file can be read, even when decoding fails, so a
    // broken file gives a black stage.
    if (!bytes) continue;
    Result<Bitmap> decoded = DecodeBmp(*bytes);
    if (decoded.ok()) {
      picture = std::move(*decoded);
    } else {
      DiagnosticF("%s: %s", path.c_str(), decoded.error().c_str());
    }
    break;
  }
  Bitmap& frame = stage.frameBitmap;
  frame.Fill(0);
  CopyClipped(frame, 0, 0, picture, 0, 0, picture.Width(), picture.Height());
  e_.state.menu.disabled += 1;
  stage.CopyToScreen(frame);
  shown_ = true;
  busyBefore_ = e_.state.busy;
  e_.state.busy = true;
  e_.sound.StopVoice();
  e_.screens.Push(*this);
}

void PanicScreen::ClosePanic() {
  if (!shown_) return;
  e_.sound.SetMute(false);
  e_.stage.frameBitmap = kept_;
  e_.stage.CopyToScreen(e_.stage.frameBitmap);
  kept_.Resize(0, 0);
  shown_ = false;
  e_.state.busy = busyBefore_;
  // Clamped at 0 so a stray close never leaves the count negative.
  e_.state.menu.disabled = std::max(0, e_.state.menu.disabled - 1);
  e_.screens.Remove(*this);
}

}  // namespace kv
