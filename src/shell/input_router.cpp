// Input routing: every mouse, wheel and key event reaches the engine here and
// is handed, in a fixed order of priority, to whoever owns it at the moment —
// a screen on the stage, the backlog viewer, a choice, or the interpreter's
// waits — or carried out as one of the engine's own bindings.

#include "shell/input_router.h"

#include <algorithm>
#include <cstdlib>

#include "core/input_names.h"
#include "core/pointer_navigation.h"
#include "core/screen_stack.h"
#include "core/system_vars.h"
#include "core/variables.h"
#include "data/settings.h"
#include "graphics/animations.h"
#include "logic/choices.h"
#include "platform/display.h"
#include "save/save_slots.h"
#include "screens/backlog_screen.h"
#include "screens/history_screen.h"
#include "screens/screens.h"
#include "screens/window_hidden_screen.h"
#include "shell/narrator.h"
#include "sound/sound_system.h"
#include "text/message_window.h"
#include "text/quick_buttons.h"

namespace kv {

namespace {

using namespace sysvar;
constexpr int kClickCooldown = 5;

}  // namespace

// --- Helpers -----------------------------------------------------------------

bool InputRouter::TypewriterOn() const { return p_.settings.delay == 0; }

void InputRouter::StopVoiceUnlessThrough() {
  if (p_.settings.cvThrough == 0) p_.sound.StopVoice();
}

// A press that ends the click wait: page ends clear the page, a line wait takes
// its mark away and the text goes on.
void InputRouter::EndClickWait() {
  if (IsPageEnd(p_.state.clickWait)) {
    p_.messageWindow.NewPage();
  } else if (p_.state.clickWait == WaitLineEnd) {
    p_.messageWindow.EraseClickMark();
  }
  p_.state.clickWait = NoClickWait;
}

// Space: auto mode on at the player's level, or off keeping the level.
void InputRouter::ToggleAuto() {
  if (p_.vars.S(kAutoLevel) == 0) {
    const int32_t level = p_.vars.S(kLastAutoLevel);
    p_.vars.S(kAutoLevel) = (level >= 1 && level <= 10) ? level : 5;
    p_.vars.S(kAutoButton) = 2;
  } else {
    p_.vars.S(kLastAutoLevel) = p_.vars.S(kAutoLevel);
    p_.vars.S(kAutoLevel) = 0;
    p_.vars.S(kAutoButton) = 0;
  }
  p_.vars.S(kSkipButton) = 0;
  p_.quickButtons.Redraw();
}

// --- Mouse -------------------------------------------------------------------

bool InputRouter::ArmedClickAction(MouseButton button) {
  switch (p_.vars.S(kClickAction)) {
    case kActionReturnToTitle:
      // Carried out as a confirmed "Return to title?" without the bar.
      if (button == MouseButton::Right) return true;
      p_.state.stepHold = 0;
      p_.sound.StopVoice();
      if (p_.state.interruptible) p_.state.interruptRequest = 1;
      p_.vars.S(kClickAction) = 0;
      p_.screens.ReturnToTitle();
      return true;
    case kActionChoiceCancel:
      // The open choice closes and the script goes to its cancel label.
      p_.choices.Cancel();
      p_.vars.S(kClickAction) = 0;
      return true;
    case kActionIgnorePresses:
      return true;
    default:
      return false;
  }
}

// Who takes a press: the action a script armed for it, a running transition
// (which ends early), the screen on top, and last the script's p_.bindings.
void InputRouter::PBMouseDown(MouseButton button, int x, int y) {
  // Positions arrive in stage coordinates already; no offset to the screen
  // cursor needs keeping.
  if (ArmedClickAction(button)) return;
  if (Screen* top = p_.screenStack.Top(); top != nullptr && top->Priority()) {
    top->MouseDown(button, x, y);
    return;
  }
  if (p_.state.interruptible) {
    StopVoiceUnlessThrough();
    p_.state.interruptRequest = 1;
    return;
  }
  if (button == MouseButton::Left) p_.mouse.popupOpen = false;
  if (p_.state.busy) return;
  // Presses close together do not stop the voice, and a page that keeps its
  // voice never does.
  if (button == MouseButton::Left && p_.state.clickWait != WaitPageKeepVoice && p_.state.clickCooldown < 3)
    StopVoiceUnlessThrough();
  if (Screen* top = p_.screenStack.Top(); top != nullptr && top->MouseDown(button, x, y)) return;
  // The quick button under the pointer is the one pressed: a screen that
  // closed under a pointer that has not moved since (a pad's press) leaves
  // the panel's hover as it was when the screen opened.
  if (p_.state.engineMode == ModeScript && p_.state.skipMode == 0) p_.quickButtons.QuickButtonHover(x, y);
  ScriptPress(button);
}

void InputRouter::ScriptPress(MouseButton button) {
  const bool left = button == MouseButton::Left;
  const bool right = button == MouseButton::Right;
  const bool noChoice = p_.state.choiceState == NoChoice;

  // Auto mode: a right press ends it, a left press hurries it on.
  if (p_.vars.S(kAutoLevel) != 0 && p_.state.windowOpen && p_.state.skipMode == 0 && noChoice) {
    if (right) {
      p_.vars.S(kAutoLevel) = 0;
      p_.vars.S(kAutoButton) = 0;
      p_.quickButtons.Redraw();
    } else if (left && !p_.quickButtons.ActivateQuickButton()) {
      if (p_.state.autoCountdown > 0) {
        p_.state.autoCountdown = 1;
      } else {
        p_.state.showRest = true;
      }
    }
    return;
  }

  // While a page is being typed the rest of it is shown at once.
  if (TypewriterOn() && p_.state.clickWait == NoClickWait && noChoice) p_.state.showRest = true;

  // A "sleep" or a trace hold goes on with the press.
  if (p_.state.stepHold != 0) {
    p_.state.stepHold = 0;
    p_.vars.S(kCutShort) = 1;
    return;
  }
  if (p_.state.skipMode != 0 && noChoice) {
    p_.state.skipMode = 0;
    p_.vars.S(kSkipButton) = 0;
    p_.vars.S(kAutoButton) = 0;
    p_.quickButtons.Redraw();
    return;
  }
  if (left && noChoice && p_.quickButtons.ActivateQuickButton()) return;
  if (left && noChoice) EndClickWait();
  if (right) {
    if (p_.state.engineMode == ModeScript) RightClickAction();
    return;
  }
  p_.state.clickCooldown = kClickCooldown;
}

void InputRouter::RightClickAction() {
  if (p_.mouse.popupOpen) {
    // The menu closes as it would on Escape.
    p_.mouse.popupOpen = false;
    return;
  }
  switch (p_.settings.rcMode) {
    case 0:
      commands_.openGameMenu();
      break;
    case 1:
      p_.windowHiddenScreen.Open();
      break;
    case 2:
      StartSkip();
      break;
    case 3:
      StartAuto();
      break;
    case 4:
      p_.screens.OpenPanic();
      break;
    default:
      break;
  }
}

void InputRouter::PBMouseMove(int x, int y) {
  p_.mouse.lastMouseX = x;
  p_.mouse.lastMouseY = y;
  if (Screen* top = p_.screenStack.Top(); top != nullptr && top->Priority()) {
    top->MouseMove(x, y);
    return;
  }
  if (p_.state.busy || p_.state.interruptible) return;
  commands_.revealToolbar(x, y);
  if (Screen* top = p_.screenStack.Top(); top != nullptr && top->MouseMove(x, y)) return;
  if (p_.state.engineMode == ModeScript && p_.state.skipMode == 0) p_.quickButtons.QuickButtonHover(x, y);
}

void InputRouter::PBMouseUp(MouseButton button, int x, int y) {
  if (Screen* top = p_.screenStack.Top(); top != nullptr && top->MouseUp(button, x, y)) return;
  if (p_.state.engineMode != ModeScript) return;
  // The quick-save, quick-load and backlog buttons show pressed until the
  // button is let go.
  p_.quickButtons.Release();
}

bool InputRouter::FormMouseWheel(int delta) {
  if (p_.mouse.wheelBusy) return false;
  Screen* top = p_.screenStack.Top();
  if (top == nullptr && (p_.state.busy || p_.animations.BgAnimRunning())) return false;
  p_.mouse.wheelBusy = true;
  if (top != nullptr) {
    top->Wheel(delta);
  } else if (p_.state.engineMode == ModeScript && delta > 0) {
    if (p_.settings.wheelMode != 0) {
      p_.vars.S(kLogButton) = 2;
      p_.backlogScreen.Open();
      p_.vars.S(kLogButton) = 1;
    } else {
      p_.historyScreen.Open();
    }
  }
  p_.mouse.wheelBusy = false;
  return true;
}

// --- Keyboard ----------------------------------------------------------------
//
// Every key is looked up in the player's bindings (core/bindings.h), and the
// screens receive the action, once, at the stage it acts on (the key going
// down, or the character it types): a key the player moved to an action
// works on every screen as the old one did, and the old key, now unbound,
// does nothing. On a screen with targets to move between the arrows, Tab
// and Shift+Tab and Space keep their usual meaning whatever they are bound
// to (KeyboardNavigation).

namespace {
// With CS_SWAP the player has Shift and Ctrl the other way round.
int SwapShiftCtrl(int keyCode, bool swap) {
  if (!swap) return keyCode;
  if (keyCode == key::Shift) return key::Ctrl;
  if (keyCode == key::Ctrl) return key::Shift;
  return keyCode;
}

bool ActsOnKeyDown(std::optional<Action> action) { return action && !RowOf(*action).typed; }
}  // namespace

void InputRouter::FormKeyDown(int keyCode) {
  if (keyCode == key::Shift) shiftHeld_ = true;
  const std::optional<Action> action = p_.bindings.ForKey(SwapShiftCtrl(keyCode, p_.settings.csSwap != 0));
  KeyDownAs(keyCode, action);
  // Return presses at the pointer on a screen of targets: its key-up lets go.
  if (Screen* top = p_.screenStack.Top(); action == Action::Next && top != nullptr && top->KeyboardNavigates())
    pressingKey_ = keyCode;
  // An action that acts on its character, bound to a key that types none,
  // acts here.
  if (action && RowOf(*action).typed && !KeyTypesCharacter(keyCode)) KeyPressAs(*action);
}

void InputRouter::FormKeyUp(int keyCode) {
  if (keyCode == key::Shift) shiftHeld_ = false;
  const std::optional<Action> action = p_.bindings.ForKey(SwapShiftCtrl(keyCode, p_.settings.csSwap != 0));
  KeyUpAs(action);
  // A key that pressed at the pointer lets go as the mouse button would: a
  // held volume bar or a dragged scene is released.
  if (keyCode == pressingKey_) {
    pressingKey_ = 0;
    PBMouseUp(MouseButton::Left, p_.mouse.lastMouseX, p_.mouse.lastMouseY);
  }
  if (keyCode == navigationKey_) navigationKey_ = 0;
}

// A character acts only through the action its key is bound to; an action
// of the key going down was carried out then, as was a key that moved on a
// screen.
void InputRouter::FormKeyPress(char c) {
  if (navigationKey_ != 0 && KeyOfCharacter(c) == navigationKey_) return;
  const std::optional<Action> action = p_.bindings.ForKey(KeyOfCharacter(c));
  if (action && RowOf(*action).typed) KeyPressAs(*action);
}

// The keys every player expects on a screen of targets, the same on every
// screen and whatever the bindings say: the arrows move between the targets
// (or move the pointer where there are none, as on a click map), Tab and
// Shift+Tab go to the next and the previous target in turn, Space presses
// at the pointer as Return does. Escape is the Leave action's.
bool InputRouter::KeyboardNavigation(Screen& top, int keyCode) {
  if (!top.KeyboardNavigates()) return false;
  switch (keyCode) {
    case key::Up: NavigatePointer(0, -1, kKeyStep); break;
    case key::Down: NavigatePointer(0, 1, kKeyStep); break;
    case key::Left: NavigatePointer(-1, 0, kKeyStep); break;
    case key::Right: NavigatePointer(1, 0, kKeyStep); break;
    case key::Tab: NextTarget(top, shiftHeld_ ? -1 : 1); break;
    case key::Space:
      PBMouseDown(MouseButton::Left, p_.mouse.lastMouseX, p_.mouse.lastMouseY);
      pressingKey_ = keyCode;
      break;
    default: return false;
  }
  // The character the key types is not the binding's either.
  navigationKey_ = keyCode;
  return true;
}

void InputRouter::NextTarget(Screen& top, int direction) {
  const std::vector<NavPoint> targets = top.NavTargets();
  if (targets.empty()) {
    // A screen that moves by itself (a choice window's rows) goes down or up.
    if (!top.Navigate(0, direction)) MovePointerBy(0, direction * kKeyStep);
    return;
  }
  const int n = static_cast<int>(targets.size());
  int at = -1;
  for (int i = 0; i < n; ++i)
    if (std::abs(targets[i].x - p_.mouse.lastMouseX) <= 2 && std::abs(targets[i].y - p_.mouse.lastMouseY) <= 2) at = i;
  const int next = at < 0 ? (direction > 0 ? 0 : n - 1) : (at + direction + n) % n;
  PointerTo(targets[next].x, targets[next].y);
}

void InputRouter::KeyDownAs(int keyCode, std::optional<Action> action) {
  const bool skipChord = NoteSkipChord(action, true);
  const bool acts = ActsOnKeyDown(action);
  if (Screen* top = p_.screenStack.Top(); top != nullptr && top->Priority()) {
    if (acts) top->OnAction(*action);
    return;
  }
  if (p_.state.interruptible || p_.state.busy) return;
  if (Screen* top = p_.screenStack.Top(); top != nullptr) {
    if (keyCode != 0 && KeyboardNavigation(*top, keyCode)) return;
    if (!acts || top->OnAction(*action)) return;
    // Shift is Shift+Tab's there, not the auto switch.
    if (action == Action::AutoSwitch && top->KeyboardNavigates()) return;
  }
  if (p_.state.engineMode != ModeScript || !acts) return;
  if (skipChord) {
    StartSkipChord(*action);
    return;
  }

  switch (*action) {
    case Action::AutoSwitch:
      autoBeforeShift_ = p_.vars.S(kAutoLevel);
      lastAutoBeforeShift_ = p_.vars.S(kLastAutoLevel);
      p_.state.skipMode = 0;
      p_.vars.S(kSkipButton) = 0;
      if (p_.vars.S(kLastAutoLevel) == 0) p_.vars.S(kLastAutoLevel) = 5;
      p_.vars.S(kAutoLevel) = p_.vars.S(kAutoLevel) != 0 ? 0 : p_.vars.S(kLastAutoLevel);
      p_.quickButtons.Redraw();
      break;
    case Action::Skip:
      // Skip lasts while the key is held; pressing it while skip runs ends it.
      if (p_.state.skipMode != 0) {
        p_.state.skipMode = 0;
        p_.vars.S(kSkipButton) = 0;
      } else {
        p_.vars.S(kAutoLevel) = 0;
        p_.sound.StopVoice();
        p_.vars.S(kSkipButton) = 2;
        p_.state.skipMode = 1;
      }
      p_.quickButtons.Redraw();
      break;
    case Action::History:
      if (p_.state.choiceState == NoChoice && !p_.animations.BgAnimRunning()) p_.historyScreen.Open();
      break;
    case Action::GameMenu:
      if (!p_.animations.BgAnimRunning()) commands_.openGameMenu();
      break;
    case Action::QuickButton1: case Action::QuickButton2: case Action::QuickButton3: case Action::QuickButton4:
    case Action::QuickButton5: case Action::QuickButton6: case Action::QuickButton7: case Action::QuickButton8:
    case Action::QuickButton9: case Action::QuickButton10: case Action::QuickButton12:
      p_.quickButtons.QuickButtonKey(RowOf(*action).keys[0] - key::F1 + 1);
      break;
    default:
      break;
  }
}

void InputRouter::KeyUpAs(std::optional<Action> action) {
  NoteSkipChord(action, false);
  if (Screen* top = p_.screenStack.Top(); top != nullptr && action && top->OnActionUp(*action)) return;
  if (action != Action::Skip) return;
  // Letting go of the skip key ends skipping however it was started. Skip
  // ends before the panel is drawn again, which would otherwise light the
  // skip button anew for a skip that is still on.
  p_.state.skipMode = 0;
  if (p_.state.engineMode == ModeScript) {
    p_.vars.S(kSkipButton) = 0;
    if (!p_.state.busy) p_.quickButtons.Redraw();
  }
}

void InputRouter::KeyPressAs(Action action) {
  // Presses stand in for clicks and the voice replays even while a
  // transition runs; everything else waits for it.
  if (Screen* top = p_.screenStack.Top(); top != nullptr && top->Priority() && top->OnAction(action)) return;
  switch (action) {
    case Action::Next:
      PBMouseDown(MouseButton::Left, p_.mouse.lastMouseX, p_.mouse.lastMouseY);
      return;
    case Action::RightClick:
      PBMouseDown(MouseButton::Right, p_.mouse.lastMouseX, p_.mouse.lastMouseY);
      return;
    case Action::ReplayVoice:
      p_.sound.ReplayLastVoice();
      return;
    default:
      break;
  }
  if (p_.state.interruptible || p_.state.busy) return;
  Screen* top = p_.screenStack.Top();
  if (top != nullptr && action == Action::Leave && top->Leave()) return;
  if (top != nullptr && top->OnAction(action)) return;
  const bool menusFree = p_.state.engineMode == ModeScript && !p_.animations.BgAnimRunning();
  switch (action) {
    case Action::Backlog:
      if (menusFree) p_.backlogScreen.Open();
      break;
    case Action::Leave:
      p_.mouse.popupOpen = false;
      break;
    case Action::Auto:
      ToggleAuto();
      break;
    case Action::Settings:
      // As the toolbar's "Settings": skip and auto mode stop first.
      StopSkipAndAuto();
      commands_.openSettings();
      break;
    case Action::LoadScreen:
      if (p_.vars.S(kMenuLock) <= 1 && menusFree) commands_.openSaveScreen(false);
      break;
    case Action::SaveScreen:
      if (p_.vars.S(kMenuLock) <= 0 && menusFree) commands_.openSaveScreen(true);
      break;
    case Action::QuickSave:
      if (p_.vars.S(kMenuLock) <= 0 && menusFree) p_.saves.QuickSave();
      break;
    case Action::HideWindow:
      if (p_.state.engineMode == ModeScript) p_.windowHiddenScreen.Open();
      break;
    case Action::SelfVoicing:
      // Self-voicing: the text read aloud.
      p_.narrator.Toggle();
      break;
    default:
      break;
  }
}

// --- Game controller -----------------------------------------------------------
//
// A pad button stands for its action exactly as the action's key would: the
// key-down, the character, the key-up. The d-pad (while no action claims its
// buttons) and the left stick move the pointer between the controls of what
// is on the stage, or freely where there are none.

namespace {
constexpr int kStickDeadZone = 12000;
constexpr int kDpadStep = 24;       // pixels per d-pad press with no controls to jump to
constexpr int kStickSpeed = 28;     // pixels per timer tick at full tilt
}  // namespace

void InputRouter::OnPadButton(PadButton button, bool down) {
  const std::optional<Action> action = p_.bindings.ForPad(button);
  if (!action) {
    if (!down) return;
    switch (button) {
      case PadButton::DpadUp: NavigatePointer(0, -1, kDpadStep); break;
      case PadButton::DpadDown: NavigatePointer(0, 1, kDpadStep); break;
      case PadButton::DpadLeft: NavigatePointer(-1, 0, kDpadStep); break;
      case PadButton::DpadRight: NavigatePointer(1, 0, kDpadStep); break;
      default: break;
    }
    return;
  }
  const ActionRow& row = RowOf(*action);
  if (!down) {
    KeyUpAs(action);
    // The button bound to the left click lets go as the mouse button would:
    // a held volume bar or a dragged scene is released.
    if (*action == Action::Next) PBMouseUp(MouseButton::Left, p_.mouse.lastMouseX, p_.mouse.lastMouseY);
    return;
  }
  // Full screen is the window's, whatever owns the stage.
  if (*action == Action::FullScreen) {
    commands_.toggleFullScreen();
    return;
  }
  KeyDownAs(0, action);
  if (row.typed) KeyPressAs(*action);
}

void InputRouter::OnPadAxis(PadAxis axis, int value) {
  if (axis == PadAxis::LeftX) stickX_ = value;
  if (axis == PadAxis::LeftY) stickY_ = value;
  if (std::abs(stickX_) < kStickDeadZone && std::abs(stickY_) < kStickDeadZone) {
    stickLatched_ = false;
    return;
  }
  // A push jumps to the next control at once; the timer moves the pointer
  // on where there are none.
  if (!stickLatched_) PadStickTick();
}

void InputRouter::PadStickTick() {
  const bool pushedX = std::abs(stickX_) >= kStickDeadZone, pushedY = std::abs(stickY_) >= kStickDeadZone;
  if ((!pushedX && !pushedY) || stickLatched_) return;
  const int dx = pushedX ? (stickX_ > 0 ? 1 : -1) : 0, dy = pushedY ? (stickY_ > 0 ? 1 : -1) : 0;
  const bool dominantX = std::abs(stickX_) >= std::abs(stickY_);
  if (NavigateToControl(dominantX ? dx : 0, dominantX ? 0 : dy)) {
    stickLatched_ = true;
    return;
  }
  MovePointerBy(pushedX ? stickX_ * kStickSpeed / 32768 : 0, pushedY ? stickY_ * kStickSpeed / 32768 : 0);
}

void InputRouter::NavigatePointer(int dx, int dy, int step) {
  if (!NavigateToControl(dx, dy)) MovePointerBy(dx * step, dy * step);
}

bool InputRouter::NavigateToControl(int dx, int dy) {
  if (p_.state.busy || p_.state.interruptible) return true;
  if (Screen* top = p_.screenStack.Top(); top != nullptr) {
    if (top->Navigate(dx, dy)) return true;
    const std::vector<NavPoint> targets = top->NavTargets();
    if (targets.empty()) return false;
    if (const auto to = NavTargetFrom(targets, p_.mouse.lastMouseX, p_.mouse.lastMouseY, dx, dy)) PointerTo(to->x, to->y);
    return true;
  }
  if (p_.state.engineMode != ModeScript || !p_.state.windowOpen) return false;
  // Reading: the quick buttons on the message window's panel.
  std::vector<NavPoint> targets;
  for (const QuickButtonPlace& p : kQuickButtonTable)
    if (p.x >= 0) targets.push_back({kPanelX + p.x + p.width / 2, kPanelY + p.y + p.height / 2});
  if (!p_.quickButtons.PanelUsable()) return false;
  const auto to = NavTargetFrom(targets, p_.mouse.lastMouseX, p_.mouse.lastMouseY, dx, dy);
  if (to) PointerTo(to->x, to->y);
  return true;
}

void InputRouter::MovePointerBy(int dx, int dy) {
  if (dx == 0 && dy == 0) return;
  PointerTo(std::clamp(p_.mouse.lastMouseX + dx, 0, Bitmap::kStageWidth - 1),
            std::clamp(p_.mouse.lastMouseY + dy, 0, Bitmap::kStageHeight - 1));
}

// The pointer jumps: the window puts it there, and the handlers hear of it as
// of any move (the control under it lights up).
void InputRouter::PointerTo(int x, int y) {
  p_.display.WarpPointer(x, y);
  PBMouseMove(x, y);
}

// --- Skip and auto ---------------------------------------------------------------

void InputRouter::StopSkipAndAuto() {
  p_.state.skipMode = 0;
  p_.vars.S(kSkipButton) = p_.vars.S(kAutoButton) = 0;
  p_.vars.S(kAutoLevel) = 0;
  p_.quickButtons.Redraw();
}

void InputRouter::StartSkip() {
  p_.sound.StopVoice();
  p_.vars.S(kSkipButton) = 2;
  p_.quickButtons.Redraw();
  p_.state.skipMode = 1;
}

void InputRouter::StartAuto() {
  if (p_.vars.S(kLastAutoLevel) == 0) p_.vars.S(kLastAutoLevel) = 5;
  p_.vars.S(kAutoLevel) = p_.vars.S(kLastAutoLevel);
  p_.quickButtons.Redraw();
}

bool InputRouter::NoteSkipChord(std::optional<Action> action, bool down) {
  if (action == Action::Skip) {
    skipKeyHeld_ = down;
  } else if (action == Action::AutoSwitch) {
    autoKeyHeld_ = down;
  } else {
    return false;
  }
  if (!down) fastSkipChord_ = false;
  return down && skipKeyHeld_ && autoKeyHeld_;
}

// The skip and auto keys (Ctrl and Shift, swapped by CS_SWAP) held together
// skip fast. The auto key alone toggles auto mode (`second` is the key that
// completed the chord): when the auto key went down first, the levels it
// changed are put back, and skip then ends auto mode as the skip key does.
void InputRouter::StartSkipChord(Action second) {
  if (second == Action::Skip && !fastSkipChord_) {
    p_.vars.S(kLastAutoLevel) = lastAutoBeforeShift_;
    p_.vars.S(kAutoLevel) = autoBeforeShift_;
  }
  fastSkipChord_ = true;
  p_.vars.S(kAutoLevel) = 0;
  p_.vars.S(kAutoButton) = 0;
  if (p_.state.skipMode == 0) StartSkip();
}

// --- Events from the window ----------------------------------------------------

namespace {
bool OnStage(int x, int y) { return x >= 0 && x < Bitmap::kStageWidth && y >= 0 && y < Bitmap::kStageHeight; }
}  // namespace

void InputRouter::OnMouseDown(MouseButton button, int x, int y) {
  if (OnStage(x, y)) PBMouseDown(button, x, y);
}
void InputRouter::OnMouseUp(MouseButton button, int x, int y) { PBMouseUp(button, x, y); }
void InputRouter::OnMouseMove(int x, int y) {
  if (OnStage(x, y)) PBMouseMove(x, y);
}
void InputRouter::OnWheel(int delta) { FormMouseWheel(delta); }
void InputRouter::OnKeyDown(int keyCode, KeyModifiers mods) {
  // The developer overlay's own key, whatever else is on screen.
  if (keyCode == key::Backquote) {
    commands_.toggleDevOverlay();
    return;
  }
  // The full-screen key and Alt+Enter switch between the window and full
  // screen.
  if (p_.bindings.ForKey(keyCode) == Action::FullScreen || (keyCode == key::Return && mods.alt)) {
    commands_.toggleFullScreen();
    return;
  }
  FormKeyDown(keyCode);
}
void InputRouter::OnKeyUp(int keyCode) { FormKeyUp(keyCode); }
// A two-byte character (from an input method) has no binding; only the name
// entry reads those.
void InputRouter::OnChar(const std::string& sjis) {
  if (sjis.size() == 1) FormKeyPress(sjis[0]);
}

}  // namespace kv
