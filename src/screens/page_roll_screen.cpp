/*
 * Plays a page roll. The named script is parsed into steps, and RunPageRoll blocks while Run
 * carries them out one by one on the stage's scene and frame bitmaps, with the screen pushed and
 * the menus disabled. Text pages are drawn into textSheet_ over the scene's window area and then
 * faded or cut into the frame; blendSheet_ holds each fade's mix. PageRollControl only sets stop
 * and pause flags, and the steps' loops poll them.
 */
#include "screens/page_roll_screen.h"

#include <algorithm>

#include "base/diag.h"
#include "core/screen_stack.h"
#include "data/script_loader.h"
#include "graphics/blend.h"
#include "graphics/picture.h"
#include "graphics/stage.h"
#include "platform/clock.h"
#include "core/frame_clock.h"
#include "sound/sound_system.h"

namespace kv {

namespace {
constexpr char kRollFace[] = "Sazanami Gothic WTK";
constexpr int kFrameMs = 30;
constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000;
}  // namespace

int PageRollScreen::TextWidth(std::string_view text) {
  // Drawn above a one-pixel target, the text only measures itself.
  Bitmap scratch(1, 1);
  // The y of -1000 keeps every glyph off the target; the return value is the width.
  return font_.DrawText(text, 0, -1000, scratch, kWhite);
}

void PageRollScreen::RunPageRoll(std::string_view name, bool stopByPress) {
  // A roll asked for while one runs is ignored, as is a name that does not load.
  if (running_) return;
  ScriptLoader& loader = e_.loader;
  if (!loader.LoadScript(name, ScriptTarget::Aux)) return;
  const auto aux = loader.Aux();
  const PageRollDefinition definition =
      ParsePageRoll(std::string_view(reinterpret_cast<const char*>(aux.data()), aux.size()));
  for (const std::string& note : definition.diagnostics) DiagnosticF("roll %.*s: %s", static_cast<int>(name.size()),
                                                                     name.data(), note.c_str());
  if (!fontReady_) {
    font_.SetFont({kRollFace, 32, false, e_.encoding});
    fontReady_ = true;
  }
  // Each roll starts with a 400 x 400 window at (200, 200), 32-pixel lines, and text centred both
  // ways.
  x0_ = 200, y0_ = 200, x1_ = 600, y1_ = 600;
  fontHeight_ = 32;
  hAlign_ = 1;
  vCentre_ = true;
  stopRequest_ = pauseRequest_ = false;
  stopByPress_ = stopByPress;
  textSheet_.Resize(x1_ - x0_, y1_ - y0_);
  blendSheet_.Resize(x1_ - x0_, y1_ - y0_);
  // Before the first RESET the timetable counts from the roll's start.
  base_ = e_.clock.NowMs();
  running_ = true;
  e_.state.menu.disabled += 1;
  e_.screens.Push(*this);
  Run(definition);
  e_.screens.Remove(*this);
  e_.state.menu.disabled -= 1;
  running_ = false;
  textSheet_.Resize(0, 0);
  blendSheet_.Resize(0, 0);
}

bool PageRollScreen::Stopped() const { return stopRequest_ || e_.state.closed; }

void PageRollScreen::PageRollControl(int code) {
  if (!running_) return;
  switch (code) {
    // 0 is a press: it stops the roll only when RunPageRoll was asked to stop by press.
    case 0:
      if (stopByPress_) stopRequest_ = true;
      break;
    case 1: stopRequest_ = true; break;
    case 2: pauseRequest_ = true; break;
    case 3: pauseRequest_ = false; break;
    default: break;
  }
}

void PageRollScreen::Run(const PageRollDefinition& definition) {
  for (const PageRollStep& step : definition.steps) {
    switch (step.kind) {
      case PageRollStep::Music: e_.sound.SetMusic(step.value); break;
      case PageRollStep::Gra: Gra(step); break;
      case PageRollStep::Win: Win(step); break;
      case PageRollStep::Put: Put(step); break;
      case PageRollStep::Era: Era(step.value); break;
      case PageRollStep::Reset: base_ = e_.clock.NowMs(); break;
      case PageRollStep::Wait: Wait(step.value); break;
      case PageRollStep::Center:
        hAlign_ = step.hAlign;
        vCentre_ = step.vCentre;
        break;
    }
    // A pause holds between steps, handling messages every 100 ms until it is lifted or the engine
    // closes; a stop is checked only after that.
    while (pauseRequest_ && !e_.state.closed) {
      e_.frameClock.ProcessMessages();
      e_.clock.SleepUntil(e_.clock.NowMs() + 100);
    }
    if (Stopped()) return;
  }
}

void PageRollScreen::Gra(const PageRollStep& step) {
  Stage& stage = e_.stage;
  e_.pictures.LoadPicture(step.name, stage.sceneBitmap);
  // A picture of another size than the stage would not blend with the frame.
  if (stage.sceneBitmap.Width() != Bitmap::kStageWidth || stage.sceneBitmap.Height() != Bitmap::kStageHeight) {
    Bitmap fitted(Bitmap::kStageWidth, Bitmap::kStageHeight);
    CopyClipped(fitted, 0, 0, stage.sceneBitmap, 0, 0, Bitmap::kStageWidth, Bitmap::kStageHeight);
    stage.sceneBitmap = std::move(fitted);
  }
  // Value 1 fades the new picture in at 16 levels per frame period and value 2 at 8; other values
  // cut. A stop during the fade returns before the frame takes the picture.
  if (step.value == 1 || step.value == 2) {
    const int perFrame = step.value == 1 ? 16 : 8;
    FrameClock& clock = e_.frameClock;
    clock.FrameClockStart();
    for (int level = 0; level < 255;) {
      BlendFrames(stage.sceneBitmap, stage.frameBitmap, level, stage.transitionBitmap);
      stage.CopyToScreen(stage.transitionBitmap);
      if (Stopped()) return;
      level += perFrame * clock.FrameClockWait(kFrameMs);
    }
  }
  stage.frameBitmap = stage.sceneBitmap;
  stage.CopyToScreen(stage.frameBitmap);
}

void PageRollScreen::Win(const PageRollStep& step) {
  x0_ = step.x0, y0_ = step.y0, x1_ = step.x1, y1_ = step.y1;
  textSheet_.Resize(x1_ - x0_, y1_ - y0_);
  blendSheet_.Resize(x1_ - x0_, y1_ - y0_);
}

void PageRollScreen::BuildTextSheet(const std::vector<std::string>& lines) {
  const int w = x1_ - x0_, h = y1_ - y0_;
  // The sheet starts from the scene's window area, so text already in the frame does not carry
  // over.
  CopyClipped(textSheet_, 0, 0, e_.stage.sceneBitmap, x0_, y0_, w, h);
  const int count = static_cast<int>(lines.size());
  // Lines are fontHeight_ apart from top: with a 400-pixel window and three lines, top = (400 -
  // 96) / 2 = 152.
  const int top = vCentre_ ? (h - count * fontHeight_) / 2 : 0;
  for (int i = 0; i < count; ++i) {
    const std::string& line = lines[i];
    int left = 0;
    // hAlign_ 1 centres each line, 2 sets it against the right edge, and any other value leaves it
    // at the left; the black copy 2 pixels off is its shadow.
    if (hAlign_ == 1) left = (w - TextWidth(line)) / 2;
    else if (hAlign_ == 2) left = w - TextWidth(line);
    const int y = top + i * fontHeight_;
    font_.DrawText(line, left + 2, y + 2, textSheet_, kBlack);
    font_.DrawText(line, left, y, textSheet_, kWhite);
  }
}

bool PageRollScreen::FadeWindow(const Bitmap* to) {
  Stage& stage = e_.stage;
  const int w = x1_ - x0_, h = y1_ - y0_;
  const int groups = 3 * w / 8;
  FrameClock& clock = e_.frameClock;
  clock.FrameClockStart();
  for (int level = 0; level < 255;) {
    for (int r = 0; r < h; ++r) {
      // The window's rows are taken from the stage-wide bitmaps at an offset of x0_ pixels of
      // three bytes each, and mixed from the frame towards the given sheet, or towards the scene
      // when none is given.
      const uint8_t* second = to != nullptr ? to->Row(r) : stage.sceneBitmap.Row(y0_ + r) + 3 * x0_;
      BlendUniformLevel(stage.frameBitmap.Row(y0_ + r) + 3 * x0_, second, groups, level, blendSheet_.Row(r));
    }
    stage.ShowPicture(blendSheet_, x0_, y0_);
    // True means the fade was cut short by a stop or by the engine closing.
    if (Stopped()) return true;
    level += 8 * clock.FrameClockWait(kFrameMs);
  }
  return false;
}

void PageRollScreen::Put(const PageRollStep& step) {
  Stage& stage = e_.stage;
  const int w = x1_ - x0_, h = y1_ - y0_;
  // Values other than 0 and 1 only repaint the frame.
  if (step.value == 0 || step.value == 1) {
    BuildTextSheet(step.lines);
    // The text fades in over what the frame shows in the window; a stop
    // leaves the page in place all the same.
    if (step.value == 1) FadeWindow(&textSheet_);
    CopyClipped(stage.frameBitmap, x0_, y0_, textSheet_, 0, 0, w, h);
  }
  stage.CopyToScreen(stage.frameBitmap);
}

void PageRollScreen::Era(int value) {
  Stage& stage = e_.stage;
  const int w = x1_ - x0_, h = y1_ - y0_;
  if (value == 0) {
    // 0 resets the whole frame, not only the window, to the scene; 1 fades just the window back to
    // the scene.
    stage.frameBitmap = stage.sceneBitmap;
  } else if (value == 1) {
    FadeWindow(nullptr);
    CopyClipped(stage.frameBitmap, x0_, y0_, stage.sceneBitmap, x0_, y0_, w, h);
  }
  stage.CopyToScreen(stage.frameBitmap);
}

void PageRollScreen::Wait(int32_t tenths) {
  Clock& clock = e_.clock;
  // WAIT counts tenths of a second from base_: with base_ at 10000 and 25 tenths the deadline is
  // 12500, and a deadline already past costs nothing.
  const int64_t deadline = base_ + 100 * static_cast<int64_t>(tenths);
  while (clock.NowMs() < deadline && !e_.state.closed) {
    e_.frameClock.ProcessMessages();
    const int64_t now = clock.NowMs();
    // Messages are handled every 100 ms; the last slice sleeps straight to the deadline.
    if (deadline - now < 100) {
      clock.SleepUntil(deadline);
      break;
    }
    clock.SleepUntil(now + 100);
    if (stopRequest_) break;
  }
  // The next WAIT counts from now, even when this one was cut short.
  base_ = clock.NowMs();
}

}  // namespace kv
