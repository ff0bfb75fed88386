#pragma once
// What every backend's dialogs share: the dialog UI, the host, and the
// routing of events while a dialog is up. A backend only says how a dialog is
// shown and how its loop waits for the next event (RunModal).

#include <bitset>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "ui/dialog_ui.h"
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
  // The form the dialog layer makes for the model (ui/form_for.h).
  bool RunForm(FormModel& model) override;
  // A form made by the caller (tests, the dialog layer itself).
  bool RunForm(DialogForm& form);
  void SetFocusListener(std::function<void(const std::string& utf8)> listener) override {
    ui_.onFocusChanged = std::move(listener);
  }

  void ShowPanel(FormModel* model) override;
  // The form drawing the panel, nullptr while none is shown.
  DialogForm* panelForm() const { return panelForm_.get(); }
  bool PanelShown() const override { return panelForm_ != nullptr; }
  void RefreshPanel() override;
  bool OfferToPanel(const PanelInput& input) override;

  DialogUi& ui() { return ui_; }
  // The panel's own user interface while a panel is shown, else nullptr.
  DialogUi* panel() { return panelForm_ ? panel_.get() : nullptr; }

 protected:
  // Told after anything that may have changed the panel's picture (shown,
  // taken away, built again): the backend looks at panel() and its
  // TakeChanged and draws the window anew.
  virtual void PanelChanged() {}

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

  std::string fontFamily_;
  DialogUi ui_;
  Router router_{*this};
  // The panel has a user interface of its own, made when first shown.
  std::unique_ptr<DialogUi> panel_;
  FormModel* panelModel_ = nullptr;
  std::unique_ptr<DialogForm> panelForm_;  // made for panelModel_
  bool panelCaptured_ = false;  // a press began over the panel; its release is the panel's too
  bool swallowChar_ = false;    // the panel took a key; the character it types is the panel's
  std::bitset<512> panelKeys_;  // keys the panel took while down
  InputSink* host_ = nullptr;
  bool* busy_ = nullptr;
  bool terminated_ = false;
};

}  // namespace kv
