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
};

}  // namespace kv
