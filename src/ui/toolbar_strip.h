#pragma once
// The toolbar strip's picture and the places of its buttons: flat buttons on
// the classic grey panel, with dark captions (grey and embossed when
// disabled), raised under the pointer and sunken while pressed. The strip is
// 800 x 24 at its natural size; the picture is painted at whatever size the
// window shows it, so the captions stay sharp when it is scaled. No window
// code here: the window backend shows the picture and the tests look at it.

#include <string>
#include <vector>

#include "base/bitmap.h"
#include "platform/display.h"

namespace kv {

struct ToolbarStripLook {
  std::vector<ToolbarButton> buttons;
  bool panelEnabled = true;
  int hovered = -1;  // the button under the pointer, or -1
  int pressed = -1;  // the button held down, or -1
  bool operator==(const ToolbarStripLook& o) const {
    if (buttons.size() != o.buttons.size()) return false;
    for (size_t i = 0; i < buttons.size(); ++i)
      if (buttons[i].caption != o.buttons[i].caption || buttons[i].enabled != o.buttons[i].enabled) return false;
    return panelEnabled == o.panelEnabled && hovered == o.hovered && pressed == o.pressed;
  }
};

class ToolbarStrip {
 public:
  static constexpr int kWidth = 800, kHeight = 24;
  static constexpr int kButtonLeft = 4, kButtonTop = 1, kButtonWidth = 68, kButtonHeight = 22, kButtonGap = 2;

  // Button `index`'s box in natural strip pixels.
  static Rect ButtonRect(int index);
  // The button at natural strip position (x, y) among `count`, or -1.
  static int ButtonAt(int x, int y, int count);

  ToolbarStrip();
  ~ToolbarStrip();
  ToolbarStrip(const ToolbarStrip&) = delete;
  ToolbarStrip& operator=(const ToolbarStrip&) = delete;

  // The strip as it looks, `width` x `height` pixels (blue, green, red).
  Bitmap Paint(const ToolbarStripLook& look, int width, int height);
  // False when no font could be found (the buttons are drawn without captions).
  bool fontFound();

 private:
  void DrawCaption(Bitmap& out, const std::string& utf8, int centreX, int top, int bottom, int px, uint32_t colour);
  bool LoadFace();
  void* library_ = nullptr;
  void* face_ = nullptr;
  bool faceTried_ = false;
};

}  // namespace kv
