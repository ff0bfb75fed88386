// The message window's picture over the scene: its background (the scene
// under it blended with the skin), pasting it onto the frame, and the fades
// that open and close it.

#include "text/message_window.h"

#include <algorithm>
#include <cstring>

#include "core/engine_state.h"
#include "core/frame_clock.h"
#include "data/game_config.h"
#include "data/settings.h"
#include "graphics/blend.h"
#include "graphics/stage.h"
#include "text/quick_buttons.h"

namespace kv {
namespace {

// The stage size; the full-screen text page and the fade bitmap are resized to it.
constexpr int kW = Bitmap::kStageWidth;
constexpr int kH = Bitmap::kStageHeight;

}  // namespace

// --- The window over the scene ----------------------------------------------

void MessageWindow::BuildWindowBackground() {
  Stage& stage = stage_;
  const GameConfig& c = config_;
  if (FullScreenLayout()) {
    // Resized only when the size differs, so each call after the first reuses the text page's
    // storage.
    if (stage.textPageBitmap.Width() != kW || stage.textPageBitmap.Height() != kH) stage.textPageBitmap.Resize(kW, kH);
    // The full-screen layout has no skin or cache: the darkened scene is rebuilt on every call,
    // darker as txbgA2 grows.
    Darken(stage.sceneBitmap, stage.textPageBitmap, 255 - settings_.txbgA2);
    return;
  }
  // A valid cache means the scene under the window is unchanged, so blending is skipped.
  if (stage.windowCacheValid) {
    windowBackground_ = windowCache_;
    return;
  }
  // The window's rows: the scene under it, blended with the skin by the
  // skin's own opacity. Parts of the window outside the stage stay black.
  windowBackground_.Fill(0);
  const int height = windowBackground_.Height(), width = windowBackground_.Width();
  // The skin is its picture over its opacity mask, each half its height.
  const int skinHalf = skin_.Height() / 2, skinRows = std::min(height, skinHalf);
  // Clipped in 64 bits: the configured offset may be any int32.
  const int64_t ofsX = c.txwOfsX, ofsY = c.txwOfsY;
  // left and right are window columns that lie on the stage: with ofsX = -20, left is 20 and
  // window columns 0..19 stay black.
  const int left = static_cast<int>(std::clamp<int64_t>(-ofsX, 0, width));
  const int right = static_cast<int>(std::clamp<int64_t>(kW - ofsX, 0, width));
  for (int r = 0; r < height && right > left; ++r) {
    const int64_t sy = ofsY + r;
    if (sy < 0 || sy >= kH) continue;
    uint8_t* out = windowBackground_.Row(r) + 3 * left;
    // Window column `left` matches scene column ofsX + left, which left keeps at 0 or more.
    const uint8_t* scene = stage.sceneBitmap.Row(static_cast<int>(sy)) + 3 * (ofsX + left);
    std::memcpy(out, scene, 3 * static_cast<size_t>(right - left));
    // A skin narrower or shorter than the window blends only where they overlap; the mask for row
    // r is row r + skinHalf.
    const int skinRight = std::min(right, skin_.Width());
    if (r < skinRows && skinRight > left)
      BlendMaskPixels(out, skin_.Row(r) + 3 * left, skinRight - left, skin_.Row(r + skinHalf) + 3 * left, out);
  }
  // The panel goes in before the cache copy, so pasting from the cache brings it along.
  quickButtons_.Draw(windowBackground_);
  windowCache_ = windowBackground_;
  // The plate's clean background is cut from the finished window image; parts outside it stay
  // black.
  plateBackground_.Fill(0);
  CopyClipped(plateBackground_, 0, 0, windowBackground_, c.npOfsX, c.npOfsY, plateBackground_.Width(),
              plateBackground_.Height());
  stage.windowCacheValid = true;
}

void MessageWindow::EnsureWindowImage() {
  // Text can come before the first scene was shown: the window is then built
  // over the scene as it is.
  if (!stage_.windowCacheValid) BuildWindowBackground();
}

void MessageWindow::ComposeWindow() {
  Stage& stage = stage_;
  // Clearing the flag makes the next window-layout build blend afresh instead of reusing the
  // cache.
  if (FullScreenLayout() && state_.windowOpen) {
    stage.frameBitmap = stage.textPageBitmap;
    stage.windowCacheValid = false;
  } else {
    stage.frameBitmap = stage.sceneBitmap;
  }
  BuildWindowBackground();
  PasteWindow();
}

void MessageWindow::PaintSkinOver(Bitmap& frame) {
  // Offsets and sizes fit only stage-sized frames in the window layout; anything else is left
  // unpainted.
  if (FullScreenLayout() || frame.Width() != kW || frame.Height() != kH) return;
  const GameConfig& c = config_;
  const int skinHalf = skin_.Height() / 2, skinRows = std::min(windowBackground_.Height(), skinHalf);
  const int left = std::max(0, -c.txwOfsX);
  // Columns stop at the window's edge, the stage's right edge or the skin's width, whichever comes
  // first.
  const int right = std::min({windowBackground_.Width(), kW - c.txwOfsX, skin_.Width()});
  if (right <= left) return;
  for (int r = 0; r < skinRows; ++r) {
    const int sy = c.txwOfsY + r;
    if (sy < 0 || sy >= kH) continue;
    uint8_t* out = frame.Row(sy) + 3 * (c.txwOfsX + left);
    BlendMaskPixels(out, skin_.Row(r) + 3 * left, right - left, skin_.Row(r + skinHalf) + 3 * left, out);
  }
  quickButtons_.DrawOnFrame(frame);
}

void MessageWindow::PasteWindow() {
  // A closed window leaves the frame as the scene.
  if (!state_.windowOpen) return;
  Stage& stage = stage_;
  if (FullScreenLayout()) {
    stage.frameBitmap = stage.textPageBitmap;
  } else {
    EnsureWindowImage();
    CopyClipped(stage.frameBitmap, config_.txwOfsX, config_.txwOfsY, windowBackground_, 0, 0,
                windowBackground_.Width(), windowBackground_.Height());
  }
  quickButtons_.DrawOnFrame(stage.frameBitmap);
  // The page is drawn last, over the window and the panel.
  RedrawPage();
}

// Writing into both keeps the cache in step, so a later build from the cache keeps the picture.
void MessageWindow::PutOnWindowImage(const Bitmap& picture, int x, int y) {
  CopyClipped(windowBackground_, x, y, picture, 0, 0, picture.Width(), picture.Height());
  CopyClipped(windowCache_, x, y, picture, 0, 0, picture.Width(), picture.Height());
}

void MessageWindow::PresentOnFrame() {
  BuildWindowBackground();
  PasteWindow();
}

void MessageWindow::Fade(const Bitmap& from, const Bitmap& to) {
  EngineState& s = state_;
  Stage& stage = stage_;
  s.busy = true;
  s.interruptible = true;
  // Clearing the request keeps an earlier click from ending this fade at once.
  s.interruptRequest = 0;
  if (stage.transitionBitmap.Width() != kW || stage.transitionBitmap.Height() != kH) stage.transitionBitmap.Resize(kW, kH);
  frameClock_.FrameClockStart();
  for (int level = 0; level < 256;) {
    BlendFrames(to, from, level, stage.transitionBitmap);
    stage.CopyToScreen(stage.transitionBitmap);
    if (s.interruptRequest != 0) break;
    // Each 10 ms step adds 8 levels, so 32 steps reach 256; a click breaks off early, and the
    // callers then copy the final picture to the screen.
    level += 8 * frameClock_.FrameClockWait(10);
  }
  s.busy = false;
  s.interruptible = false;
}

void MessageWindow::OpenWindow() {
  EngineState& s = state_;
  Stage& stage = stage_;
  if (s.windowOpen) return;
  // The old frame is kept as the fade's start before ComposeWindow replaces frameBitmap.
  stage.previousFrameBitmap = stage.frameBitmap;
  s.windowOpen = true;
  ComposeWindow();
  if (!Skipping()) Fade(stage.previousFrameBitmap, stage.frameBitmap);
  stage.CopyToScreen(stage.frameBitmap);
  pageEmpty_ = true;
}

void MessageWindow::CloseWindow() {
  EngineState& s = state_;
  // In the full-screen layout closing does nothing, not even the page reset below.
  if (FullScreenLayout()) return;
  wideSpacing_ = false;
  colourIndex_ = 0;
  s.textRow = 0;
  s.textCol = 0;
  if (!s.windowOpen) return;
  Stage& stage = stage_;
  // The mark exists only on the screen, so it is removed before the fade reads the frame.
  if (markShown_) EraseClickMark();
  if (!Skipping()) Fade(stage.frameBitmap, stage.sceneBitmap);
  stage.CopyToScreen(stage.sceneBitmap);
  stage.frameBitmap = stage.sceneBitmap;
  s.windowOpen = false;
  pageEmpty_ = true;
}

}  // namespace kv
