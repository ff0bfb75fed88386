/*
 * Each pointer, wheel, key and character event is packed into a PanelInput and offered to the
 * panel through Taken, and next_ receives the original call only when that offer is refused. So an
 * event the panel takes never reaches the engine.
 */
#include "ui/panel_first.h"

namespace kv {

using Kind = PanelInput::Kind;

void PanelFirst::OnMouseDown(MouseButton button, int x, int y, KeyModifiers mods) {
  if (!Taken({Kind::MouseDown, button, x, y, 0, mods, {}})) next_.OnMouseDown(button, x, y, mods);
}
void PanelFirst::OnMouseUp(MouseButton button, int x, int y, KeyModifiers mods) {
  if (!Taken({Kind::MouseUp, button, x, y, 0, mods, {}})) next_.OnMouseUp(button, x, y, mods);
}
void PanelFirst::OnMouseMove(int x, int y, KeyModifiers mods) {
  // A move has no button of its own, so Left fills the button slot; the kind tells the panel which
  // event it is.
  if (!Taken({Kind::MouseMove, MouseButton::Left, x, y, 0, mods, {}})) next_.OnMouseMove(x, y, mods);
}
void PanelFirst::OnWheel(int delta, int x, int y, KeyModifiers mods) {
  // The wheel delta goes in the same PanelInput slot that key events use for the key code.
  if (!Taken({Kind::Wheel, MouseButton::Left, x, y, delta, mods, {}})) next_.OnWheel(delta, x, y, mods);
}
void PanelFirst::OnKeyDown(int keyCode, KeyModifiers mods) {
  // The backquote short-circuits before Taken, so its key-down is never offered at all. Its key-up
  // has no such exception and is offered like any other key.
  if (keyCode == key::Backquote || !Taken({Kind::KeyDown, MouseButton::Left, 0, 0, keyCode, mods, {}}))
    next_.OnKeyDown(keyCode, mods);
}
void PanelFirst::OnKeyUp(int keyCode, KeyModifiers mods) {
  if (!Taken({Kind::KeyUp, MouseButton::Left, 0, 0, keyCode, mods, {}})) next_.OnKeyUp(keyCode, mods);
}
void PanelFirst::OnChar(const std::string& sjis) {
  if (!Taken({Kind::Char, MouseButton::Left, 0, 0, 0, {}, sjis})) next_.OnChar(sjis);
}

}  // namespace kv
