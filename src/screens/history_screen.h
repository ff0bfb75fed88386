#pragma once
// The page history: one of the last 20 recorded pages shown again in place,
// in its own scene and layout, its text in yellow and its first voice played.
// The wheel away from the player (or Left) goes a page further back, towards
// the player (or Right) a page forward; forward from the newest page, or a
// right press, returns to the game. Opens only while S028 is set and no
// choice is open.

#include <cstdint>

#include "core/screen.h"

namespace kv {

class Animations;
class Backlog;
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
  };
  explicit HistoryScreen(const Peers& peers) : e_(peers) {}

  void Open();
  // +1 one page older, -1 one page newer; newer than the first page back
  // returns to the game.
  void Step(int direction);
  void Close();

  int32_t Mode() const override { return ModeHistoryView; }
  bool ShowsAnimations() const override { return true; }
  bool Leave() override {
    Close();
    return true;
  }
  bool MouseDown(MouseButton button, int x, int y) override;
  bool MouseMove(int x, int y) override;
  bool Wheel(int delta) override;
  bool KeyDown(int keyCode) override;

  int position() const { return historyPos_; }

 private:
  void ShowEntry(int entry);

  Peers e_;
  int historyPos_ = 0;         // 0 while the history is not shown
  int32_t historyLayout_ = 0;  // S150 when it opened
};

}  // namespace kv
