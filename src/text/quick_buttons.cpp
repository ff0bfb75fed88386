/*
 * Runs the quick-button panel. Each button's state lives in a system variable, and ComposePanel
 * builds the panel image from the base cut out of the skin, adding a lit or pressed sprite strip
 * for each button that is not normal. Draw, DrawOnFrame and Redraw put that image onto the window
 * image, onto a frame being composed, or onto the stage and the window cache. Hover picks the
 * button through HitTest and Filtered and stores it in hovered_. ActivateQuickButton then acts on
 * hovered_, changing states and calling the handed-in actions. The drawing methods return early
 * while base_ has zero width.
 */
#include "text/quick_buttons.h"

#include "core/engine_state.h"
#include "core/system_vars.h"
#include "core/variables.h"
#include "data/game_config.h"
#include "data/settings.h"
#include "graphics/picture.h"
#include "graphics/stage.h"
#include "platform/clock.h"
#include "core/frame_clock.h"
#include "text/message_window.h"

namespace kv {

namespace {
// Bit 8 of a button's state: ComposePanel skips such a button.
constexpr int kHiddenBit = 0x100;
constexpr int kPressedFlashMs = 50;
constexpr int kMaxAutoLevel = 10;
constexpr int kDefaultAutoLevel = 6;
// Buttons are numbered from 1, so button k is at table index k - 1.
const QuickButtonPlace& Place(int button) { return kQuickButtonTable[button - 1]; }
}  // namespace

// Button 1 (skip) is kSkipButton itself, and the rest follow in order, so the reference writes
// straight into the saved variables.
int32_t& QuickButtons::State(int button) { return e_.vars.S(sysvar::kSkipButton + button - 1); }

void QuickButtons::LoadPictures() {
  const GameConfig& c = e_.config;
  Bitmap skin;
  if (!e_.pictures.LoadPicture("sys_tw", skin)) skin.Resize(0, 0);
  base_.Resize(kPanelWidth, kPanelHeight);
  // The panel's spot on the stage minus the window offset gives its spot in the skin. The height
  // stops at the picture half, so the mask half below it is left out: with a skin 240 tall and the
  // panel at window row 60, the height is min(120, 120 - 60) = 60.
  CopyClipped(base_, 0, 0, skin, kPanelX - c.txwOfsX, kPanelY - c.txwOfsY, kPanelWidth,
              std::min(kPanelHeight, skin.Height() / 2 - (kPanelY - c.txwOfsY)));
  if (!e_.pictures.LoadPicture("sys_qbtn", sprites_)) sprites_.Resize(0, 0);
  panel_ = base_;
}

int QuickButtons::HitTest(int x, int y) {
  // Stage coordinates become panel coordinates, the frame of the table's x and y.
  const int px = x - kPanelX, py = y - kPanelY;
  for (int b = 1; b <= kQuickButtons; ++b) {
    const QuickButtonPlace& s = Place(b);
    if (s.x < 0) continue;
    // The right and bottom edges count: the pixel column between the log and
    // skip buttons belongs to the log button.
    if (px >= s.x && px <= s.x + s.width && py >= s.y && py <= s.y + s.height) return b;
  }
  return 0;
}

void QuickButtons::ComposePanel() {
  // Skip running from elsewhere, with its button still normal, shows the button pressed.
  if (e_.state.skipMode != 0 && State(QbSkip) == 0) State(QbSkip) = 2;
  panel_ = base_;
  for (int b = 1; b <= kQuickButtons; ++b) {
    const QuickButtonPlace& s = Place(b);
    const int32_t state = State(b);
    if (s.x < 0 || state == 0 || (state & kHiddenBit) != 0) continue;
    // State 1 takes the strip at y 24 and any other shown state takes the one at y 48.
    CopyClipped(panel_, s.x, s.y, sprites_, s.spriteX, state == 1 ? kQuickButtonStripHeight : 2 * kQuickButtonStripHeight,
                s.width, kQuickButtonStripHeight);
  }
}

namespace {
bool PanelShown(const EngineState& state) {
  // Only script mode and history view show the panel.
  return state.engineMode == ModeScript || state.engineMode == ModeHistoryView;
}
}  // namespace

bool QuickButtons::PanelUsable() const { return PanelShown(e_.state) && sprites_.Width() > 0; }

bool QuickButtons::ShowsPressed(int button) const {
  if (button < 1 || button > kQuickButtons) return false;
  const QuickButtonPlace& s = Place(button);
  if (s.x < 0 || !PanelShown(e_.state) || base_.Width() == 0) return false;
  // With the window closed, the panel shows only in the full-screen layout (S kTextLayout = 1).
  if (!e_.state.windowOpen && e_.vars.S(sysvar::kTextLayout) != 1) return false;
  // The sheet must reach the button's column and hold all three strips, or nothing can be drawn.
  if (sprites_.Width() < s.spriteX + s.width || sprites_.Height() < 3 * kQuickButtonStripHeight) return false;
  const int32_t state = e_.vars.S(sysvar::kSkipButton + button - 1);
  // Running skip lights its button at the next drawing of the panel.
  return state == 2 || (button == QbSkip && state == 0 && e_.state.skipMode != 0);
}

void QuickButtons::DrawOnFrame(Bitmap& frame) {
  if (!PanelShown(e_.state) || base_.Width() == 0) return;
  if (!e_.state.windowOpen && e_.vars.S(sysvar::kTextLayout) != 1) return;
  ComposePanel();
  CopyClipped(frame, kPanelX, kPanelY, panel_, 0, 0, kPanelWidth, kPanelHeight);
}

void QuickButtons::Draw(Bitmap& windowImage) {
  if (!PanelShown(e_.state) || base_.Width() == 0) return;
  ComposePanel();
  const GameConfig& c = e_.config;
  // The panel's stage position minus the window offset lands it at the right spot in the window
  // image.
  CopyClipped(windowImage, kPanelX - c.txwOfsX, kPanelY - c.txwOfsY, panel_, 0, 0, kPanelWidth, kPanelHeight);
}

void QuickButtons::Redraw() {
  if (!PanelShown(e_.state) || base_.Width() == 0) return;
  ComposePanel();
  Stage& stage = e_.stage;
  // The stage is touched only while the window is open; the window image and its cache are updated
  // either way, so the next build from the cache shows the new states.
  if (e_.state.windowOpen) {
    CopyClipped(stage.frameBitmap, kPanelX, kPanelY, panel_, 0, 0, kPanelWidth, kPanelHeight);
    stage.CopyToScreen(stage.frameBitmap, Rect{kPanelX, kPanelY, kPanelX + kPanelWidth, kPanelY + kPanelHeight});
  }
  const GameConfig& c = e_.config;
  window_.PutOnWindowImage(panel_, kPanelX - c.txwOfsX, kPanelY - c.txwOfsY);
}

bool QuickButtons::Filtered(int b) const {
  const EngineState& s = e_.state;
  // In history view every button except skip and voice is filtered out.
  if (s.engineMode == ModeHistoryView) return b != QbSkip && b != QbVoice;
  // Auto level 0 means auto mode is off, so the level buttons do nothing then.
  if ((b == QbAutoUp || b == QbAutoDown) && e_.vars.S(sysvar::kAutoLevel) == 0) return true;
  // With "Seen" on, skip is refused on text not yet read.
  if (b == QbSkip && e_.settings.seen != 0 && !window_.textAlreadyRead()) return true;
  if (b == QbBacklog && s.choiceState != NoChoice) return true;
  if (b == QbQuickSave || b == QbQuickLoad || b == QbSaveScreen || b == QbLoadScreen)
    return s.replayKind != 0 || s.engineMode != ModeScript;
  return false;
}

void QuickButtons::QuickButtonHover(int x, int y) {
  for (int b = 1; b <= kQuickButtons; ++b) {
    // The skip and auto indicators stay as they are.
    if (b == QbSkip && (State(b) == 2)) continue;
    if (b == QbAuto && (State(b) == 2)) continue;
    // Every hover pass starts from normal; only running skip and auto keep state 2.
    State(b) = 0;
  }
  int hit = HitTest(x, y);
  if (hit != 0 && Filtered(hit)) hit = 0;
  if (hit != hovered_) {
    if (hit != 0) {
      // A button already showing pressed keeps that look and is not taken as hovered.
      if (State(hit) != 0) {
        hit = 0;
      } else {
        State(hit) = 1;
      }
    }
    Redraw();
  } else if (hit != 0) {
    // Same button as before: the loop above set it back to 0, so it is lit again without
    // redrawing.
    State(hit) = 1;  // still lit
  }
  hovered_ = hit;
}

void QuickButtons::PressedFlash(int button) {
  State(button) = 2;
  Redraw();
  e_.frameClock.FrameClockStart();
  e_.frameClock.FrameClockWait(kPressedFlashMs);
  // Set back to normal without redrawing; the next redraw shows it unpressed.
  State(button) = 0;
}

bool QuickButtons::ActivateQuickButton() {
  const int b = hovered_;
  if (b == 0) return false;
  Variables& v = e_.vars;
  EngineState& s = e_.state;
  if (s.engineMode == ModeHistoryView) {
    // Any key-chosen or hovered button steps the history; QbAutoUp goes one page older and the
    // others one newer.
    if (actions.stepHistory) actions.stepHistory(b == QbAutoUp ? 1 : -1);
    Redraw();
    return true;
  }
  auto run = [](const std::function<void()>& f) {
    if (f) f();
  };
  switch (b) {
    case QbSkip:
      v.S(sysvar::kAutoButton) = 0;
      // Either running skip or its button showing on counts as on, so one press turns both off;
      // turning skip on also clears the auto button variable.
      if (s.skipMode != 0 || State(QbSkip) == 2) {
        s.skipMode = 0;
        State(QbSkip) = 0;
      } else {
        s.skipMode = 1;
        State(QbSkip) = 2;
      }
      Redraw();
      break;
    case QbAuto:
      if (v.S(sysvar::kAutoLevel) != 0) {
        State(QbAuto) = 0;
        v.S(sysvar::kLastAutoLevel) = v.S(sysvar::kAutoLevel);
        v.S(sysvar::kAutoLevel) = 0;
      } else {
        State(QbAuto) = 2;
        int32_t& last = v.S(sysvar::kLastAutoLevel);
        // A remembered level outside 1..10 falls back to 6.
        if (last < 1 || last > kMaxAutoLevel) last = kDefaultAutoLevel;
        v.S(sysvar::kAutoLevel) = last;
      }
      Redraw();
      break;
    case QbHide:
      // Hiding the window stops auto mode first.
      v.S(sysvar::kAutoLevel) = 0;
      State(QbAuto) = 0;
      PressedFlash(b);
      run(actions.hideWindow);
      break;
    case QbQuickSave:
      PressedFlash(b);
      run(actions.quickSave);
      break;
    case QbQuickLoad:
      PressedFlash(b);
      run(actions.askQuickLoad);
      Redraw();
      break;
    case QbBacklog:
      v.S(sysvar::kAutoLevel) = 0;
      State(QbBacklog) = 2;
      Redraw();
      run(actions.openBacklog);
      // The pressed look shows during the backlog call and is cleared after it returns, without a
      // redraw.
      State(QbBacklog) = 0;
      break;
    case QbVoice:
      Redraw();
      // The voice is not replayed while skipping.
      if (s.skipMode == 0) run(actions.replayVoice);
      break;
    case QbSettings:
      run(actions.openSettings);
      break;
    case QbAutoUp:
      // Raising works only while auto is on and stops at 10; lowering stops at 1, so lowering
      // never turns auto off.
      if (v.S(sysvar::kAutoLevel) != 0 && v.S(sysvar::kAutoLevel) < kMaxAutoLevel) v.S(sysvar::kAutoLevel) += 1;
      Redraw();
      break;
    case QbAutoDown:
      if (v.S(sysvar::kAutoLevel) > 1) v.S(sysvar::kAutoLevel) -= 1;
      Redraw();
      break;
    case QbSaveScreen:
    case QbLoadScreen:
      State(b) = 2;
      Redraw();
      State(b) = 0;
      if (actions.playSystemSound) actions.playSystemSound(b == QbSaveScreen ? "SSE05" : "SSE06");
      run(b == QbSaveScreen ? actions.openSaveScreen : actions.openLoadScreen);
      break;
    default:
      return false;
  }
  return true;
}

void QuickButtons::QuickButtonKey(int n) {
  if (n < 1 || n > 12) return;
  // F5 gives kFunctionKeyButtons[4] = 1, the skip button.
  const int b = kFunctionKeyButtons[n - 1];
  const Variables& v = e_.vars;
  // A menu lock above 1 blocks saving; any lock, or functions switched off, blocks loading.
  if ((b == QbQuickSave || b == QbSaveScreen) && v.S(sysvar::kMenuLock) > 1) return;
  if ((b == QbQuickLoad || b == QbLoadScreen) && (v.S(sysvar::kMenuLock) > 0 || v.S(sysvar::kFunctionsOn) == 0)) return;
  const int32_t level = v.S(sysvar::kAutoLevel);
  if ((b == QbAutoUp || b == QbAutoDown) && (level == 0 || level > kMaxAutoLevel)) return;
  // Setting hovered_ directly bypasses HitTest and Filtered, so keys also reach buttons absent
  // from the panel, and the value stays as the hovered button afterwards.
  hovered_ = b;
  ActivateQuickButton();
}

void QuickButtons::Release() {
  bool any = false;
  // Only quick save, quick load and the backlog lose their pressed marks here; the panel is
  // redrawn only if one of them was set.
  for (int b : {QbQuickSave, QbQuickLoad, QbBacklog}) {
    if (State(b) != 0) any = true;
    State(b) = 0;
  }
  if (any) Redraw();
}

}  // namespace kv
