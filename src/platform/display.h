#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kv {

class Bitmap;

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

// How the window is shown: in a window with the toolbar strip, full screen
// with the display mode changed to 800 x 600, or a borderless window covering
// the desktop without a mode change.
enum class DisplayMode { Windowed = 0, FullScreenExclusive = 1, FullScreenBorderless = 2 };

// A button of the toolbar strip above the stage.
struct ToolbarButton {
  std::string caption;  // Shift-JIS
  bool enabled = true;
};

// The window's stage area.
class Display {
 public:
  virtual ~Display() = default;
  // Shows `area` of the 800 x 600 stage bitmap (the whole stage by default).
  virtual void Present(const Bitmap& stage, const Rect& area) = 0;
  virtual void SetTitle(const char* sjisTitle) = 0;
  // Places the window (in desktop pixels); negative values centre it.
  virtual void SetPosition(int left, int top) = 0;
  // True when the requested mode is now in effect.
  virtual bool SetDisplayMode(DisplayMode mode) = 0;
  // Moves the mouse pointer to stage position (x, y). The window reports
  // the move to the input handlers like any other, when it reports moves.
  virtual void WarpPointer(int x, int y) = 0;
  virtual int DesktopWidth() = 0;
  virtual int DesktopHeight() = 0;
  // The toolbar strip's buttons, left to right, and whether the strip takes
  // presses at all. A press on an enabled button reaches the engine as
  // InputSink::OnToolbarButton with its index. Windows without a strip (the
  // headless one) ignore it.
  virtual void SetToolbar(const std::vector<ToolbarButton>& buttons, bool panelEnabled) {}
  // In full screen the strip is hidden and shows over the stage's top edge
  // while the engine asks for it (the pointer near it).
  virtual void ShowToolbarOverStage(bool shown) {}
  // The display's refresh rate in frames per second (60 when unknown).
  virtual int RefreshRate() { return 60; }
};

}  // namespace kv
