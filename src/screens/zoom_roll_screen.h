#pragma once
// The zoom roll ("sroll"): two full-stage pictures that slowly zoom in about
// the stage's centre and cross-fade, shown with every second row black, with
// blocks of white credit text added over them and faded in and out, on an
// absolute timetable (each @WAIT ends at the roll's start plus the sum of all
// waits so far, however long the lines between took). The definition's
// lines are described in roll_definitions.h.
//
// The roll's own loop only follows the timetable, letting the window process
// its messages every millisecond; the frames are drawn by the 55 ms timer
// ticks while this screen owns the window (ModeStaffRoll), so the fades keep
// moving while the loop waits. A press asks the roll to stop: it ends at its
// next line or within its current wait. The stage keeps the last frame.

#include <array>
#include <cstdint>
#include <string_view>

#include "base/bitmap.h"
#include "core/screen.h"
#include "screens/roll_definitions.h"
#include "text/glyph_renderer.h"

#include "base/text_encoding.h"

namespace kv {

class Clock;
class FrameClock;
class PictureLoader;
class ScreenStack;
class ScriptLoader;
class Stage;

class ZoomRollScreen final : public Screen {
 public:
  struct Peers {
    EngineState& state;
    const PictureLoader& pictures;
    ScriptLoader& loader;
    Stage& stage;
    ScreenStack& screens;
    FrameClock& frameClock;
    Clock& clock;
    const TextEncoding& encoding;  // the game's code page
  };
  explicit ZoomRollScreen(const Peers& peers) : e_(peers) {}

  void RunZoomRoll(std::string_view name);
  // One frame, drawn into the frame bitmap and shown.
  void ZoomRollTick();
  // The roll ends at its next line or within its current wait.
  void RequestRollStop() {
    if (running_) stopRequest_ = true;
  }
  bool running() const { return running_; }

  // The zoom steps (magnification (steps + 500) / 500) a picture reaches
  // `elapsedMs` after it came: one per 80 ms, and 100 from 16 s on.
  static int ZoomSteps(int64_t elapsedMs);

  int32_t Mode() const override { return ModeStaffRoll; }
  bool MouseDown(MouseButton button, int x, int y) override {
    RequestRollStop();
    return true;
  }
  bool OnAction(Action action) override { return true; }
  bool OnActionUp(Action action) override { return true; }
  bool TimerTick() override {
    ZoomRollTick();
    return true;
  }

  // Read by tests.
  int textLevel() const { return textLevel_; }
  int current() const { return current_; }

 private:
  void Run(const ZoomRollDefinition& definition);
  void Gra(const std::string& name);
  void Block(const std::vector<std::string>& lines);

  Peers e_;
  GlyphRenderer font_;
  bool fontReady_ = false;
  bool running_ = false;
  std::array<Bitmap, 2> pictures_;
  int current_ = 0;
  std::array<int, 2> zoomBase_{};
  int64_t switchTime_ = 0, startTime_ = 0, waitTotal_ = 0;
  Bitmap textSheet_;
  int textLevel_ = 0;
  int textMode_ = 0;
  int64_t textTime_ = 0;
  bool stopRequest_ = false;
  bool tickBusy_ = false;
};

}  // namespace kv
