// Input routing: every mouse, wheel and key event reaches the engine here and
// is handed, in a fixed order of priority, to whoever owns it at the moment —
// a screen on the stage, the backlog viewer, a choice, or the interpreter's
// waits — or carried out as one of the engine's own bindings.

#include "shell/engine.h"

namespace kv {

namespace {

// System variables of the input rules.
constexpr int kClickAction = 56;  // S056: the action armed for the next press
constexpr int kActionReturnToTitle = 56, kActionChoiceCancel = 57, kActionIgnorePresses = 66;
constexpr int kReturnConfirmKind = 3;  // the confirmation "Return to title?"
constexpr int kSkipButton = 60, kAutoButton = 61;  // S060, S061: the skip and auto indicators
constexpr int kLogButton = 65;                     // S065: the backlog button
constexpr int kClickCooldown = 5;
constexpr int kPopupOffsetX = 16;  // the pop-up menu opens this far right of the pointer

bool IsPageEnd(int32_t clickWait) { return clickWait == 1 || clickWait == 4 || clickWait == 5; }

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
  } else if (state.clickWait == 2) {
    messageWindow.EraseClickMark();
  }
  state.clickWait = 0;
}

// Space: auto mode on at the player's level, or off keeping the level.
void Engine::ToggleAuto() {
  if (vars.S(26) == 0) {
    const int32_t level = vars.S(27);
    vars.S(26) = (level >= 1 && level <= 10) ? level : 5;
    vars.S(kAutoButton) = 2;
  } else {
    vars.S(27) = vars.S(26);
    vars.S(26) = 0;
    vars.S(kAutoButton) = 0;
  }
  vars.S(kSkipButton) = 0;
  quickButtons.Redraw();
}

// --- Mouse -------------------------------------------------------------------

