#pragma once
// A modal form drawn by the dialog layer: the save list, the settings, the
// name entry, a pop-up menu. The dialog layer draws the panel (shadow,
// caption band, border) and runs the modal loop; the form builds its widgets
// with Dear ImGui each frame inside the panel's client area and says when it
// has finished.
//
// Forms live in ui/ because only this layer speaks ImGui. What a form shows
// and what its buttons do come from its model (save/, screens/), which owns
// the types the form reads; texts are Shift-JIS like every engine text.

#include <string>

#include "platform/input.h"

namespace kv {

class DialogUi;

class DialogForm {
 public:
  virtual ~DialogForm() = default;

  // The caption band's text (UTF-8); an empty caption means no band (a
  // pop-up menu).
  virtual std::string Caption() const = 0;
  // The client area in stage pixels, below the caption band.
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // Where the panel's top left goes; the default centres it on the stage.
  // Return false to keep the default.
  virtual bool Place(int* left, int* top) const { return false; }
  // Builds one frame's widgets. The ImGui context is current and the cursor
  // stands at the client area's top left. Texts go through ui.Glyphs so the
  // font atlas carries their characters.
  virtual void Build(DialogUi& ui) = 0;
  // True once the form has closed itself (an action done, Close pressed).
  virtual bool Finished() const = 0;
  // Escape, a press outside a pop-up menu, or the program ending: close
  // without action.
  virtual void Dismiss() = 0;
  // True when Escape is the form's own key (a nested prompt inside it);
  // otherwise Escape dismisses the form.
  virtual bool WantsEscape() const { return false; }
  // True when the form takes a game controller's button itself (a binding
  // being captured) instead of letting it navigate between the controls.
  virtual bool TakePadButton(PadButton button, bool down) { return false; }
  // False for a form that leaves the stage behind it undimmed (a pop-up menu).
  virtual bool DimsStage() const { return true; }
  // True when the last Build changed what the form shows after drawing it
  // (a row chosen, a prompt opened, a field reset): the layer builds the
  // frame once more, so the picture never lags one event behind.
  virtual bool WantsAnotherFrame() const { return false; }
};

}  // namespace kv
