/*
 * Passes an open choice's pointer and timer input to the choice logic, with the layout in
 * choiceState deciding which handlers see it. Left presses go through a cooldown counter in the
 * shared engine state, and keyboard moves warp the real pointer through PointerTo, so the same
 * hover path lights the option.
 */
#include "screens/choice_screen.h"

#include "core/engine_state.h"
#include "logic/choices.h"
#include "platform/display.h"
#include "text/quick_buttons.h"

namespace kv {

namespace {
constexpr int kClickCooldown = 5;
}  // namespace

bool ChoiceScreen::MouseDown(MouseButton button, int x, int y) {
  // A "sleep" or a trace hold takes the press first (the script's bindings
  // release it).
  if (state_.stepHold != 0) return false;
  if (button == MouseButton::Left) {
    // Presses close behind the previous one do not reach the choice.
    if (state_.clickCooldown == 0) {
      choices_.Press(button);
      quickButtons_.Redraw();
    }
    // Every left press restarts the cooldown, even one it held back, so a quick burst of presses
    // reaches the choice only once.
    state_.clickCooldown = kClickCooldown;
    return true;
  }
  if (button == MouseButton::Right &&
      (state_.choiceState == ChoiceClickMap || state_.choiceState == ChoiceTree)) {
    choices_.Press(button);
    return true;
  }
  return false;
}

bool ChoiceScreen::MouseMove(int x, int y) {
  switch (state_.choiceState) {
    case ChoiceWindow:
    case ChoicePage:
      quickButtons_.QuickButtonHover(x, y);
      choices_.Hover(x, y);
      break;
    case ChoiceClickMap:
    case ChoiceTree:
      choices_.Hover(x, y);
      break;
    default:
      break;
  }
  return true;
}

bool ChoiceScreen::OnAction(Action action) {
  return !RowOf(action).typed && state_.choiceState == ChoiceWindow;
}

std::vector<NavPoint> ChoiceScreen::NavTargets() const {
  if (state_.choiceState == ChoiceWindow) return {};
  return choices_.OptionTargets();
}

bool ChoiceScreen::Navigate(int dx, int dy) {
  if (state_.choiceState == ChoiceWindow) {
    int x = 0, y = 0;
    // Only the sign of dy counts: dy = -3 asks for the row above. dx is ignored, and true is
    // returned even when there is no row to move to.
    if (dy != 0 && choices_.RowPointerTarget(dy < 0 ? -1 : 1, x, y)) PointerTo(x, y);
    return true;
  }
  const std::vector<NavPoint> targets = choices_.OptionTargets();
  // With no options, false reports the direction as not taken.
  if (targets.empty()) return false;
  if (const auto to = NavTargetFrom(targets, mouse_.lastMouseX, mouse_.lastMouseY, dx, dy)) PointerTo(to->x, to->y);
  return true;
}

void ChoiceScreen::PointerTo(int x, int y) {
  display_.WarpPointer(x, y);
  // The handlers remember it and the option under it lights up.
  mouse_.lastMouseX = x;
  mouse_.lastMouseY = y;
  MouseMove(x, y);
}

bool ChoiceScreen::TimerTick() {
  if (!state_.busy) choices_.Tick();
  return true;
}

}  // namespace kv
