#pragma once
// Choices: "select" puts a list of text options on the stage, "clickmap "
// makes regions of the picture clickable; both read their options from the
// brace group that follows the command and continue the script in the block
// of the option taken. While a choice is open (`choiceState` non-zero) the
// interpreter does not step; the input handlers pass the pointer and the
// presses here, and the 55 ms timer runs Tick.
//
// The option group:
//   {text          an option; its branch is the lines that follow
//   {(cond)text    shown only while the condition holds (a clickmap region
//                  is disabled instead)
//   {$n            "select": the label is string slot n (not a digit: slot 0)
//   {@t            "clickmap ": taken by itself after t x 20 timer ticks
//   }              the end of the group
// A branch runs until the next "{" line, which (reached by normal flow)
// skips to the "}" and the script goes on after the group. At most 32
// options are read; a group without any opens a choice no click can decide.
//
// Layouts of "select":
//   window (S150 = 0, choiceState 1): plates "sys_sw" (highlighted
//     "sys_sw2") in rows 50 pixels high, the first at y0 = 234 - 25n,
//     centred on the stage; the pointer picks row (y - y0) / 50 + 1 while
//     195 < x < 604. Up and Down move the pointer from row to row.
//   full screen (S150 = 1, choiceState 2): plates "sys_sw_m1" (highlighted
//     "sys_sw_m1om") on the text rows from `textRow` on.
// Plates are pictures stacked over their masks. The highlighted rows are
// drawn once into a second frame and copied to the screen on hover.
//
// "clickmap NAME" reads its regions from section ":NAME" of the definition
// script "map" (the first line ":" whose text starts with NAME, any case):
// the region count N, then N lines
//   label,x1,y1,x2,y2               a rectangle (corners in either order)
//   #label,x1,y1,x2,y2,sx1,sy1,sx2,sy2[,dx,dy]
//                                   also a second rectangle of the parts
//                                   sheet, shown at (dx, dy) (default: where
//                                   it lies) while hovered
//   $rgb,cursor                     a colour region: the pixels of the parts
//                                   sheet whose colour masked with 0xF0F0F0
//                                   is 0xr0g0b0 (three hex digits)
// The n-th head of the group belongs to region n; text after it replaces
// the region's label. Hovering a "*" or "#" label copies its rectangle from
// the parts sheet to the screen; any other label shows in a box centred in
// its rectangle. A section that cannot be found opens no choice: the script
// goes on after the group.
//
// Cancel label: "*select LABEL" and "*clickmap NAME,LABEL" name the label a
// click goes to while a script has armed S056 = 57 (see Cancel).
//
// Recording (S151 to S153, saved with the game): while S151 = 1 each
// decision of a window-layout choice is appended to the record list (S152
// entries, at most 4096); while S151 = 2 such a choice takes entry S153 + 1
// at once, and after the last recorded entry the run records again (S151 =
// 1, S152 = S153). Only window-layout choices replay, so only they record:
// a list that held other choices would be replayed out of step. A replayed
// decision is not recorded a second time.
//
// Sounds: opening "select" plays "SSE02"; moving onto an option plays the
// sound named by string slot 7 when slot 6 is not empty; deciding plays the
// sound named by slot 8 when slot 7 is not empty, else "SSE01".
//
// Saving while a choice is open: nothing of the choice is kept. The slot
// resumes at `lineStart` (the command line, which `choiceState` != 0 tells
// the save code to use) or at S010; loading calls Drop and the command runs
// again and reopens the choice.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/bitmap.h"
#include "core/pointer_navigation.h"
#include "platform/display.h"
#include "platform/input.h"
#include "text/glyph_renderer.h"

namespace kv {

class Clock;
class Expressions;
class FrameClock;
class MessageWindow;
class PictureLoader;
class Screen;
class ScreenStack;
class ScriptLoader;
class SoundSystem;
class Stage;
struct EngineState;
struct GameConfig;
struct MouseState;
struct Settings;
struct Variables;

inline constexpr int kMaxChoiceOptions = 32;
inline constexpr int kChoiceRecordSize = 4096;
inline constexpr int kChoiceLabelSize = 64;

struct ChoiceOption {
  std::string label;   // Shift-JIS, at most 64 bytes
  int32_t branch = -1;  // offset of the line after the option's head; -1: none
  Rect rect;           // the hover rectangle, stage pixels (strictly inside counts)

  // Click maps.
  bool enabled = true;
  bool colourRegion = false;
  uint32_t keyColour = 0;  // 0x00R0G0B0 against a parts-sheet pixel read as 0xRRGGBB
  int32_t cursor = 0;      // the region's cursor number
  bool secondRect = false;
  Rect second;             // the second rectangle on the parts sheet
  int32_t destX = 0, destY = 0;  // where the second rectangle is shown
  int32_t labelX = 0, labelY = 0, labelWidth = 0;  // the label box: labelWidth x 24
};

class Choices {
 public:
  struct Peers {
    EngineState& state;
    Variables& vars;
    const GameConfig& config;
    const Settings& settings;
    const PictureLoader& pictures;
    ScriptLoader& loader;
    Expressions& expressions;
    Stage& stage;
    SoundSystem& sound;
    MessageWindow& messageWindow;
    GlyphRenderer& glyphs;
    FrameClock& frameClock;
    Clock& clock;
    const MouseState& mouse;
    // An open choice owns the window through its screen.
    ScreenStack& screens;
    Screen& screen;
  };

