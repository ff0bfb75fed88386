#pragma once
// The panic screen: a full-stage picture that hides the game at once (the
// right-click action 4). Sound is muted until the next press, which brings
// the game back exactly as it was; nothing of the game runs meanwhile.
//
// The picture is the plain bitmap file "panic.bmp" from the first of the
// given folders that has one (the game's, then the program's). A missing or
// unreadable file gives a black stage; a picture of another size is cut or
// padded with black to the stage.

#include <string>
#include <vector>

#include "base/bitmap.h"
#include "core/screen.h"

namespace kv {

class ScreenStack;
class SoundSystem;
class Stage;
struct EngineState;

class PanicScreen final : public Screen {
 public:
  struct Peers {
    EngineState& state;
    Stage& stage;
    SoundSystem& sound;
    ScreenStack& screens;
    std::vector<std::string> folders;  // where "panic.bmp" is looked for, in order
  };
  explicit PanicScreen(Peers peers) : e_(std::move(peers)) {}

  void OpenPanic();
  void ClosePanic();
  bool panicShown() const { return shown_; }

  bool Priority() const override { return true; }
  bool MouseDown(MouseButton button, int x, int y) override {
    ClosePanic();
    return true;
  }
  bool MouseMove(int x, int y) override { return true; }
  // The left and right clicks' keys stand for presses and reach MouseDown;
  // other keys do nothing.
  bool OnAction(Action action) override { return action != Action::Next && action != Action::RightClick; }
  bool OnActionUp(Action action) override { return true; }

 private:
  Peers e_;
  Bitmap kept_;
  bool shown_ = false;
  bool busyBefore_ = false;
};

}  // namespace kv
