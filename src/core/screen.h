#pragma once
// A screen owns the window for a while: the backlog, the page history, an
// open choice, the hidden message window, and the system screens. The one on
// top of the engine's ScreenStack receives the input the engine does not
// keep for itself (the armed one-shot click actions, cutting a transition
// short); what it declines goes on to the engine's script-mode bindings.
//
// Every handler returns true when it took the event. Positions are stage
// coordinates. The defaults take every pointer and key event and leave the
// characters, key releases and the timer to the engine, so a screen only
// writes what it does differently.

#include <cstdint>
#include <vector>

#include "core/engine_state.h"
#include "core/pointer_navigation.h"
#include "platform/input.h"

namespace kv {

class Screen {
 public:
  virtual ~Screen() = default;

  // The engineMode while this screen is on top (saved games store it).
  virtual int32_t Mode() const { return ModeScript; }
  // The interpreter is held while the screen is up: the idle tick runs the
  // screen's IdleTick instead of the script.
  virtual bool HoldsScript() const { return true; }
  // Background animations go on under the screen (they draw by mode).
  virtual bool ShowsAnimations() const { return false; }
  // The screen takes the pointer and the keys before anything else, even
  // while the engine is busy or a transition runs (the prompt bar, the panic
  // screen): the engine does not look at the events it takes.
  virtual bool Priority() const { return false; }

  virtual bool MouseDown(MouseButton button, int x, int y) { return true; }
  virtual bool MouseMove(int x, int y) { return true; }
  virtual bool MouseUp(MouseButton button, int x, int y) { return true; }
  // delta > 0 is a turn away from the player.
  virtual bool Wheel(int delta) { return true; }
  virtual bool KeyDown(int keyCode) { return true; }
  virtual bool KeyUp(int keyCode) { return false; }
  // One single-byte character (Return, Backspace and Escape included).
  virtual bool Char(char c) { return false; }

  // The player asks to leave (Escape, or what the controls bind to it): a
  // screen with a close or leave action takes it and returns true.
  virtual bool Leave() { return false; }
  // A pad's d-pad or stick pushed in a direction (dx, dy each -1, 0 or 1):
  // a screen that moves the pointer itself returns true; false leaves it to
  // the engine, which jumps between NavTargets() or, with none, moves the
  // pointer freely (click maps).
  virtual bool Navigate(int dx, int dy) { return false; }
  // The middles of the controls a push may jump the pointer to, for a
  // screen that leaves the jump to the engine (Navigate returned false);
  // empty: the pointer moves freely.
  virtual std::vector<NavPoint> NavTargets() const { return {}; }

  virtual void IdleTick() {}
  // The 55 ms timer after the sound and effect ticks; true when the screen
  // owns the rest of the tick (the script's waits do not count down).
  virtual bool TimerTick() { return true; }
};

}  // namespace kv
