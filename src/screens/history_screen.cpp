/*
 * Runs the backlog viewer screen. Open pushes it onto the screen stack, showing the page before
 * the current one. Step moves through at most kHistoryPages recorded pages, and ShowEntry draws a
 * recorded page's scene, text and first voice without changing the stage's own names. Close
 * restores the text settings and the running stage. historyPos_ counts pages back from the
 * backlog's page counter, and 0 means closed. The pageReturn hooks, when set, let the player take
 * the game back to the page shown.
 */
#include "screens/history_screen.h"

#include <algorithm>
#include <string>

#include "core/engine_state.h"
#include "core/screen_stack.h"
#include "core/system_vars.h"
#include "core/variables.h"
#include "graphics/animations.h"
#include "graphics/stage.h"
#include "platform/dialogs.h"
#include "core/popup_menu.h"
#include "sound/sound_system.h"
#include "text/backlog.h"
#include "text/glyph_renderer.h"
#include "text/message_window.h"
#include "text/quick_buttons.h"

namespace kv {

namespace {
constexpr uint32_t kWhite = 0xFFFFFF;
}  // namespace

void HistoryScreen::Open() {
  EngineState& s = e_.state;
  // With fewer than two recorded pages there is no page before the one on
  // screen (its entry number would be negative).
  if (e_.vars.S(sysvar::kFunctionsOn) == 0 || s.choiceState != NoChoice || e_.backlog.pageCounter() < 2) return;
  // The running layout is saved because ShowEntry overwrites kTextLayout with each page's own;
  // Close puts it back.
  historyLayout_ = e_.vars.S(sysvar::kTextLayout);
  // Position 2 is entry counter - 2: with a counter of 5, entry 3 is shown.
  historyPos_ = 2;
  e_.screens.Push(*this);
  ShowEntry(e_.backlog.pageCounter() - historyPos_);
}

void HistoryScreen::Step(int direction) {
  if (historyPos_ == 0) return;
  const int32_t counter = e_.backlog.pageCounter();
  if (direction > 0) {
    // Example: with a counter of 4, position 3 shows entry 1 and can go on to position 4 (entry
    // 0); then 4 - 4 = 0 stops it.
    if (historyPos_ < kHistoryPages && counter - historyPos_ > 0) {
      ++historyPos_;
      ShowEntry(counter - historyPos_);
    }
    return;
  }
  --historyPos_;
  // Stepping forward to position 1, the page already on screen, closes the history instead.
  if (historyPos_ <= 1) {
    Close();
  } else {
    ShowEntry(counter - historyPos_);
  }
}

void HistoryScreen::ShowEntry(int entry) {
  const PageRecord& record = e_.backlog.page(entry);
  Stage& stage = e_.stage;
  // The entry's scene, without making it the stage's: closing the history
  // brings the running scene back from the stage's own names.
  const size_t comma = record.scene.find(',');
  const std::string background = record.scene.substr(0, comma);
  // The scene is "BACKGROUND,SPRITES"; without a comma there are no sprites.
  const std::string sprites = comma == std::string::npos ? std::string() : record.scene.substr(comma + 1);
  stage.LoadBackdrop(background);
  stage.SetSprites(sprites);
  stage.ComposeScene();
  e_.vars.S(sysvar::kTextLayout) = record.layout;
  e_.messageWindow.ShowRecordedPage(record.grid);
  // The first voice runs up to the first space, at most 128 bytes; with no space, npos gives the
  // whole string, cut at 128.
  const std::string firstVoice = record.voices.substr(0, std::min<size_t>(record.voices.find(' '), 128));
  if (!firstVoice.empty()) e_.sound.PlaySystemSound(firstVoice);
  stage.CopyToScreen(stage.frameBitmap);
}

void HistoryScreen::Close() {
  Variables& v = e_.vars;
  // The text colour goes back to white and the skip button off, whatever the pages shown set.
  v.S(sysvar::kTextColour) = static_cast<int32_t>(kWhite);
  e_.glyphs.SetTextColour(0, kWhite);
  v.S(sysvar::kSkipButton) = 0;
  v.S(sysvar::kTextLayout) = historyLayout_;
  e_.screens.Remove(*this);
  historyPos_ = 0;
  e_.stage.RestoreStage();
  e_.stage.ShowStage(0);
}
// The entry on screen, which means something only while historyPos_ is not 0.
int32_t HistoryScreen::ShownEntry() const { return e_.backlog.pageCounter() - historyPos_; }

bool HistoryScreen::CanReturnToPage() const {
  return historyPos_ != 0 && pageReturn.available && pageReturn.available(ShownEntry());
}

bool HistoryScreen::ReturnToPage() {
  if (!CanReturnToPage() || !pageReturn.go) return false;
  const int32_t entry = ShownEntry();
  // The screen is closed before the hook runs, so the running stage is restored when the hook
  // acts.
  Close();
  pageReturn.go(entry);
  return true;
}

bool HistoryScreen::RunReturnMenu(int x, int y) {
  // Returns false when no return is offered, so MouseDown closes at once.
  if (!CanReturnToPage()) return false;
  PopupMenu menu({PopupMenuEntry{"Return to this page", true, false}, PopupMenuEntry{"Back to the game", true, false}}, x,
                 y);
  e_.dialogs.RunForm(menu);
  if (menu.chosen == 0) ReturnToPage();
  if (menu.chosen == 1) Close();
  return true;
}

// Presses: the right button returns to the game (with rollback it offers
// the return to the page first), the left one reaches the quick buttons;
// the script's bindings get nothing.
bool HistoryScreen::MouseDown(MouseButton button, int x, int y) {
  if (button == MouseButton::Right) {
    if (!RunReturnMenu(x, y)) Close();
  } else if (button == MouseButton::Left) {
    e_.quickButtons.ActivateQuickButton();
  }
  return true;
}

bool HistoryScreen::MouseMove(int x, int y) {
  e_.quickButtons.QuickButtonHover(x, y);
  return true;
}

bool HistoryScreen::Wheel(int delta) {
  // While busy or animating, the wheel is swallowed but does nothing.
  if (e_.state.busy || e_.animations.BgAnimRunning()) return true;
  Step(delta < 0 ? -1 : 1);
  return true;
}

bool HistoryScreen::OnAction(Action action) {
  if (RowOf(action).typed) return false;
  if (e_.state.choiceState != NoChoice || e_.animations.BgAnimRunning()) return true;
  // History goes one page older and HistoryForward one page newer; other actions are swallowed.
  if (action == Action::History) Step(1);
  if (action == Action::HistoryForward) Step(-1);
  if (action == Action::ReturnToPage) ReturnToPage();
  return true;
}

}  // namespace kv
