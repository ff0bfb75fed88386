#pragma once
// An open choice ("select" in both layouts, "clickmap "): the pointer lights
// the option under it, a left press decides it, Up and Down move the pointer
// from row to row of a window-layout choice, and the timer counts a click
// map's timeout down. Right presses reach a click map and the scenario tree;
// on a text choice they, like the other keys, go on to the script's bindings
// (the right-click action, skip, auto mode).

#include "core/screen.h"

namespace kv {

class Choices;
class Display;
class QuickButtons;
struct EngineState;
struct MouseState;

class ChoiceScreen final : public Screen {
 public:
  ChoiceScreen(EngineState& state, MouseState& mouse, Choices& choices, QuickButtons& quickButtons,
               Display& display)
      : state_(state), mouse_(mouse), choices_(choices), quickButtons_(quickButtons), display_(display) {}

  // The script's waits are held by choiceState itself: the idle tick goes
  // on advancing the random sequence and ending skipped pages.
  bool HoldsScript() const override { return false; }
  bool ShowsAnimations() const override { return true; }

  bool MouseDown(MouseButton button, int x, int y) override;
  bool MouseMove(int x, int y) override;
  bool MouseUp(MouseButton button, int x, int y) override { return false; }
  // A choice window holds back the script's keys; other choices leave them
  // to the script.
  bool OnAction(Action action) override;
  // Up and down move between the options of a choice window, every
  // direction between those of a full-screen choice; click maps and trees
  // let the pointer move freely.
  bool Navigate(int dx, int dy) override;
  // Every kind of choice: a click map's arrows move the pointer.
  bool KeyboardNavigates() const override { return true; }
  // The options of a full-screen choice, in order, for Tab (a choice
  // window's rows move by Navigate).
  std::vector<NavPoint> NavTargets() const override;
  bool TimerTick() override;

 private:
  EngineState& state_;
  MouseState& mouse_;
  Choices& choices_;
  QuickButtons& quickButtons_;
  Display& display_;

  // The pointer arrives at (x, y) as a move would bring it.
  void PointerTo(int x, int y);
};

}  // namespace kv
