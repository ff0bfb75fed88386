// Input routing: every mouse, wheel and key event reaches the engine here and
// is handed, in a fixed order of priority, to whoever owns it at the moment —
// a screen on the stage, the backlog viewer, a choice, or the interpreter's
// waits — or carried out as one of the engine's own bindings.

#include "shell/engine.h"

#include <algorithm>
#include <cstdlib>

#include "core/pointer_navigation.h"
#include "core/system_vars.h"
#include "core/input_names.h"

namespace kv {

namespace {

using namespace sysvar;
constexpr int kClickCooldown = 5;

}  // namespace

// --- Helpers -----------------------------------------------------------------

void Engine::StopVoiceUnlessThrough() {
  if (settings.cvThrough == 0) sound.StopVoice();
}

// A press that ends the click wait: page ends clear the page, a line wait takes
// its mark away and the text goes on.
void Engine::EndClickWait() {
  if (IsPageEnd(state.clickWait)) {
    messageWindow.NewPage();
  } else if (state.clickWait == WaitLineEnd) {
    messageWindow.EraseClickMark();
  }
  state.clickWait = NoClickWait;
}

// Space: auto mode on at the player's level, or off keeping the level.
void Engine::ToggleAuto() {
  if (vars.S(kAutoLevel) == 0) {
    const int32_t level = vars.S(kLastAutoLevel);
    vars.S(kAutoLevel) = (level >= 1 && level <= 10) ? level : 5;
    vars.S(kAutoButton) = 2;
  } else {
    vars.S(kLastAutoLevel) = vars.S(kAutoLevel);
    vars.S(kAutoLevel) = 0;
    vars.S(kAutoButton) = 0;
  }
  vars.S(kSkipButton) = 0;
  quickButtons.Redraw();
}

// --- Mouse -------------------------------------------------------------------

bool Engine::ArmedClickAction(MouseButton button) {
  switch (vars.S(kClickAction)) {
    case kActionReturnToTitle:
      // Carried out as a confirmed "Return to title?" without the bar.
      if (button == MouseButton::Right) return true;
      state.stepHold = 0;
      sound.StopVoice();
      if (state.interruptible) state.interruptRequest = 1;
      vars.S(kClickAction) = 0;
      screens.ReturnToTitle();
      return true;
    case kActionChoiceCancel:
      // The open choice closes and the script goes to its cancel label.
      choices.Cancel();
      vars.S(kClickAction) = 0;
      return true;
    case kActionIgnorePresses:
      return true;
    default:
      return false;
  }
}

// Who takes a press: the action a script armed for it, a running transition
// (which ends early), the screen on top, and last the script's bindings.
void Engine::PBMouseDown(MouseButton button, int x, int y) {
  // Positions arrive in stage coordinates already; no offset to the screen
  // cursor needs keeping.
  if (ArmedClickAction(button)) return;
  if (Screen* top = screenStack.Top(); top != nullptr && top->Priority()) {
    top->MouseDown(button, x, y);
    return;
  }
  if (state.interruptible) {
    StopVoiceUnlessThrough();
    state.interruptRequest = 1;
    return;
  }
  if (button == MouseButton::Left) mouse.popupOpen = false;
  if (state.busy) return;
  // Presses close together do not stop the voice, and a page that keeps its
  // voice never does.
  if (button == MouseButton::Left && state.clickWait != WaitPageKeepVoice && state.clickCooldown < 3)
    StopVoiceUnlessThrough();
  if (Screen* top = screenStack.Top(); top != nullptr && top->MouseDown(button, x, y)) return;
  // The quick button under the pointer is the one pressed: a screen that
  // closed under a pointer that has not moved since (a pad's press) leaves
  // the panel's hover as it was when the screen opened.
  if (state.engineMode == ModeScript && state.skipMode == 0) quickButtons.QuickButtonHover(x, y);
  ScriptPress(button);
}

void Engine::ScriptPress(MouseButton button) {
  const bool left = button == MouseButton::Left;
  const bool right = button == MouseButton::Right;
  const bool noChoice = state.choiceState == NoChoice;

  // Auto mode: a right press ends it, a left press hurries it on.
  if (vars.S(kAutoLevel) != 0 && state.windowOpen && state.skipMode == 0 && noChoice) {
    if (right) {
      vars.S(kAutoLevel) = 0;
      vars.S(kAutoButton) = 0;
      quickButtons.Redraw();
    } else if (left && !quickButtons.ActivateQuickButton()) {
      if (state.autoCountdown > 0) {
        state.autoCountdown = 1;
      } else {
        state.showRest = true;
      }
    }
    return;
  }

  // While a page is being typed the rest of it is shown at once.
  if (TypewriterOn() && state.clickWait == NoClickWait && noChoice) state.showRest = true;

  // A "sleep" or a trace hold goes on with the press.
  if (state.stepHold != 0) {
    state.stepHold = 0;
    vars.S(kCutShort) = 1;
    return;
  }
  if (state.skipMode != 0 && noChoice) {
    state.skipMode = 0;
    vars.S(kSkipButton) = 0;
    vars.S(kAutoButton) = 0;
    quickButtons.Redraw();
    return;
  }
  if (left && noChoice && quickButtons.ActivateQuickButton()) return;
  if (left && noChoice) EndClickWait();
  if (right) {
    if (state.engineMode == ModeScript) RightClickAction();
    return;
  }
  state.clickCooldown = kClickCooldown;
}

void Engine::RightClickAction() {
  if (mouse.popupOpen) {
    // The menu closes as it would on Escape.
    mouse.popupOpen = false;
    return;
  }
  switch (settings.rcMode) {
    case 0:
      OpenGameMenu();
      break;
    case 1:
      windowHiddenScreen.Open();
      break;
    case 2:
      StartSkip();
      break;
    case 3:
      StartAuto();
      break;
    case 4:
      screens.OpenPanic();
      break;
    default:
      break;
  }
}

void Engine::PBMouseMove(int x, int y) {
  mouse.lastMouseX = x;
  mouse.lastMouseY = y;
  if (Screen* top = screenStack.Top(); top != nullptr && top->Priority()) {
    top->MouseMove(x, y);
    return;
  }
  if (state.busy || state.interruptible) return;
  RevealToolbar(x, y);
  if (Screen* top = screenStack.Top(); top != nullptr && top->MouseMove(x, y)) return;
  if (state.engineMode == ModeScript && state.skipMode == 0) quickButtons.QuickButtonHover(x, y);
}

void Engine::PBMouseUp(MouseButton button, int x, int y) {
  if (Screen* top = screenStack.Top(); top != nullptr && top->MouseUp(button, x, y)) return;
  if (state.engineMode != ModeScript) return;
  // The quick-save, quick-load and backlog buttons show pressed until the
  // button is let go.
  quickButtons.Release();
}

bool Engine::FormMouseWheel(int delta) {
  if (mouse.wheelBusy) return false;
  Screen* top = screenStack.Top();
  if (top == nullptr && (state.busy || animations.BgAnimRunning())) return false;
  mouse.wheelBusy = true;
  if (top != nullptr) {
    top->Wheel(delta);
  } else if (state.engineMode == ModeScript && delta > 0) {
    if (settings.wheelMode != 0) {
      vars.S(kLogButton) = 2;
      backlogScreen.Open();
      vars.S(kLogButton) = 1;
    } else {
      historyScreen.Open();
    }
  }
  mouse.wheelBusy = false;
  return true;
}

// --- Keyboard ----------------------------------------------------------------
//
// Every key is looked up in the player's bindings (core/bindings.h). The
// screens see an action's key as its first default key (and its character),
// so a key the player moved to an action works on every screen as the old one
// did, and the old key, now unbound, does nothing. Keys no action uses reach
// the screens unchanged (the arrows in a choice, a screen's own keys).

namespace {
// With CS_SWAP the player has Shift and Ctrl the other way round.
int SwapShiftCtrl(int keyCode, bool swap) {
  if (!swap) return keyCode;
  if (keyCode == key::Shift) return key::Ctrl;
  if (keyCode == key::Ctrl) return key::Shift;
  return keyCode;
}

// The key the screens and the engine's own handling understand for an action.
int ScreenKey(int keyCode, std::optional<Action> action) {
  return action ? RowOf(*action).keys[0] : keyCode;
}

// The character a key types (letters in lower case), or 0.
char CharacterOf(int keyCode) {
  if (keyCode >= 'A' && keyCode <= 'Z') return static_cast<char>(keyCode + 32);
  if (keyCode >= '0' && keyCode <= '9') return static_cast<char>(keyCode);
  switch (keyCode) {
    case key::Space: return ' ';
    case key::Return: return '\r';
    case key::Backspace: return '\b';
    case key::Escape: return '\x1b';
    case key::Tab: return '\t';
    default: return 0;
  }
}
}  // namespace

void Engine::FormKeyDown(int keyCode) {
  const std::optional<Action> action = bindings.ForKey(SwapShiftCtrl(keyCode, settings.csSwap != 0));
  KeyDownAs(ScreenKey(keyCode, action), action);
  // An action that acts on its character, bound to a key that types none,
  // acts here.
  if (action && RowOf(*action).typed && !KeyTypesCharacter(keyCode)) KeyPressAs(CharacterOf(RowOf(*action).keys[0]), action);
}

void Engine::FormKeyUp(int keyCode) {
  const std::optional<Action> action = bindings.ForKey(SwapShiftCtrl(keyCode, settings.csSwap != 0));
  KeyUpAs(ScreenKey(keyCode, action), action);
}

void Engine::FormKeyPress(char c) {
  const std::optional<Action> action = bindings.ForKey(KeyOfCharacter(c));
  if (action && !RowOf(*action).typed) {
    // The key-down carried it out already.
    KeyPressAs(0, std::nullopt);
    return;
  }
  KeyPressAs(action ? CharacterOf(RowOf(*action).keys[0]) : c, action);
}

void Engine::KeyDownAs(int keyCode, std::optional<Action> action) {
  const bool skipChord = NoteSkipChord(action, true);
  if (Screen* top = screenStack.Top(); top != nullptr && top->Priority()) {
    if (keyCode != 0) top->KeyDown(keyCode);
    return;
  }
  if (state.interruptible || state.busy) return;
  if (Screen* top = screenStack.Top(); top != nullptr && (keyCode == 0 || top->KeyDown(keyCode))) return;
  if (state.engineMode != ModeScript || !action || RowOf(*action).typed) return;
  if (skipChord) {
    StartSkipChord(*action);
    return;
  }

  switch (*action) {
    case Action::AutoSwitch:
      autoBeforeShift_ = vars.S(kAutoLevel);
      lastAutoBeforeShift_ = vars.S(kLastAutoLevel);
      state.skipMode = 0;
      vars.S(kSkipButton) = 0;
      if (vars.S(kLastAutoLevel) == 0) vars.S(kLastAutoLevel) = 5;
      vars.S(kAutoLevel) = vars.S(kAutoLevel) != 0 ? 0 : vars.S(kLastAutoLevel);
      quickButtons.Redraw();
      break;
    case Action::Skip:
      // Skip lasts while the key is held; pressing it while skip runs ends it.
      if (state.skipMode != 0) {
        state.skipMode = 0;
        vars.S(kSkipButton) = 0;
      } else {
        vars.S(kAutoLevel) = 0;
        sound.StopVoice();
        vars.S(kSkipButton) = 2;
        state.skipMode = 1;
      }
      quickButtons.Redraw();
      break;
    case Action::History:
      if (state.choiceState == NoChoice && !animations.BgAnimRunning()) historyScreen.Open();
      break;
    case Action::GameMenu:
      if (!animations.BgAnimRunning()) OpenGameMenu();
      break;
    case Action::QuickButton1: case Action::QuickButton2: case Action::QuickButton3: case Action::QuickButton4:
    case Action::QuickButton5: case Action::QuickButton6: case Action::QuickButton7: case Action::QuickButton8:
    case Action::QuickButton9: case Action::QuickButton10: case Action::QuickButton12:
      quickButtons.QuickButtonKey(RowOf(*action).keys[0] - key::F1 + 1);
      break;
    default:
      break;
  }
}

void Engine::KeyUpAs(int keyCode, std::optional<Action> action) {
  NoteSkipChord(action, false);
  if (Screen* top = screenStack.Top(); top != nullptr && keyCode != 0 && top->KeyUp(keyCode)) return;
  if (action != Action::Skip) return;
  // Letting go of the skip key ends skipping however it was started. Skip
  // ends before the panel is drawn again, which would otherwise light the
  // skip button anew for a skip that is still on.
  state.skipMode = 0;
  if (state.engineMode == ModeScript) {
    vars.S(kSkipButton) = 0;
    if (!state.busy) quickButtons.Redraw();
  }
}

void Engine::KeyPressAs(char c, std::optional<Action> action) {
  // Presses stand in for clicks and the voice replays even while a
  // transition runs; everything else waits for it.
  if (Screen* top = screenStack.Top(); top != nullptr && top->Priority() && c != 0 && top->Char(c)) return;
  switch (action.value_or(Action::kCount)) {
    case Action::Next:
      PBMouseDown(MouseButton::Left, mouse.lastMouseX, mouse.lastMouseY);
      return;
    case Action::RightClick:
      PBMouseDown(MouseButton::Right, mouse.lastMouseX, mouse.lastMouseY);
      return;
    case Action::ReplayVoice:
      sound.ReplayLastVoice();
      return;
    default:
      break;
  }
  if (state.interruptible || state.busy) return;
  Screen* top = screenStack.Top();
  if (top != nullptr && action == Action::Leave && top->Leave()) return;
  if (top != nullptr && (c == 0 || top->Char(c))) return;
  if (!action) return;
  const bool menusFree = state.engineMode == ModeScript && !animations.BgAnimRunning();
  switch (*action) {
    case Action::Backlog:
      if (menusFree) backlogScreen.Open();
      break;
    case Action::Leave:
      mouse.popupOpen = false;
      break;
    case Action::Auto:
      ToggleAuto();
      break;
    case Action::Settings:
      // As the toolbar's "Settings": skip and auto mode stop first.
      StopSkipAndAuto();
      OpenSettings();
      break;
    case Action::LoadScreen:
      if (vars.S(kMenuLock) <= 1 && menusFree) OpenSaveScreen(false);
      break;
    case Action::SaveScreen:
      if (vars.S(kMenuLock) <= 0 && menusFree) OpenSaveScreen(true);
      break;
    case Action::QuickSave:
      if (vars.S(kMenuLock) <= 0 && menusFree) saves.QuickSave();
      break;
    case Action::HideWindow:
      if (state.engineMode == ModeScript) windowHiddenScreen.Open();
      break;
    case Action::SelfVoicing:
      // Self-voicing: the text read aloud.
      narrator.Toggle();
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

void Engine::OnPadButton(PadButton button, bool down) {
  const std::optional<Action> action = bindings.ForPad(button);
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
  const int screenKey = row.keys[0];
  if (!down) {
    KeyUpAs(screenKey, action);
    // The button bound to the left click lets go as the mouse button would:
    // a held volume bar or a dragged scene is released.
    if (*action == Action::Next) PBMouseUp(MouseButton::Left, mouse.lastMouseX, mouse.lastMouseY);
    return;
  }
  // Full screen is the window's, whatever owns the stage.
  if (*action == Action::FullScreen) {
    ToggleFullScreen();
    return;
  }
  KeyDownAs(screenKey, action);
  if (row.typed) KeyPressAs(CharacterOf(screenKey), action);
}

void Engine::OnPadAxis(PadAxis axis, int value) {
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

void Engine::PadStickTick() {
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

void Engine::NavigatePointer(int dx, int dy, int step) {
  if (!NavigateToControl(dx, dy)) MovePointerBy(dx * step, dy * step);
}

bool Engine::NavigateToControl(int dx, int dy) {
  if (state.busy || state.interruptible) return true;
  if (Screen* top = screenStack.Top(); top != nullptr) {
    if (top->Navigate(dx, dy)) return true;
    const std::vector<NavPoint> targets = top->NavTargets();
    if (targets.empty()) return false;
    if (const auto to = NavTargetFrom(targets, mouse.lastMouseX, mouse.lastMouseY, dx, dy)) PointerTo(to->x, to->y);
    return true;
  }
  if (state.engineMode != ModeScript || !state.windowOpen) return false;
  // Reading: the quick buttons on the message window's panel.
  std::vector<NavPoint> targets;
  for (const QuickButtonPlace& p : kQuickButtonTable)
    if (p.x >= 0) targets.push_back({kPanelX + p.x + p.width / 2, kPanelY + p.y + p.height / 2});
  if (!quickButtons.PanelUsable()) return false;
  const auto to = NavTargetFrom(targets, mouse.lastMouseX, mouse.lastMouseY, dx, dy);
  if (to) PointerTo(to->x, to->y);
  return true;
}

void Engine::MovePointerBy(int dx, int dy) {
  if (dx == 0 && dy == 0) return;
  PointerTo(std::clamp(mouse.lastMouseX + dx, 0, Bitmap::kStageWidth - 1),
            std::clamp(mouse.lastMouseY + dy, 0, Bitmap::kStageHeight - 1));
}

// The pointer jumps: the window puts it there, and the handlers hear of it as
// of any move (the control under it lights up).
void Engine::PointerTo(int x, int y) {
  platform.display.WarpPointer(x, y);
  PBMouseMove(x, y);
}

// --- Events from the window ----------------------------------------------------

namespace {
bool OnStage(int x, int y) { return x >= 0 && x < Bitmap::kStageWidth && y >= 0 && y < Bitmap::kStageHeight; }
}  // namespace

bool Engine::DevPanelTakes(const PanelInput& input) {
  return devOverlay.shown() && platform.dialogs.OfferToPanel(input);
}

// Presses and moves outside the stage (over the toolbar strip, or the bars
// around a scaled stage) are not the stage's; a release always is, since the
// stage keeps the mouse from the press on. The developer overlay's panel,
// when it is up, sees every event first.
void Engine::OnMouseDown(MouseButton button, int x, int y, KeyModifiers mods) {
  if (DevPanelTakes({PanelInput::Kind::MouseDown, button, x, y, 0, mods, {}})) return;
  if (OnStage(x, y)) PBMouseDown(button, x, y);
}
void Engine::OnMouseUp(MouseButton button, int x, int y, KeyModifiers mods) {
  if (DevPanelTakes({PanelInput::Kind::MouseUp, button, x, y, 0, mods, {}})) return;
  PBMouseUp(button, x, y);
}
void Engine::OnMouseMove(int x, int y, KeyModifiers mods) {
  if (DevPanelTakes({PanelInput::Kind::MouseMove, MouseButton::Left, x, y, 0, mods, {}})) return;
  if (OnStage(x, y)) PBMouseMove(x, y);
}
void Engine::OnWheel(int delta, int x, int y, KeyModifiers mods) {
  if (DevPanelTakes({PanelInput::Kind::Wheel, MouseButton::Left, x, y, delta, mods, {}})) return;
  FormMouseWheel(delta);
}
void Engine::OnKeyDown(int keyCode, KeyModifiers mods) {
  // The developer overlay's own key, whatever else is on screen.
  if (keyCode == key::Backquote) {
    devOverlay.Toggle();
    return;
  }
  if (DevPanelTakes({PanelInput::Kind::KeyDown, MouseButton::Left, 0, 0, keyCode, mods, {}})) return;
  // The full-screen key and Alt+Enter switch between the window and full
  // screen.
  if (bindings.ForKey(keyCode) == Action::FullScreen || (keyCode == key::Return && mods.alt)) {
    ToggleFullScreen();
    return;
  }
  FormKeyDown(keyCode);
}
void Engine::OnKeyUp(int keyCode, KeyModifiers mods) {
  if (DevPanelTakes({PanelInput::Kind::KeyUp, MouseButton::Left, 0, 0, keyCode, mods, {}})) return;
  FormKeyUp(keyCode);
}
// A two-byte character (from an input method) has no binding; only the name
// entry reads those.
void Engine::OnChar(const std::string& sjis) {
  if (DevPanelTakes({PanelInput::Kind::Char, MouseButton::Left, 0, 0, 0, {}, sjis})) return;
  if (sjis.size() == 1) FormKeyPress(sjis[0]);
}

}  // namespace kv
