/*
 * Builds the notice band once, then pushes itself so input is swallowed while the band plays in
 * place. The band fades in from the saved rows to the composed band, holds for the time asked,
 * fades out, and the saved rows are put back. The menus' disabled count is raised for the whole
 * run and lowered afterwards, never below 0.
 */
#include "screens/notice_screen.h"

#include <algorithm>
#include <cstring>

#include "core/engine_state.h"
#include "core/screen_stack.h"
#include "graphics/blend.h"
#include "graphics/stage.h"
#include "platform/clock.h"
#include "core/frame_clock.h"

namespace kv {

namespace {
constexpr int kFontHeight = 48;
constexpr uint32_t kBandColour = 0x804000;  // dark blue
constexpr int kFadePeriodMs = 20;
constexpr int kFadeStep = 16;
constexpr int kGroups = 3 * Bitmap::kStageWidth / 8;
}  // namespace

void NoticeScreen::ShowNotice(std::string_view text, int ms, const std::string& fontFace) {
  Stage& stage = e_.stage;
  e_.state.menu.disabled += 1;
  // The band as the screen shows it, and a solid one in the banner's colour.
  Bitmap saved(Bitmap::kStageWidth, kBandHeight);
  for (int r = 0; r < kBandHeight; ++r)
    std::memcpy(saved.Row(r), stage.screen.Row(kBandTop + r), static_cast<size_t>(saved.Stride()));
  Bitmap blue(Bitmap::kStageWidth, 1);
  blue.Fill(kBandColour);
  composed_.Resize(Bitmap::kStageWidth, kBandHeight);
  for (int r = 0; r < kBandHeight; ++r) {
    const int fromEdge = std::min(r, kBandHeight - 1 - r);
    // The band's strength ramps over 8 rows at each edge: row 3 blends at 60, row 50 (second from
    // the bottom) at 20, and the middle rows at 160.
    const int level = fromEdge < 8 ? 20 * fromEdge : 160;
    BlendUniformLevel(saved.Row(r), blue.Row(0), kGroups, level, composed_.Row(r));
  }
  font_.SetFont({fontFace, kFontHeight, false, TextEncoding()});  // the engine's own Shift-JIS notices
  Bitmap measure(1, 1);
  // The text's width, measured on a one-pixel bitmap, centres it; the black copy drawn 3 pixels
  // down and right is its shadow.
  const int x = (Bitmap::kStageWidth - font_.DrawText(text, 0, 0, measure, 0)) / 2;
  font_.DrawText(text, x + 3, 6, composed_, 0x000000);
  font_.DrawText(text, x, 3, composed_, 0xFFFFFF);

  e_.screens.Push(*this);
  const Rect area{0, kBandTop, Bitmap::kStageWidth, kBandTop + kBandHeight};
  auto show = [&](const Bitmap& band) {
    // Only the band rows of a copy of the screen change, and only the band's area is sent to the
    // screen.
    Bitmap shown = stage.screen;
    for (int r = 0; r < kBandHeight; ++r)
      std::memcpy(shown.Row(kBandTop + r), band.Row(r), static_cast<size_t>(band.Stride()));
    stage.CopyToScreen(shown, area);
  };
  auto fade = [&](int level, int direction) {
    FrameClock& clock = e_.frameClock;
    clock.FrameClockStart();
    while (level >= 0 && level < 256 && !e_.state.closed) {
      Bitmap band(Bitmap::kStageWidth, kBandHeight);
      for (int r = 0; r < kBandHeight; ++r) BlendUniformLevel(saved.Row(r), composed_.Row(r), kGroups, level, band.Row(r));
      show(band);
      // Each step moves 16 levels times the value FrameClockWait returns. The fade-in runs from 0
      // until 256 and the fade-out from 240 until below 0; either ends early once the engine is
      // closed.
      level += direction * kFadeStep * clock.FrameClockWait(kFadePeriodMs);
    }
  };
  fade(0, 1);
  show(composed_);
  e_.frameClock.WaitUntil(e_.clock.NowMs() + ms);
  fade(256 - kFadeStep, -1);
  show(saved);
  e_.screens.Remove(*this);
  e_.state.menu.disabled = std::max(0, e_.state.menu.disabled - 1);
}

}  // namespace kv
