/*
 * Runs every dialog the engine asks for through one shared DialogUi. MessageBox, TextEntry and
 * RunForm open their dialog on ui_, call Run, read the answer, then Close, in that order. Run
 * holds the host's busy flag while the backend's RunModal pumps events into Router, which sends
 * input to ui_ and passes the timer, focus, expose and termination on to the host. A second
 * DialogUi, made the first time a panel is shown, draws a non-modal panel form; OfferToPanel
 * decides for each event whether the panel takes it, keeping track of a captured press, keys held
 * down and the character that follows a taken key.
 */
#include "ui/modal_dialogs.h"

#include "ui/form_for.h"

namespace kv {

// The font family is copied into fontFamily_ before it is moved into ui_ (members are initialised
// in declaration order), so the panel's DialogUi can be made with it later.
ModalDialogs::ModalDialogs(std::string fontFamily) : fontFamily_(fontFamily), ui_(std::move(fontFamily)) {}

void ModalDialogs::SetHost(InputSink& sink, bool& busy) {
  // Only addresses are kept, so the sink and the flag must outlive every dialog run.
  host_ = &sink;
  busy_ = &busy;
}

void ModalDialogs::Run() {
  // Once the program is ending, no dialog waits for a player any more.
  if (terminated_) {
    // After a termination nothing is shown: the dialog gets its dismissing answer at once.
    ui_.Answer(ui_.DismissAnswer());
    return;
  }
  // The old value is restored, so a nested Run leaves an outer busy flag set.
  const bool wasBusy = busy_ ? *busy_ : false;
  if (busy_) *busy_ = true;
  RunModal();
  if (busy_) *busy_ = wasBusy;
}

DialogAnswer ModalDialogs::MessageBox(const std::string& text, const std::string& caption, DialogButtons buttons,
                                      DialogIcon icon) {
  ui_.OpenMessage(text, caption, buttons, icon);
  Run();
  // No answer at all counts as the dismissing answer.
  const DialogAnswer answer = ui_.answer().value_or(ui_.DismissAnswer());
  ui_.Close();
  return answer;
}

std::optional<std::string> ModalDialogs::TextEntry(const std::string& caption, const std::string& prompt,
                                                   const std::string& initialSjis, size_t maxBytes) {
  ui_.OpenTextEntry(caption, prompt, initialSjis, maxBytes);
  Run();
  // Only Ok yields text; Cancel, or no answer, gives nullopt.
  const DialogAnswer answer = ui_.answer().value_or(DialogAnswer::Cancel);
  std::optional<std::string> text;
  if (answer == DialogAnswer::Ok) text = ui_.text();
  ui_.Close();
  return text;
}

bool ModalDialogs::RunForm(FormModel& model) {
  const std::unique_ptr<DialogForm> form = FormFor(model);
  // A model with no form returns false without showing anything.
  return form ? RunForm(*form) : false;
}

bool ModalDialogs::RunForm(DialogForm& form) {
  ui_.OpenForm(form);
  Run();
  // A form closed without an answer counts as Cancel, so only Ok returns true.
  if (!ui_.answer()) ui_.Answer(DialogAnswer::Cancel);
  const bool finished = ui_.answer() == DialogAnswer::Ok;
  ui_.Close();
  return finished;
}

void ModalDialogs::ShowPanel(FormModel* model) {
  // Showing the same model again, nullptr included, changes nothing.
  if (model == panelModel_) return;
  if (!panel_) panel_ = std::make_unique<DialogUi>(fontFamily_);
  // Closed before panelForm_ is reassigned below, because that assignment destroys the form the
  // panel has open.
  if (panelForm_) panel_->Close();
  panelModel_ = model;
  panelForm_ = model ? FormFor(*model) : nullptr;
  // Capture and key tracking are reset, so a press or key held on the old panel does not carry
  // over to the new one.
  panelCaptured_ = swallowChar_ = false;
  panelKeys_.reset();
  if (panelForm_) panel_->OpenForm(*panelForm_);
  PanelChanged();
}

void ModalDialogs::RefreshPanel() {
  // Under a modal dialog the panel is not drawn: nothing to show anew.
  if (!panelForm_ || ui_.open()) return;
  panel_->Refresh();
  PanelChanged();
}

bool ModalDialogs::OfferToPanel(const PanelInput& in) {
  // While a modal dialog is open the panel takes nothing, and every event goes to the game.
  if (!panelForm_ || ui_.open()) return false;
  DialogUi& p = *panel_;
  const Rect r = p.PanelRect();
  // The rectangle is half-open: right and bottom are outside it.
  const bool over = in.x >= r.left && in.x < r.right && in.y >= r.top && in.y < r.bottom;
  // Keeps key codes inside the 512-bit panelKeys_ set.
  const bool keyInRange = in.value >= 0 && static_cast<size_t>(in.value) < panelKeys_.size();
  bool taken = false;
  using K = PanelInput::Kind;
  switch (in.kind) {
    case K::MouseMove:
      // Moves reach the panel wherever they are, so what it lights follows
      // the pointer off it.
      p.MouseMove(in.x, in.y);
      taken = panelCaptured_ || over;
      break;
    case K::MouseDown:
      if (over) {
        if (in.button == MouseButton::Left) p.MouseButton(true, in.x, in.y);
        if (in.button == MouseButton::Right) p.RightButton(true, in.x, in.y);
        // Captured, so the release goes to the panel even if it happens off it.
        panelCaptured_ = taken = true;
      } else if (p.EditingText()) {
        // A press on the game ends the editing (the value typed is dropped)
        // and goes on to the game.
        p.MouseButton(true, in.x, in.y);
        p.MouseButton(false, in.x, in.y);
      }
      break;
    case K::MouseUp:
      if (panelCaptured_) {
        if (in.button == MouseButton::Left) p.MouseButton(false, in.x, in.y);
        if (in.button == MouseButton::Right) p.RightButton(false, in.x, in.y);
        panelCaptured_ = false;
        taken = true;
      }
      break;
    case K::Wheel:
      if (over) {
        p.Wheel(in.value);
        taken = true;
      }
      break;
    case K::KeyDown:
      if (keyInRange && p.EditingText()) {
        p.KeyDown(in.value, in.mods);
        // Remembered, so the release of this key goes to the panel too, even if editing has ended
        // by then.
        panelKeys_.set(static_cast<size_t>(in.value));
        taken = true;
      }
      break;
    case K::KeyUp:
      if (keyInRange && panelKeys_.test(static_cast<size_t>(in.value))) {
        p.KeyUp(in.value);
        panelKeys_.reset(static_cast<size_t>(in.value));
        taken = true;
      }
      break;
    case K::Char:
      if (swallowChar_ || p.EditingText()) {
        p.Char(in.text);
        taken = true;
      }
      break;
  }
  // Set only right after a taken KeyDown, so just the character that key types goes to the panel;
  // any other event clears it.
  swallowChar_ = in.kind == K::KeyDown && taken;
  // Moves and presses can change what the panel shows even when it takes none of them.
  if (taken || in.kind == K::MouseMove || in.kind == K::MouseDown) PanelChanged();
  return taken;
}

void ModalDialogs::Router::OnMouseDown(MouseButton button, int x, int y, KeyModifiers) {
  if (button == MouseButton::Left) owner_.ui_.MouseButton(true, x, y);
  if (button == MouseButton::Right) owner_.ui_.RightButton(true, x, y);
}
void ModalDialogs::Router::OnMouseUp(MouseButton button, int x, int y, KeyModifiers) {
  if (button == MouseButton::Left) owner_.ui_.MouseButton(false, x, y);
  if (button == MouseButton::Right) owner_.ui_.RightButton(false, x, y);
}
void ModalDialogs::Router::OnWheel(int delta, int, int, KeyModifiers) { owner_.ui_.Wheel(delta); }
void ModalDialogs::Router::OnMouseMove(int x, int y, KeyModifiers) { owner_.ui_.MouseMove(x, y); }
void ModalDialogs::Router::OnKeyDown(int keyCode, KeyModifiers mods) { owner_.ui_.KeyDown(keyCode, mods); }
void ModalDialogs::Router::OnKeyUp(int keyCode, KeyModifiers) { owner_.ui_.KeyUp(keyCode); }
void ModalDialogs::Router::OnChar(const std::string& sjis) { owner_.ui_.Char(sjis); }
void ModalDialogs::Router::OnPadButton(PadButton button, bool down) { owner_.ui_.PadButton(button, down); }
void ModalDialogs::Router::OnPadAxis(PadAxis axis, int value) { owner_.ui_.PadAxis(axis, value); }
void ModalDialogs::Router::OnTimer() {
  if (owner_.host_) owner_.host_->OnTimer();
}
void ModalDialogs::Router::OnFocusChange(bool active) {
  if (owner_.host_) owner_.host_->OnFocusChange(active);
}
void ModalDialogs::Router::OnExpose() {
  if (owner_.host_) owner_.host_->OnExpose();
}
void ModalDialogs::Router::OnTerminate() {
  owner_.terminated_ = true;
  // Answering here ends the backend's RunModal loop; an answer already given is kept.
  if (!owner_.ui_.answer()) owner_.ui_.Answer(owner_.ui_.DismissAnswer());
  if (owner_.host_) owner_.host_->OnTerminate();
}

}  // namespace kv
