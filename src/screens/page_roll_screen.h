#pragma once
// The page roll ("roll "): pages of credit lines faded in and out inside a
// window over full-stage pictures, on a timetable of waits, with music
// changes (the definition's lines are described in roll_definitions.h).
//
// The roll runs inside its command, paced by the frame clock and letting the
// window process its messages while it waits; meanwhile this screen owns the
// window (ModeStaffRoll): it takes the keys and the presses, and a press does
// not stop the roll (the command asks for no stop by press). A close request
// pauses the roll while "End game?" is up and stops it when the close goes
// ahead. WAIT n ends n tenths of a second after the last RESET, HOOK or WAIT
// (or the roll's start), however long the fades in between took.

#include <cstdint>
#include <string_view>
#include <vector>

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
class SoundSystem;
class Stage;

class PageRollScreen final : public Screen {
 public:
  struct Peers {
    EngineState& state;
    const PictureLoader& pictures;
    ScriptLoader& loader;
    Stage& stage;
    SoundSystem& sound;
    ScreenStack& screens;
    FrameClock& frameClock;
    Clock& clock;
    const TextEncoding& encoding;  // the game's code page
  };
  explicit PageRollScreen(const Peers& peers) : e_(peers) {}

  // Runs the roll `name` to its end (or its stop); nothing when the script
  // is missing.
  void RunPageRoll(std::string_view name, bool stopByPress);
  // 0: stop if the roll stops by press; 1: stop; 2: pause; 3: resume.
  void PageRollControl(int code);
  bool running() const { return running_; }

  int32_t Mode() const override { return ModeStaffRoll; }
  bool MouseDown(MouseButton button, int x, int y) override {
    PageRollControl(0);
    return true;
  }
  bool OnAction(Action action) override { return true; }
  bool OnActionUp(Action action) override { return true; }

 private:
  void Run(const PageRollDefinition& definition);
  void Gra(const PageRollStep& step);
  void Win(const PageRollStep& step);
  void Put(const PageRollStep& step);
  void Era(int value);
  void Wait(int32_t tenths);
  // Copies the window's piece of the scene into the text sheet and writes
  // the lines on it.
  void BuildTextSheet(const std::vector<std::string>& lines);
  // Fades the window from `from` (the frame) to `to` (a w x h sheet, or the
  // scene's piece of the window when null); true when a stop cut it short.
  bool FadeWindow(const Bitmap* to);
  bool Stopped() const;
  int TextWidth(std::string_view text);

  Peers e_;
  GlyphRenderer font_;
  bool fontReady_ = false;
  bool running_ = false;
  int x0_ = 200, y0_ = 200, x1_ = 600, y1_ = 600;
  Bitmap textSheet_, blendSheet_;
  int fontHeight_ = 32;
  int hAlign_ = 1;
  bool vCentre_ = true;
  int64_t base_ = 0;
  bool stopRequest_ = false, pauseRequest_ = false, stopByPress_ = false;
};

}  // namespace kv
