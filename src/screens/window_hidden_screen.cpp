/*
 * Keeps itself on the screen stack while the message window is hidden. Pressing hide-window again
 * pops it and shows the window; other actions go to Screen.
 */
#include "screens/window_hidden_screen.h"

#include "core/screen_stack.h"
#include "logic/expressions.h"
#include "text/message_window.h"

namespace kv {

void WindowHiddenScreen::Open() {
  // Opening twice, or when HideWindow returns false, does nothing.
  if (screens_.Contains(*this) || !messageWindow_.HideWindow()) return;
  screens_.Push(*this);
}

void WindowHiddenScreen::Close() {
  if (!screens_.Contains(*this)) return;
  screens_.Remove(*this);
  messageWindow_.ShowHiddenWindow();
  // The menus disabled while the window was hidden come back.
  if (expressions_.onMenuStateChanged) expressions_.onMenuStateChanged();
}

bool WindowHiddenScreen::OnAction(Action action) {
  if (action != Action::HideWindow) return Screen::OnAction(action);
  Close();
  return true;
}

}  // namespace kv
