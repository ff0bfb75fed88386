// Input routing: every mouse, wheel and key event reaches the engine here and
// is handed, in a fixed order of priority, to whoever owns it at the moment —
// a screen on the stage, the backlog viewer, a choice, or the interpreter's
// waits — or carried out as one of the engine's own bindings.

#include "shell/engine.h"

#include "core/system_vars.h"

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

namespace {
// With CS_SWAP the player has Shift and Ctrl the other way round.
int SwapShiftCtrl(int keyCode, bool swap) {
  if (!swap) return keyCode;
  if (keyCode == key::Shift) return key::Ctrl;
  if (keyCode == key::Ctrl) return key::Shift;
  return keyCode;
}
}  // namespace

void Engine::FormKeyDown(int keyCode) {
  const bool skipChord = NoteSkipChord(keyCode, true);
  if (Screen* top = screenStack.Top(); top != nullptr && top->Priority()) {
    top->KeyDown(keyCode);
    return;
  }
  if (state.interruptible || state.busy) return;
  if (Screen* top = screenStack.Top(); top != nullptr && top->KeyDown(keyCode)) return;
  keyCode = SwapShiftCtrl(keyCode, settings.csSwap != 0);
  if (state.engineMode != ModeScript) return;
  if (skipChord) {
    StartSkipChord(keyCode);
    return;
  }

  if (keyCode == key::Tab) {
    RightClickAction();
  } else if (keyCode == key::Shift) {
    autoBeforeShift_ = vars.S(kAutoLevel);
    lastAutoBeforeShift_ = vars.S(kLastAutoLevel);
    state.skipMode = 0;
    vars.S(kSkipButton) = 0;
    if (vars.S(kLastAutoLevel) == 0) vars.S(kLastAutoLevel) = 5;
    vars.S(kAutoLevel) = vars.S(kAutoLevel) != 0 ? 0 : vars.S(kLastAutoLevel);
    quickButtons.Redraw();
  } else if (keyCode == key::Ctrl) {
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
  } else if (keyCode == key::Left) {
    if (state.choiceState == NoChoice && !animations.BgAnimRunning()) historyScreen.Open();
  } else if (keyCode >= key::F1 && keyCode <= key::F12) {
    quickButtons.QuickButtonKey(keyCode - key::F1 + 1);
  }
}

void Engine::FormKeyUp(int keyCode) {
  NoteSkipChord(keyCode, false);
  if (Screen* top = screenStack.Top(); top != nullptr && top->KeyUp(keyCode)) return;
  keyCode = SwapShiftCtrl(keyCode, settings.csSwap != 0);
  if (keyCode != key::Ctrl) return;
  // Letting go of Ctrl ends skipping however it was started. Skip ends before
  // the panel is drawn again, which would otherwise light the skip button
  // anew for a skip that is still on.
  state.skipMode = 0;
  if (state.engineMode == ModeScript) {
    vars.S(kSkipButton) = 0;
    if (!state.busy) quickButtons.Redraw();
  }
}

void Engine::FormKeyPress(char c) {
  // Presses stand in for clicks and the voice replays even while a
  // transition runs; everything else waits for it.
  if (Screen* top = screenStack.Top(); top != nullptr && top->Priority() && top->Char(c)) return;
  switch (c) {
    case '\r':
    case 'Z':
    case 'z':
      PBMouseDown(MouseButton::Left, mouse.lastMouseX, mouse.lastMouseY);
      return;
    case 'X':
    case 'x':
      PBMouseDown(MouseButton::Right, mouse.lastMouseX, mouse.lastMouseY);
      return;
    case 'V':
    case 'v':
      sound.ReplayLastVoice();
      return;
    default:
      break;
  }
  if (state.interruptible || state.busy) return;
  if (Screen* top = screenStack.Top(); top != nullptr && top->Char(c)) return;
  const bool menusFree = state.engineMode == ModeScript && !animations.BgAnimRunning();
  switch (c) {
    case '\b':
      if (menusFree) backlogScreen.Open();
      break;
    case '\x1b':
      mouse.popupOpen = false;
      break;
    case ' ':
      ToggleAuto();
      break;
    case 'C':
    case 'c':
      // As the toolbar's "Settings": skip and auto mode stop first.
      StopSkipAndAuto();
      OpenSettings();
      break;
    case 'L':
    case 'l':
      if (vars.S(kMenuLock) <= 1 && menusFree) OpenSaveScreen(false);
      break;
    case 'S':
    case 's':
      if (vars.S(kMenuLock) <= 0 && menusFree) OpenSaveScreen(true);
      break;
    case 'Q':
    case 'q':
      if (vars.S(kMenuLock) <= 0 && menusFree) saves.QuickSave();
      break;
    case 'W':
    case 'w':
      if (state.engineMode == ModeScript) windowHiddenScreen.Open();
      break;
    default:
      break;
  }
}

// --- Events from the window ----------------------------------------------------

namespace {
bool OnStage(int x, int y) { return x >= 0 && x < Bitmap::kStageWidth && y >= 0 && y < Bitmap::kStageHeight; }
}  // namespace

// Presses and moves outside the stage (over the toolbar strip, or the bars
// around a scaled stage) are not the stage's; a release always is, since the
// stage keeps the mouse from the press on.
void Engine::OnMouseDown(MouseButton button, int x, int y, KeyModifiers) {
  if (OnStage(x, y)) PBMouseDown(button, x, y);
}
void Engine::OnMouseUp(MouseButton button, int x, int y, KeyModifiers) { PBMouseUp(button, x, y); }
void Engine::OnMouseMove(int x, int y, KeyModifiers) {
  if (OnStage(x, y)) PBMouseMove(x, y);
}
void Engine::OnWheel(int delta, int, int, KeyModifiers) { FormMouseWheel(delta); }
void Engine::OnKeyDown(int keyCode, KeyModifiers mods) {
  // F11 and Alt+Enter switch between the window and full screen.
  if (keyCode == key::F11 || (keyCode == key::Return && mods.alt)) {
    ToggleFullScreen();
    return;
  }
  FormKeyDown(keyCode);
}
void Engine::OnKeyUp(int keyCode, KeyModifiers) { FormKeyUp(keyCode); }
// A two-byte character (from an input method) has no binding; only the name
// entry reads those.
void Engine::OnChar(const std::string& sjis) {
  if (sjis.size() == 1) FormKeyPress(sjis[0]);
}

}  // namespace kv
