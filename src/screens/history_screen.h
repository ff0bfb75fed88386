#pragma once
// The page history: one of the last 20 recorded pages shown again in place,
// in its own scene and layout, its text in yellow and its first voice played.
// The wheel away from the player (or Left) goes a page further back, towards
// the player (or Right) a page forward; forward from the newest page, or a
// right press, returns to the game. Opens only while S028 is set and no
// choice is open.
//
// With rollback (the setting "Rollback") the shown page can be returned to:
// the game as it was at that page's end is loaded as a saved game is, and
// the story goes on from there. R does it, and the right press then offers
// it in a small menu ("Return to this page", "Back to the game"); without
// the setting the history only shows.

#include <cstdint>
#include <functional>

#include "core/screen.h"

namespace kv {

class Animations;
class Backlog;
class Dialogs;
class GlyphRenderer;
class MessageWindow;
class QuickButtons;
class ScreenStack;
class SoundSystem;
class Stage;
struct EngineState;
struct Variables;

class HistoryScreen final : public Screen {
 public:
  struct Peers {
    EngineState& state;
    Variables& vars;
    Stage& stage;
    SoundSystem& sound;
    const Backlog& backlog;
    MessageWindow& messageWindow;
    GlyphRenderer& glyphs;
    QuickButtons& quickButtons;
    const Animations& animations;
    ScreenStack& screens;
    Dialogs& dialogs;
  };
  // Returning to a recorded page (entry: the history's page number), given
  // by the shell: whether it can be done now, and doing it once the history
  // has closed.
  struct PageReturn {
    std::function<bool(int32_t entry)> available;
    std::function<void(int32_t entry)> go;
  };
  explicit HistoryScreen(const Peers& peers) : e_(peers) {}

  void Open();
  // +1 one page older, -1 one page newer; newer than the first page back
  // returns to the game.
  void Step(int direction);
  void Close();
  // The action "return to this page" (Action::ReturnToPage, R by default,
  // and the right-click menu): closes the history and returns to the page shown. False when
  // the page cannot be returned to.
  bool ReturnToPage();
  bool CanReturnToPage() const;
  PageReturn pageReturn;

  int32_t Mode() const override { return ModeHistoryView; }
  bool ShowsAnimations() const override { return true; }
  bool Leave() override {
    Close();
    return true;
  }
  bool MouseDown(MouseButton button, int x, int y) override;
  bool MouseMove(int x, int y) override;
  bool Wheel(int delta) override;
  // Back and forward through the pages, and the return to the page shown.
  bool OnAction(Action action) override;

  int position() const { return historyPos_; }

 private:
  void ShowEntry(int entry);
  int32_t ShownEntry() const;
  // The right press with rollback: the menu; false when it offers nothing.
  bool RunReturnMenu(int x, int y);

  Peers e_;
  int historyPos_ = 0;         // 0 while the history is not shown
  int32_t historyLayout_ = 0;  // S150 when it opened
};

}  // namespace kv
