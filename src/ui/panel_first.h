#pragma once
// The UI layer's look at each input event before the engine's: a filter
// between the window's events and the engine's sink that offers every
// pointer, wheel, key and character event to the developer panel
// (Dialogs::OfferToPanel) and passes on only what the panel did not take,
// as Dear ImGui's backends check WantCaptureMouse before the application
// sees an event. Everything else (the timer, focus, exposes, closing, the
// pad, the menus and the strip) goes on untouched.
//
// The backends put one around the sink they pump into, so the headless runs
// see exactly what a window does.

#include <string>

#include "platform/dialogs.h"
#include "platform/input.h"

namespace kv {

class PanelFirst final : public InputSink {
 public:
  // No dialogs: every event goes on.
  PanelFirst(Dialogs* dialogs, InputSink& next) : dialogs_(dialogs), next_(next) {}

  void OnMouseDown(MouseButton button, int x, int y, KeyModifiers mods) override;
  void OnMouseUp(MouseButton button, int x, int y, KeyModifiers mods) override;
  void OnMouseMove(int x, int y, KeyModifiers mods) override;
  void OnWheel(int delta, int x, int y, KeyModifiers mods) override;
  // The developer overlay's own key (the backquote) always reaches the
  // engine, which shows and hides the panel with it.
  void OnKeyDown(int keyCode, KeyModifiers mods) override;
  void OnKeyUp(int keyCode, KeyModifiers mods) override;
  void OnChar(const std::string& sjis) override;
  void OnCloseRequest() override { next_.OnCloseRequest(); }
  void OnTimer() override { next_.OnTimer(); }
  void OnFocusChange(bool active) override { next_.OnFocusChange(active); }
  void OnExpose() override { next_.OnExpose(); }
  void OnTerminate() override { next_.OnTerminate(); }
  void OnPadButton(PadButton button, bool down) override { next_.OnPadButton(button, down); }
  void OnPadAxis(PadAxis axis, int value) override { next_.OnPadAxis(axis, value); }
  void OnMenuCommand(const std::string& item) override { next_.OnMenuCommand(item); }
  void OnToolbarButton(int index) override { next_.OnToolbarButton(index); }

 private:
  bool Taken(const PanelInput& input) { return dialogs_ != nullptr && dialogs_->OfferToPanel(input); }

  Dialogs* dialogs_;
  InputSink& next_;
};

}  // namespace kv
