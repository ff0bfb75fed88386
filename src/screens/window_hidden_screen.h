#pragma once
// The hidden message window: the scene alone is shown until any press, or
// "W", brings the window back.

#include "core/screen.h"

namespace kv {

class Expressions;
class MessageWindow;
class ScreenStack;

class WindowHiddenScreen final : public Screen {
 public:
  WindowHiddenScreen(MessageWindow& messageWindow, Expressions& expressions, ScreenStack& screens)
      : messageWindow_(messageWindow), expressions_(expressions), screens_(screens) {}

  // Hides the window; nothing when the game does not allow it (S028 = 0).
  void Open();
  void Close();

  int32_t Mode() const override { return ModeWindowHidden; }
  bool ShowsAnimations() const override { return true; }
  bool MouseDown(MouseButton button, int x, int y) override {
    Close();
    return true;
  }
  bool OnAction(Action action) override;
  bool Leave() override {
    Close();
    return true;
  }

 private:
  MessageWindow& messageWindow_;
  Expressions& expressions_;
  ScreenStack& screens_;
};

}  // namespace kv
