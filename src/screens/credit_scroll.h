#pragma once
// The credit scroll ("special 5"): the lines of the definition "endroll"
// (see roll_definitions.h) scroll upwards, two rows a step, in a 256-pixel
// strip at the right edge of the stage, fading in at the strip's foot and
// out at its head; for the first 65 steps the left 544 columns show the
// background picture. It runs inside its command in script mode, paced by
// the step period: presses do not stop it, a close request does (and the
// command then asks "End game?").
//
// The lines are drawn at x = 0 of a 320-pixel sheet of which the strip
// shows columns 64 to 319, so credit lines begin with blanks to be seen.
// The sheet is tall enough for the last line's whole cell, so every line
// scrolls in and out completely.

#include <cstdint>

#include "text/glyph_renderer.h"

#include "base/text_encoding.h"

namespace kv {

class Clock;
class FrameClock;
class ScriptLoader;
class Stage;
struct EngineState;

class CreditScroll {
 public:
  struct Peers {
    EngineState& state;
    ScriptLoader& loader;
    Stage& stage;
    FrameClock& frameClock;
    Clock& clock;
    const TextEncoding& encoding;  // the game's code page
  };
  explicit CreditScroll(const Peers& peers) : e_(peers) {}

  void RunCreditScroll();
  // The steps the last run made (tests).
  int steps() const { return steps_; }

 private:
  Peers e_;
  GlyphRenderer font_;
  bool fontReady_ = false;
  int steps_ = 0;
};

}  // namespace kv
