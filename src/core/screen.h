#pragma once
// A screen owns the window for a while: the backlog, the page history, an
// open choice, the hidden message window, and the system screens. The one on
// top of the engine's ScreenStack receives the input the engine does not
// keep for itself (the armed one-shot click actions, cutting a transition
// short); what it declines goes on to the engine's script-mode bindings.
//
// Every handler returns true when it took the event. Positions are stage
// coordinates. Keys and pad buttons arrive as the actions the player's
// bindings make of them (core/bindings.h), never as the keys themselves, so
// a key the player moved to another action works on every screen. The
// defaults take every pointer event and leave key releases and the timer to
// the engine, so a screen only writes what it does differently.

#include <cstdint>
#include <vector>

#include "core/bindings.h"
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
  // An action of the player's controls, once, at the moment it acts: as its
  // key goes down, or, for the actions that act on what their key types
  // (ActionRow::typed), then. An action the screen does not take goes on to
  // the engine's own handling. By default a screen holds back the actions of
  // the key going down (skip, the auto switch, the page history, the menu,
  // the quick buttons: the script's) and leaves the typed ones (auto mode,
  // the settings, self-voicing) to the engine.
  virtual bool OnAction(Action action) { return !RowOf(action).typed; }
  // The key or button of an action let go: true when the screen took it
  // (letting go of the skip key then does not end skipping).
  virtual bool OnActionUp(Action action) { return false; }

  // The player asks to leave (Escape, or what the controls bind to it): a
  // screen with a close or leave action takes it and returns true.
  virtual bool Leave() { return false; }
  // A pad's d-pad or stick or an arrow key pushed in a direction (dx, dy
  // each -1, 0 or 1):
  // a screen that moves the pointer itself returns true; false leaves it to
  // the engine, which jumps between NavTargets() or, with none, moves the
  // pointer freely (click maps).
  virtual bool Navigate(int dx, int dy) { return false; }
  // The middles of the controls a push may jump the pointer to, for a
  // screen that leaves the jump to the engine (Navigate returned false);
  // empty: the pointer moves freely.
  virtual std::vector<NavPoint> NavTargets() const { return {}; }
  // The arrows, Tab and Shift+Tab move between the screen's targets and
  // Space presses at the pointer, as the pad's d-pad and A do, whatever the
  // bindings give those keys; a screen without targets keeps the keys'
  // actions (the page history's arrows).
  virtual bool KeyboardNavigates() const { return !NavTargets().empty(); }

  virtual void IdleTick() {}
  // The 55 ms timer after the sound and effect ticks; true when the screen
  // owns the rest of the tick (the script's waits do not count down).
  virtual bool TimerTick() { return true; }
};

}  // namespace kv
