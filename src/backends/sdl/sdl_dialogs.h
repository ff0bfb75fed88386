#pragma once

#include "ui/modal_dialogs.h"

namespace kv {

class SdlEvents;
class SdlWindow;

// The dialogs in the game window: the stage dimmed, the dialog over it. The
// loop draws only when the dialog's picture changed (or the window needs it)
// and otherwise sleeps in SDL until an event or the next timer tick.
class SdlDialogs final : public ModalDialogs {
 public:
  SdlDialogs(SdlWindow& window, SdlEvents& events) : window_(window), events_(events) {}

 protected:
  void PanelChanged() override;

  void RunModal() override;

 private:
  // An input method's candidate list opens under the text field.
  void PlaceInputMethod(const DialogUi& dialog);

  SdlWindow& window_;
  SdlEvents& events_;
};

}  // namespace kv
