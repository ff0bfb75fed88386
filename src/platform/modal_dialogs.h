#pragma once
// What every backend's dialogs share: the dialog UI, the host, and the
// routing of events while a dialog is up. A backend only says how a dialog is
// shown and how its loop waits for the next event (RunModal).

#include <cstddef>
#include <optional>
#include <string>

#include "platform/dialog_ui.h"
#include "platform/dialogs.h"
#include "platform/input.h"

namespace kv {

class ModalDialogs : public Dialogs {
 public:
  explicit ModalDialogs(std::string fontFamily = {});

  void SetHost(InputSink& sink, bool& busy) override;
  DialogAnswer MessageBox(const std::string& text, const std::string& caption, DialogButtons buttons,
                          DialogIcon icon) override;
  std::optional<std::string> TextEntry(const std::string& caption, const std::string& prompt,
                                       const std::string& initialSjis, size_t maxBytes) override;
  bool RunForm(DialogForm& form) override;
  void SetFocusListener(std::function<void(const std::string& utf8)> listener) override {
    ui_.onFocusChanged = std::move(listener);
  }

  DialogUi& ui() { return ui_; }

 protected:
  // Shows the open dialog and pumps the window's events into router() until
  // ui().answer() is set; then takes the dialog off the window.
  virtual void RunModal() = 0;

  // The sink a modal loop pumps into: mouse, keys and characters to the
  // dialog, the timer, focus, exposes and termination on to the host. A
  // termination answers the dialog with its dismissing answer first.
  InputSink& router() { return router_; }
  // True once a termination arrived while a dialog was up.
  bool terminated() const { return terminated_; }

 private:
  class Router final : public InputSink {
   public:
    explicit Router(ModalDialogs& owner) : owner_(owner) {}
    void OnMouseDown(MouseButton button, int x, int y, KeyModifiers mods) override;
    void OnMouseUp(MouseButton button, int x, int y, KeyModifiers mods) override;
    void OnMouseMove(int x, int y, KeyModifiers mods) override;
    void OnWheel(int delta, int x, int y, KeyModifiers mods) override;
    void OnKeyDown(int keyCode, KeyModifiers mods) override;
    void OnKeyUp(int keyCode, KeyModifiers mods) override;
    void OnChar(const std::string& sjis) override;
    void OnPadButton(PadButton button, bool down) override;
    void OnPadAxis(PadAxis axis, int value) override;
    // The close box while a dialog is up does nothing: the dialog is answered first.
    void OnCloseRequest() override {}
    void OnTimer() override;
    void OnFocusChange(bool active) override;
    void OnExpose() override;
    void OnTerminate() override;

   private:
    ModalDialogs& owner_;
  };

  // Runs the open dialog with `busy` held; false when it must not be shown
  // (the program is ending): then the dismissing answer stands.
  void Run();

  DialogUi ui_;
  Router router_{*this};
  InputSink* host_ = nullptr;
  bool* busy_ = nullptr;
  bool terminated_ = false;
};

}  // namespace kv