void Engine::PBMouseDown(MouseButton button, int x, int y) {
  const bool left = button == MouseButton::Left;
  const bool right = button == MouseButton::Right;
  // Positions arrive in stage coordinates already; no offset to the screen
  // cursor needs keeping.

  // An action a script armed for this press.
  switch (vars.S(kClickAction)) {
    case kActionReturnToTitle:
      if (right) return;
      state.stepHold = 0;
      sound.StopVoice();
      if (state.interruptible) state.interruptRequest = 1;
      state.sysMenuOpen = kReturnConfirmKind;
      screens.ConfirmClick(button, /*yesChosen=*/true);
      vars.S(kClickAction) = 0;
      return;
    case kActionChoiceCancel:
      // The open choice closes and the script goes to its cancel label.
      choices.Cancel();
      vars.S(kClickAction) = 0;
      return;
    case kActionIgnorePresses:
      return;
    default:
      break;
  }

  if (screens.ConfigScreenOpen()) {
    screens.ConfigScreenPress(button, x, y);
    return;
  }
  // A running transition or animation ends early.
  if (state.interruptible) {
    StopVoiceUnlessThrough();
    state.interruptRequest = 1;
    return;
  }
  if (state.sysMenuOpen != 0) {
    screens.ConfirmClick(button);
    return;
  }
  if (screens.PanicShown()) {
    screens.ClosePanic();
    return;
  }
  if (left) mouse.popupOpen = false;
  if (state.busy) return;
  // Presses close together do not stop the voice, and a page that keeps its
  // voice (kind 4) never does.
  if (left && state.clickWait != 4 && state.clickCooldown < 3) StopVoiceUnlessThrough();

  if (state.backlogOpen) {
    if (right) {
      backlogViewer.CloseBacklog();
    } else if (left) {
      backlogViewer.BacklogClick(button, x, y);
    }
    return;
  }

  switch (state.engineMode) {
    case ModeScript:
      break;
    case ModeWindowHidden:
      messageWindow.ShowHiddenWindow();
      return;
    case ModeStaffRoll:
      screens.RequestRollStop();
      return;
    case ModeMapScreen:
      screens.MapChoose();
      return;
    case ModeCgViewer:
      screens.ViewClick(button);
      return;
    case ModeSceneReplay:
      screens.ReplayMenuPress(button, x, y);
      return;
    case ModeHistoryView:
      if (right) {
        backlogViewer.CloseHistory();
      } else if (left) {
        quickButtons.ActivateQuickButton();
      }
      return;
    case ModePictureScroll:
    default:
      return;
  }

  // Auto mode: a right press ends it, a left press hurries it on.
  if (vars.S(26) != 0 && state.windowOpen && state.skipMode == 0 && state.choiceState == 0) {
    if (right) {
      vars.S(26) = 0;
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
  if (TypewriterOn() && state.clickWait == 0 && state.choiceState == 0) state.showRest = true;

  // A "sleep" or a trace hold goes on with the press.
  if (state.stepHold != 0) {
    state.stepHold = 0;
    vars.S(19) = 1;
    return;
  }
  if (state.skipMode != 0 && state.choiceState == 0) {
    state.skipMode = 0;
    vars.S(kSkipButton) = 0;
    vars.S(kAutoButton) = 0;
    quickButtons.Redraw();
    return;
  }
  if (left && state.choiceState == 0 && quickButtons.ActivateQuickButton()) return;

  if (left) {
    if (state.choiceState == 0) {
      EndClickWait();
    } else if (state.clickCooldown == 0) {
      choices.Press(button);
      quickButtons.Redraw();
    }
  }
  if (right) {
    if (state.choiceState == 4 || state.choiceState == 6) {
      choices.Press(button);
    } else {
      RightClickAction();
    }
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
      // The menu itself is drawn by the menu code; its first four items
      // ("Autoplay", "Skip", "Log", "Hide Textbox") are enabled each time.
      mouse.popupX = mouse.lastMouseX + kPopupOffsetX;
      mouse.popupY = mouse.lastMouseY;
      mouse.popupOpen = true;
      break;
    case 1:
      messageWindow.HideWindow();
      break;
    case 2:
      sound.StopVoice();
      vars.S(kSkipButton) = 2;
      quickButtons.Redraw();
      state.skipMode = 1;
      break;
    case 3:
      if (vars.S(27) == 0) vars.S(27) = 5;
      vars.S(26) = vars.S(27);
      quickButtons.Redraw();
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
  if (state.busy || state.interruptible) return;
  if (screens.ConfigScreenOpen()) {
    screens.ConfigScreenMove(x, y);
    return;
  }
  // In full-screen display the toolbar strip is to show while the pointer is
  // in the band x < 400, y < 30; that belongs to the toolbar, still to come.
  if (state.sysMenuOpen != 0) {
    screens.ConfirmHover(x, y);
    return;
  }
  if (state.backlogOpen) {
    backlogViewer.BacklogMouseMove(x, y);
    return;
  }
  switch (state.engineMode) {
    case ModeMapScreen:
      screens.MapHover(x, y);
      return;
    case ModeCgViewer:
      screens.ViewHover(x, y);
      return;
    case ModeSceneReplay:
      screens.ReplayMenuMove(x, y);
      return;
    case ModeHistoryView:
      quickButtons.QuickButtonHover(x, y);
      return;
    case ModeScript:
      break;
    default:
      return;
  }
  switch (state.choiceState) {
    case 0:
      if (state.skipMode == 0) quickButtons.QuickButtonHover(x, y);
      break;
    case 1:
    case 2:
      quickButtons.QuickButtonHover(x, y);
      choices.Hover(x, y);
      break;
    case 4:
      choices.Hover(x, y);
      break;
    case 6:
      screens.TreeHover(x, y);
      break;
    default:
      break;
  }
}

void Engine::PBMouseUp(MouseButton button, int x, int y) {
  if (screens.ConfigScreenOpen()) {
    screens.ConfigScreenRelease(button, x, y);
  } else if (state.backlogOpen) {
    backlogViewer.BacklogMouseUp();
  } else if (state.engineMode == ModeScript) {
    // The quick-save, quick-load and backlog buttons show pressed until the
    // button is let go.
    bool anyPressed = false;
    for (int n = 63; n <= 65; ++n) {
      if (vars.S(n) != 0) anyPressed = true;
      vars.S(n) = 0;
    }
    if (anyPressed) quickButtons.Redraw();
  } else if (state.engineMode == ModeSceneReplay) {
    screens.ReplayMenuRelease(button, x, y);
  }
}

bool Engine::FormMouseWheel(int delta) {
  if (mouse.wheelBusy) return false;
  if (state.backlogOpen) {
    backlogViewer.BacklogWheel(delta);
    return false;
  }
  if (state.sysMenuOpen != 0 || state.busy || animations.BgAnimRunning()) return false;
  mouse.wheelBusy = true;
  if (state.engineMode == ModeHistoryView) {
    backlogViewer.HistoryStep(delta < 0 ? -1 : 1);
  } else if (state.engineMode == ModeScript && state.choiceState == 0 && delta > 0) {
    if (settings.wheelMode != 0) {
      vars.S(kLogButton) = 2;
      backlogViewer.OpenBacklog();
      vars.S(kLogButton) = 1;
    } else {
      backlogViewer.OpenHistory();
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
  if (state.sysMenuOpen != 0 || state.backlogOpen || state.interruptible || state.busy) return;
  if (state.choiceState == 1) {
    if (keyCode == key::Up) choices.MovePointer(-1);
    if (keyCode == key::Down) choices.MovePointer(1);
    return;
  }
  if (state.engineMode == ModeHistoryView) {
    if (state.choiceState == 0 && !animations.BgAnimRunning()) {
      if (keyCode == key::Left) backlogViewer.HistoryStep(1);
      if (keyCode == key::Right) backlogViewer.HistoryStep(-1);
    }
    return;
  }
  keyCode = SwapShiftCtrl(keyCode, settings.csSwap != 0);
  if (state.engineMode != ModeScript) return;

  if (keyCode == key::Tab) {
    RightClickAction();
  } else if (keyCode == key::Shift) {
    state.skipMode = 0;
    vars.S(kSkipButton) = 0;
    if (vars.S(27) == 0) vars.S(27) = 5;
    vars.S(26) = vars.S(26) != 0 ? 0 : vars.S(27);
    quickButtons.Redraw();
  } else if (keyCode == key::Ctrl) {
    // Skip lasts while the key is held; pressing it while skip runs ends it.
    if (state.skipMode != 0) {
      state.skipMode = 0;
      vars.S(kSkipButton) = 0;
    } else {
      vars.S(26) = 0;
      sound.StopVoice();
      vars.S(kSkipButton) = 2;
      state.skipMode = 1;
    }
    quickButtons.Redraw();
  } else if (keyCode == key::Left) {
    if (state.choiceState == 0 && !animations.BgAnimRunning()) backlogViewer.OpenHistory();
  } else if (keyCode >= key::F1 && keyCode <= key::F12) {
    quickButtons.QuickButtonKey(keyCode - key::F1 + 1);
  }
}

void Engine::FormKeyUp(int keyCode) {
  if (state.backlogOpen) return;
  keyCode = SwapShiftCtrl(keyCode, settings.csSwap != 0);
  if (keyCode != key::Ctrl) return;
  if (state.engineMode == ModeScript) {
    vars.S(kSkipButton) = 0;
    if (!state.busy) quickButtons.Redraw();
  }
  // Letting go of Ctrl ends skipping however it was started.
  state.skipMode = 0;
}

void Engine::FormKeyPress(char c) {
  if (state.sysMenuOpen != 0) return;
  // Presses stand in for clicks and the voice replays even while a
  // transition runs; everything else waits for it.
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
  const bool menusFree = state.engineMode == ModeScript && !animations.BgAnimRunning();
  switch (c) {
    case '\b':
      if (state.backlogOpen) {
        backlogViewer.CloseBacklog();
      } else if (menusFree) {
        backlogViewer.OpenBacklog();
      }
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
      state.skipMode = 0;
      vars.S(kSkipButton) = vars.S(kAutoButton) = 0;
      vars.S(26) = 0;
      quickButtons.Redraw();
      screens.OpenSettings();
      break;
    case 'L':
    case 'l':
      if (vars.S(0) <= 1 && menusFree) {
        sound.PlaySystemSound("SSE06");
        saves.OpenLoadScreen();
      }
      break;
    case 'S':
    case 's':
      if (vars.S(0) <= 0 && menusFree) {
        sound.PlaySystemSound("SSE05");
        saves.OpenSaveScreen();
      }
      break;
    case 'Q':
    case 'q':
      if (vars.S(0) <= 0 && menusFree) saves.QuickSave();
      break;
    case 'W':
    case 'w':
      if (state.engineMode == ModeScript) {
        messageWindow.HideWindow();
      } else if (state.engineMode == ModeWindowHidden) {
        messageWindow.ShowHiddenWindow();
      }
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
void Engine::OnKeyDown(int keyCode, KeyModifiers) { FormKeyDown(keyCode); }
void Engine::OnKeyUp(int keyCode, KeyModifiers) { FormKeyUp(keyCode); }
// A two-byte character (from an input method) has no binding; only the name
// entry reads those.
void Engine::OnChar(const std::string& sjis) {
  if (sjis.size() == 1) FormKeyPress(sjis[0]);
}

}  // namespace kv
