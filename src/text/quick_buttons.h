#pragma once
// The quick-button panel of the message window: its drawing, hover and
// presses. The panel's pictures and actions arrive with the panel itself;
// until then it draws nothing and takes no press.

#include <cstdint>

namespace kv {

class Bitmap;

class QuickButtons {
 public:
  // Draws the panel onto a window image or a frame.
  void Draw(Bitmap& target) {}
  // Draws the panel again on the screen (after a state change).
  void Redraw() {}
  // The pointer moved over the stage: highlights the button under it.
  void QuickButtonHover(int x, int y) {}
  // A left press: carries out the highlighted button's action; false when no
  // button took the press, which then goes on to the text.
  bool ActivateQuickButton() { return false; }
  // F1..F12 (n = 1..12): the action of the button that key stands for.
  void QuickButtonKey(int n) {}
};

}  // namespace kv
