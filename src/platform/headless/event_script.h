#pragma once
// Timed input for headless runs, one event per line ("#" starts a comment):
//   <ms> click X Y | rclick X Y | press X Y | release X Y | move X Y
//   <ms> rpress X Y | rrelease X Y
//   <ms> wheel DELTA | keydown KEY | keyup KEY | key KEY | char C
//   <ms> close | dialog ANSWER | signal TERM|INT|HUP
//   <ms> menu ITEM        a pop-up menu item by its text ("Return to title")
//   <ms> toolbar BUTTON   a press on a toolbar button by its text ("Save")
//   <ms> pad BUTTON | paddown BUTTON | padup BUTTON
//                         a game controller's button pressed and let go, or
//                         one half of that (input_names.h names the buttons:
//                         A, B, X, Y, Start, Up, Down, LeftShoulder, ...)
//   <ms> axis AXIS VALUE  a stick moved (LeftX, LeftY, RightX, RightY;
//                         -32768..32767, 0 at rest)
// Times count from the start of the run; X and Y are stage coordinates.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/input_names.h"

namespace kv {

struct ScriptedEvent {
  enum class Kind {
    Click, RightClick, Press, Release, RightPress, RightRelease, Move,
    Wheel, KeyDown, KeyUp, Key, Char, Close, Dialog, Signal, Menu, Toolbar,
    Pad, PadDown, PadUp, Axis
  };
  int64_t timeMs = 0;
  Kind kind = Kind::Click;
  int x = 0, y = 0;     // positions; Wheel keeps its delta in x (> 0: away from the player)
  int keyCode = 0;       // keys; Pad*: the PadButton; Axis: the PadAxis (its value in x)
  std::string text;     // Char: Shift-JIS bytes; Dialog: the answer; Signal: its name; Menu, Toolbar: the item
  int line = 0;
};

// The events in file order, times non-decreasing; or "line N: ..." naming the
// first bad line.
Result<std::vector<ScriptedEvent>> ParseEventScript(const std::string& text);

}  // namespace kv
