#pragma once
// The events the window delivers to the engine. Positions are stage
// coordinates: (0, 0) is the top-left pixel of the 800 x 600 stage, whatever
// the size of the real window; the toolbar strip lies at negative y.

#include <cstdint>
#include <string>

namespace kv {

enum class MouseButton { Left, Right, Middle };

// Key codes, numbered like the virtual keys the games' key handling was
// written against, so the engine's tables read naturally.
namespace key {
constexpr int Backspace = 0x08, Tab = 0x09, Return = 0x0D, Shift = 0x10, Ctrl = 0x11, Alt = 0x12, Escape = 0x1B,
              Space = 0x20, PageUp = 0x21, PageDown = 0x22, End = 0x23, Home = 0x24, Left = 0x25, Up = 0x26,
              Right = 0x27, Down = 0x28, Delete = 0x2E, F1 = 0x70, F11 = 0x7A, F12 = 0x7B,
              // The key left of 1 on US layouts (` and ~): the developer overlay's.
              Backquote = 0xC0;
// Letters are their upper-case ASCII codes ('A'..'Z'), digits '0'..'9'.
}  // namespace key

// A game controller's buttons and axes, named after the common layout (A at
// the bottom of the four face buttons). The triggers are axes on most pads;
// the window reports them as buttons (pressed past a third of their travel).
enum class PadButton {
  A, B, X, Y, Back, Guide, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
  DpadUp, DpadDown, DpadLeft, DpadRight, LeftTrigger, RightTrigger, kCount
};
// The sticks: -32768..32767, positive right and down.
enum class PadAxis { LeftX, LeftY, RightX, RightY, kCount };

struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

class InputSink {
 public:
  virtual ~InputSink() = default;
  virtual void OnMouseDown(MouseButton button, int x, int y, KeyModifiers mods) = 0;
  virtual void OnMouseUp(MouseButton button, int x, int y, KeyModifiers mods) = 0;
  virtual void OnMouseMove(int x, int y, KeyModifiers mods) = 0;
  // delta > 0: turned away from the user; 120 per notch.
  virtual void OnWheel(int delta, int x, int y, KeyModifiers mods) = 0;
  virtual void OnKeyDown(int keyCode, KeyModifiers mods) = 0;
  virtual void OnKeyUp(int keyCode, KeyModifiers mods) = 0;
  // One typed character, as Shift-JIS bytes (one or two).
  virtual void OnChar(const std::string& sjis) = 0;
  // The window's close box (or the desktop asking the program to quit).
  virtual void OnCloseRequest() = 0;
  // The 55 ms window timer.
  virtual void OnTimer() = 0;
  // The window became active or inactive.
  virtual void OnFocusChange(bool active) = 0;
  // The window's contents were lost and must be drawn again.
  virtual void OnExpose() = 0;
  // The system asks the program to end now (SIGTERM, SIGINT, SIGHUP: a kill,
  // a logout, a shutdown): no question, save what must be saved and close.
  // Delivered once per signal, from whatever loop is pumping events, a modal
  // dialog's included (which has then already taken its dismissing answer).
  virtual void OnTerminate() = 0;
  // A game controller's button went down or up, or a stick moved (a pad
  // plugged in later counts like the first one).
  virtual void OnPadButton(PadButton button, bool down) {}
  virtual void OnPadAxis(PadAxis axis, int value) {}
  // An item of the window's pop-up menu, by its text (Shift-JIS).
  virtual void OnMenuCommand(const std::string& item) {}
  // A press on the toolbar strip's button `index` (Display::SetToolbar).
  virtual void OnToolbarButton(int index) {}
};

}  // namespace kv