  explicit Choices(const Peers& peers);
  ~Choices();

  // The plates: "sys_sw", "sys_sw2", "sys_sw_m1", "sys_sw_m1om".
  void LoadSystemPictures();

  // "select": opens the choice written on the lines that follow (OpenSelect).
  void Select(std::string_view cancelLabel = {});
  // "clickmap ": "NAME[,LABEL]" (OpenClickMap).
  void ClickMap(std::string_view operand);
  // "rec": a recorded run starts. While replaying (S151 = 2) the replay
  // starts again from its first entry; otherwise recording starts afresh.
  void StartRecording();

  // The timer's tick while a choice is open: counts a click map's timeout
  // down and takes its timeout option when it runs out (TimeoutTick).
  void Tick();
  // The pointer highlights the option under it (stage coordinates).
  void Hover(int x, int y);
  // A press on the stage: a left press decides the hovered option. Right
  // presses reach the click map and the scenario tree but decide nothing.
  void Press(MouseButton button);
  // Where Up (-1) and Down (+1) in a window-layout choice put the pointer:
  // on the previous or next row. False when no such choice is open.
  bool RowPointerTarget(int direction, int& x, int& y) const;
  // The middles of the options of a full-screen choice, where the pad's
  // d-pad and stick put the pointer; empty for every other kind.
  std::vector<NavPoint> OptionTargets() const;
  // Decides the hovered option; nothing when none is hovered.
  void Decide();
  // Where a click goes while S056 = 57 arms the choice's cancel; empty when
  // no choice is open or it has none.
  std::string_view CancelLabel() const;
  // The armed click: the open choice closes as a decision would close it
  // (no sound, nothing recorded) and the script goes to its cancel label. A
  // label the script lacks leaves the choice open.
  void Cancel();
  // Forgets an open choice without drawing (a loaded game, the return to
  // the title): `choiceState` = 0.
  void Drop();

  // The open choice, for the tests and the state dump.
  int optionCount() const { return count_; }
  // 1-based; nothing outside 1..optionCount().
  const ChoiceOption* option(int n) const { return n >= 1 && n <= count_ ? &options_[n - 1] : nullptr; }
  // 0 none, -1 right after opening.
  int hovered() const { return hovered_; }
  int32_t timeoutTicks() const { return timeoutTicks_; }
  int timeoutOption() const { return timeoutOption_; }
  // The cursor the pointer shows: 0 the default, otherwise a colour
  // region's cursor number + 29.
  int cursor() const { return cursor_; }
  // The top of the first row of a window-layout choice.
  int rowTop() const { return y0_; }
  // The record list: entry k (1-based) is recordList()[k - 1].
  const std::array<uint8_t, kChoiceRecordSize>& recordList() const { return record_; }
  // The frame with every option highlighted.
  const Bitmap& highlightFrame() const { return highlight_; }

 private:
  // Reads the option group after the command line into the table; returns
  // the number of heads read. `forClickMap`: heads keep their place (a false
  // condition disables), "$n" is plain text and "@t" sets the timeout.
  int ReadGroup(bool forClickMap);
  // The option under (x, y), 0 for none.
  int OptionAt(int x, int y) const;
  void DrawPlates();
  void RepaintRows();
  void RemoveHighlight(int n);
  void DrawHighlight(int n);
  void DrawLabelBox(const ChoiceOption& o);
  bool ReadMapSection(std::string_view name);
  // Takes the next recorded option while replaying; 0 when there is none.
  int NextRecorded();
  void Record(int n);
  // Takes the choice off the screen as a decision of `kind` does.
  void CloseDisplay(int kind, int n);
  void JumpToBranch(int n);
  void Reset();
  // Sets choiceState; the choice's screen is up while it is non-zero.
  void SetState(int32_t kind);
  Rect RowRect(int n, int x, int width) const;

  Peers e_;
  std::array<ChoiceOption, kMaxChoiceOptions> options_;
  int count_ = 0;
  int hovered_ = 0;
  int y0_ = 0;
  int32_t timeoutTicks_ = 0;
  int timeoutOption_ = 0;
  int cursor_ = 0;
  bool replaying_ = false;
  std::string cancelLabel_;
  std::array<uint8_t, kChoiceRecordSize> record_{};

  Bitmap plate_, plateLit_, platePage_, platePageLit_;  // sys_sw, sys_sw2, sys_sw_m1, sys_sw_m1om
  Bitmap highlight_;
  GlyphRenderer labelFont_;  // the click map's label boxes, height 16
};

}  // namespace kv
