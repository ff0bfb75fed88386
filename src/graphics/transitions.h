#pragma once
// The 25 ways a scene change reaches the screen, from the previous frame to
// the new one: an instant cut, blinds and wipes, growing squares, a disc,
// random tiles, dissolves, slides, a mosaic, zooming and sliding fades, a
// rotating star. Each runs its own loop on the frame clock, lets the window
// process its events between frames, and stops early on a click (or a close
// request), showing the new frame at once.

namespace kv {

class Clock;
class FrameClock;
class Random;
class Stage;
struct EngineState;
struct Settings;
struct Variables;

class Transitions {
 public:
  Transitions(EngineState& state, Variables& vars, const Settings& settings, Stage& stage, FrameClock& frameClock,
              Clock& clock, Random& random)
      : state_(state), vars_(vars), settings_(settings), stage_(stage), frameClock_(frameClock), clock_(clock),
        random_(random) {}

  // Shows the change from previousFrameBitmap to frameBitmap with `kind`.
  void RunTransition(int kind);
  // The fade of frameBitmap over previousFrameBitmap paced by wall-clock
  // time: argument 1 (the message window) 24 levels per 40 ms, 4 (the slow
  // fade) 2 levels per 50 ms, any other 12 levels per 40 ms.
  void TimedCrossFade(int argument);

 private:
  // Each returns true when it was cut short.
  bool Run(int kind);
  bool Blinds(bool vertical);
  bool SoftWipe();
  bool Disc();
  bool RandomTiles();
  bool CrossFade();
  bool InterlacedWipe(bool vertical);
  bool GrowingSquares(int cell, int halfSizeOffset, int minDelta, int maxDelta, int steps);
  bool SoftEdgedWipe();
  bool TornRows();
  bool BandDissolve();
  bool DiagonalBands();
  bool SteppedDissolve();
  bool ClosingDoors();
  bool Push();
  bool Mosaic();
  bool ZoomFade();
  bool SlideFade(bool toLeft);
  bool StarIris();

  bool Interrupted() const;
  EngineState& state_;
  Variables& vars_;
  const Settings& settings_;
  Stage& stage_;
  FrameClock& frameClock_;
  Clock& clock_;
  Random& random_;
};

}  // namespace kv
