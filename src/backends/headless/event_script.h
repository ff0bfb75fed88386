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
//   <ms> mpress X Y | mrelease X Y   the middle button
//   <ms> focus in|out     the window became active or inactive
// Times count from the start of the run; X and Y are stage coordinates.
// A character may be written U+XXXX (hex), which is how a blank, "#" and the
// control characters are written.
//
// Lines that start with "#!" are directives for the whole run, wherever they
// stand (a reader that does not know them takes them for comments). A session
// recording (--record) starts with them:
//   #! seed N                 the random generator's seed
//   #! chars separate         keys type no characters: every typed character
//                             is a "char" event of its own
//   #! setting "KEY" "SECTION" "NAME" "VALUE"
//                             a player setting as the session first read it
//                             (UTF-8, \ and \" escaped in the quotes)
//   #! end MS                 the session ended at this time

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "core/input_names.h"

namespace kv {

struct ScriptedEvent {
  enum class Kind {
    Click, RightClick, Press, Release, RightPress, RightRelease, Move,
    Wheel, KeyDown, KeyUp, Key, Char, Close, Dialog, Signal, Menu, Toolbar,
    Pad, PadDown, PadUp, Axis, MiddlePress, MiddleRelease, Focus
  };
  int64_t timeMs = 0;
  Kind kind = Kind::Click;
  int x = 0, y = 0;     // positions; Wheel keeps its delta in x (> 0: away from the player)
  int keyCode = 0;       // keys; Pad*: the PadButton; Axis: the PadAxis (its value in x); Focus: 1 in, 0 out
  std::string text;     // Char: Shift-JIS bytes; Dialog: the answer; Signal: its name; Menu, Toolbar: the item
  int line = 0;
};

// A setting as a recorded session read it: key path, section, name, value
// (Shift-JIS, as the settings store hands values to the engine).
struct RecordedSetting {
  std::string key, section, name, value;
};

// An event script with its directives.
struct EventScript {
  std::vector<ScriptedEvent> events;
  std::optional<uint32_t> seed;
  bool keysTypeCharacters = true;  // false after "#! chars separate"
  std::vector<RecordedSetting> settings;
  std::optional<int64_t> endMs;
};

// The events in file order, times non-decreasing, and the directives; or
// "line N: ..." naming the first bad line.
Result<EventScript> ParseEventScriptFile(const std::string& text);
// The events alone.
Result<std::vector<ScriptedEvent>> ParseEventScript(const std::string& text);

// One event as a line ParseEventScript reads back as the same event (without
// the line end). Dialog answers are written as they were given.
std::string FormatScriptedEvent(const ScriptedEvent& event);
// A "#! setting" directive for `setting`.
std::string FormatSettingDirective(const RecordedSetting& setting);

}  // namespace kv
