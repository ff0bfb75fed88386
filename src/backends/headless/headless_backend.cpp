/*
 * Runs the engine's display, input, dialogs and sound against a virtual clock and a script of
 * events instead of a window and devices. HeadlessDisplay copies each present into a stage bitmap
 * and, while no dialog overlay is shown, into the visible frame, with an optional panel painted
 * over it. HeadlessEvents drains the script's due input events from the EventQueue into an input
 * sink, then reports terminate signals and timer ticks. HeadlessDialogs runs a dialog's own UI in
 * a loop that pumps the same events, takes scripted answers from the shared queue and sleeps the
 * clock to whatever is due next, while HeadlessAudio mixes sound frames as the clock advances.
 */
#include "backends/headless/headless_backend.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/sjis.h"
#include "backends/terminate_signal.h"
#include "ui/panel_first.h"

namespace kv {

// Copies the clipped rectangle row by row at 3 bytes per pixel, clipped against both the incoming
// stage and the frame, so an area reaching x 900 on a stage 640 wide copies only up to 640.
void HeadlessDisplay::Present(const Bitmap& stage, const Rect& area) {
  const int left = std::max(0, area.left), top = std::max(0, area.top);
  const int right = std::min({area.right, stage.Width(), frame_.Width()});
  const int bottom = std::min({area.bottom, stage.Height(), frame_.Height()});
  // A zero or negative width returns before the present is counted, while a zero height still
  // counts one with no pixels logged.
  if (right <= left) return;
  for (int y = top; y < bottom; ++y) {
    std::memcpy(stage_.Row(y) + left * 3, stage.Row(y) + left * 3, static_cast<size_t>(right - left) * 3);
    // Under a dialog overlay only the stage changes, so the dialog stays on screen and Draw later
    // composes it over the new stage.
    if (!overlaid_)
      std::memcpy(frame_.Row(y) + left * 3, stage.Row(y) + left * 3, static_cast<size_t>(right - left) * 3);
  }
  // A present under the panel: the panel goes over it again.
  if (!overlaid_ && paintPanel_ && left < panelArea_.right && right > panelArea_.left && top < panelArea_.bottom &&
      bottom > panelArea_.top)
    RedrawPanel();
  // HeadlessDialogs compares this count with the one it drew at, to redraw a dialog after the
  // engine presented beneath it.
  ++presentCount_;
  // The logged size is the clipped pixel count, so a 100 by 50 area logs 5000.
  log_.Record(1, static_cast<int64_t>(right - left) * std::max(0, bottom - top));
}

// Replaces the painter and its area and recomposes the frame at once; an empty painter leaves only
// the stage.
void HeadlessDisplay::SetPanel(std::function<void(Bitmap&)> paint, const Rect& area) {
  paintPanel_ = std::move(paint);
  panelArea_ = area;
  RedrawPanel();
}

void HeadlessDisplay::RedrawPanel() {
  // Under an overlay the frame belongs to the dialog; ClearOverlay paints the panel again when the
  // dialog goes.
  if (overlaid_) return;
  frame_ = stage_;
  if (paintPanel_) paintPanel_(frame_);
}

// Input events come out through the nextInput_ cursor, which steps over dialog answers and used
// events; each event returned is marked used.
const ScriptedEvent* EventQueue::NextDue(int64_t nowMs) {
  while (nextInput_ < events_.size()) {
    size_t i = nextInput_;
    if (used_[i] || events_[i].kind == ScriptedEvent::Kind::Dialog) {
      ++nextInput_;
      continue;
    }
    // Stopping at the first future event keeps input in script order: no event is delivered before
    // an earlier one that is not yet due.
    if (events_[i].timeMs > nowMs) return nullptr;
    used_[i] = true;
    ++nextInput_;
    return &events_[i];
  }
  return nullptr;
}

// Dialog answers are searched from the start each time because the input cursor passes over them
// without using them.
const ScriptedEvent* EventQueue::PeekDialogAnswer() const {
  for (size_t i = 0; i < events_.size(); ++i)
    if (!used_[i] && events_[i].kind == ScriptedEvent::Kind::Dialog) return &events_[i];
  return nullptr;
}

int64_t EventQueue::NextInputTime() const {
  for (size_t i = nextInput_; i < events_.size(); ++i)
    if (!used_[i] && events_[i].kind != ScriptedEvent::Kind::Dialog) return events_[i].timeMs;
  return -1;
}

const ScriptedEvent* EventQueue::NextDialogAnswer() {
  // Takes the same event PeekDialogAnswer would return and marks it used, so the next dialog gets
  // the next answer.
  for (size_t i = 0; i < events_.size(); ++i)
    if (!used_[i] && events_[i].kind == ScriptedEvent::Kind::Dialog) {
      used_[i] = true;
      return &events_[i];
    }
  return nullptr;
}

namespace {
// The character a key press types, as a keyboard would deliver it after the
// key itself: letters (upper case with Shift), digits, blank and the control
// characters of Return, Backspace, Escape and Tab.
std::string CharacterOfKey(int keyCode, KeyModifiers mods) {
  if (mods.alt) return {};  // Alt with a key is a command, not typing
  // Key codes 'A' to 'Z' are upper-case letters; without Shift 32 is added, so 'A' (65) types "a"
  // (97) and Shift with A types "A".
  if (keyCode >= 'A' && keyCode <= 'Z') return std::string(1, static_cast<char>(mods.shift ? keyCode : keyCode + 32));
  if (keyCode >= '0' && keyCode <= '9') return std::string(1, static_cast<char>(keyCode));
  switch (keyCode) {
    case key::Space: return " ";
    case key::Return: return "\r";
    case key::Backspace: return "\b";
    case key::Escape: return "\x1b";
    case key::Tab: return "\t";
    default: return {};
  }
}
}  // namespace

int HeadlessDisplay::ToolbarButtonNamed(const std::string& sjisCaption) const {
  // A strip that takes no presses makes every caption miss.
  if (!toolbarEnabled_) return -1;
  // The first button whose caption matches decides the result, and a greyed one gives -1.
  for (size_t i = 0; i < toolbar_.size(); ++i)
    if (toolbar_[i].caption == sjisCaption) return toolbar_[i].enabled ? static_cast<int>(i) : -1;
  return -1;
}

HeadlessEvents::HeadlessEvents(VirtualClock& clock, EventQueue& queue, const HeadlessDisplay& display)
    : clock_(clock), queue_(queue), display_(display) {
  InstallTerminateHandlers();
  // Deliver reports OnTerminate whenever the terminate-signal count moves away from this starting
  // value.
  signalsSeen_ = TerminateSignalsBeforeFirstSource();
}

void HeadlessEvents::PumpEvents(InputSink& sink) {
  // PanelFirst offers events to panel_ before the sink; panel_ stays null until OfferFirstTo is
  // called.
  PanelFirst panelFirst(panel_, sink);
  Deliver(panelFirst);
}

void HeadlessEvents::Deliver(InputSink& sink) {
  using Kind = ScriptedEvent::Kind;
  // Every event due at the current virtual time is delivered in this one pump, in script order.
  while (const ScriptedEvent* e = queue_.NextDue(clock_.NowMs())) {
    // Pointer events record their position, which later wheel events use.
    if (e->kind == Kind::Click || e->kind == Kind::RightClick || e->kind == Kind::Press ||
        e->kind == Kind::Release || e->kind == Kind::RightPress || e->kind == Kind::RightRelease ||
        e->kind == Kind::Move || e->kind == Kind::MiddlePress || e->kind == Kind::MiddleRelease) {
      // A real pointer passes over the place it presses: a press somewhere
      // new arrives after a move there, as hover-driven screens expect.
      if (e->kind != Kind::Move && (e->x != lastX_ || e->y != lastY_)) sink.OnMouseMove(e->x, e->y, mods_);
      lastX_ = e->x;
      lastY_ = e->y;
    }
    switch (e->kind) {
      case Kind::Click:
        sink.OnMouseDown(MouseButton::Left, e->x, e->y, mods_);
        sink.OnMouseUp(MouseButton::Left, e->x, e->y, mods_);
        break;
      case Kind::RightClick:
        sink.OnMouseDown(MouseButton::Right, e->x, e->y, mods_);
        sink.OnMouseUp(MouseButton::Right, e->x, e->y, mods_);
        break;
      case Kind::Press:
        sink.OnMouseDown(MouseButton::Left, e->x, e->y, mods_);
        break;
      case Kind::Release:
        sink.OnMouseUp(MouseButton::Left, e->x, e->y, mods_);
        break;
      case Kind::RightPress:
        sink.OnMouseDown(MouseButton::Right, e->x, e->y, mods_);
        break;
      case Kind::RightRelease:
        sink.OnMouseUp(MouseButton::Right, e->x, e->y, mods_);
        break;
      case Kind::MiddlePress:
        sink.OnMouseDown(MouseButton::Middle, e->x, e->y, mods_);
        break;
      case Kind::MiddleRelease:
        sink.OnMouseUp(MouseButton::Middle, e->x, e->y, mods_);
        break;
      case Kind::Move:
        sink.OnMouseMove(e->x, e->y, mods_);
        break;
      case Kind::Wheel:
        // The event's x field goes first, paired with the last pointer position rather than a
        // position of its own.
        sink.OnWheel(e->x, lastX_, lastY_, mods_);
        break;
      case Kind::KeyDown:
      case Kind::Key:
        // Modifiers are set before OnKeyDown and the typed character, so the Shift key's own down
        // reports Shift held and a following A types "A".
        if (e->keyCode == key::Shift) mods_.shift = true;
        if (e->keyCode == key::Ctrl) mods_.ctrl = true;
        if (e->keyCode == key::Alt) mods_.alt = true;
        sink.OnKeyDown(e->keyCode, mods_);
        if (std::string typed = keysType_ ? CharacterOfKey(e->keyCode, mods_) : std::string();
            !typed.empty())
          sink.OnChar(typed);
        // A Key event is a full press that falls through to the release below, while KeyDown
        // leaves the key held.
        if (e->kind == Kind::KeyDown) break;
        [[fallthrough]];
      case Kind::KeyUp:
        if (e->keyCode == key::Shift) mods_.shift = false;
        if (e->keyCode == key::Ctrl) mods_.ctrl = false;
        if (e->keyCode == key::Alt) mods_.alt = false;
        sink.OnKeyUp(e->keyCode, mods_);
        break;
      case Kind::Char:
        sink.OnChar(e->text);
        break;
      case Kind::Close:
        sink.OnCloseRequest();
        break;
      case Kind::Focus:
        // keyCode carries the focus state: nonzero means focus gained, 0 lost.
        sink.OnFocusChange(e->keyCode != 0);
        break;
      case Kind::Signal:
        // The signal goes through the real handler and reaches the sink only through the count
        // check after the loop.
        RaiseTerminateSignal(e->text.c_str());
        break;
      case Kind::Menu:
        sink.OnMenuCommand(e->text);
        break;
      case Kind::Toolbar:
        // A greyed button, or a strip that takes no presses, does nothing.
        if (const int index = display_.ToolbarButtonNamed(e->text); index >= 0) sink.OnToolbarButton(index);
        break;
      case Kind::Pad:
        sink.OnPadButton(static_cast<PadButton>(e->keyCode), true);
        sink.OnPadButton(static_cast<PadButton>(e->keyCode), false);
        break;
      case Kind::PadDown:
      case Kind::PadUp:
        sink.OnPadButton(static_cast<PadButton>(e->keyCode), e->kind == Kind::PadDown);
        break;
      case Kind::Axis:
        sink.OnPadAxis(static_cast<PadAxis>(e->keyCode), e->x);
        break;
      case Kind::Dialog:
        break;
    }
  }
  // Several signals in one pump give a single OnTerminate, since only a change in the count is
  // checked.
  if (const uint32_t signals = TerminateSignalCount(); signals != signalsSeen_) {
    signalsSeen_ = signals;
    sink.OnTerminate();
  }
  if (timer_.Due(clock_.NowMs())) sink.OnTimer();
}

namespace {
bool Affirmative(const std::string& answer) {
  // Only the first word counts: "ok some text" and "yes" are affirmative, while "cancel", "no" and
  // an empty answer are not.
  const std::string word = answer.substr(0, answer.find(' '));
  return word == "ok" || word == "yes";
}
}  // namespace

DialogAnswer HeadlessDialogs::MessageBox(const std::string& text, const std::string& caption,
                                         DialogButtons buttons, DialogIcon icon) {
  // An OK-only box has no choice to make, so it neither runs the dialog UI nor uses a scripted
  // answer.
  if (buttons == DialogButtons::Ok) {
    std::fprintf(stderr, "%s\n", SjisToUtf8(text).c_str());
    return DialogAnswer::Ok;
  }
  const DialogAnswer answer = ModalDialogs::MessageBox(text, caption, buttons, icon);
  // With tracing on, each answer is printed as the word a script would use for it.
  if (trace_) {
    const char* word = answer == DialogAnswer::Ok ? "ok" : answer == DialogAnswer::Cancel ? "cancel"
                     : answer == DialogAnswer::Yes ? "yes" : "no";
    std::fprintf(stderr, "dialog \"%s\": %s\n", SjisToUtf8(text).c_str(), word);
  }
  return answer;
}

std::optional<std::string> HeadlessDialogs::TextEntry(const std::string& caption, const std::string& prompt,
                                                      const std::string& initialSjis, size_t maxBytes) {
  std::optional<std::string> text = ModalDialogs::TextEntry(caption, prompt, initialSjis, maxBytes);
  if (trace_)
    std::fprintf(stderr, "dialog \"%s\": %s\n", SjisToUtf8(prompt).c_str(),
                 text ? ("ok " + SjisToUtf8(*text)).c_str() : "cancel");
  return text;
}

void HeadlessDialogs::Draw() {
  // The dialog is drawn over a copy of the stage, dimmed unless a form is up that asks for no
  // dimming.
  Bitmap composed = display_.stage();
  if (!ui().form() || ui().form()->DimsStage()) DialogUi::Dim(composed);
  ui().RasterizeInto(composed);
  display_.ShowOverlay(composed);
  drawnPresents_ = display_.presentCount();
}

void HeadlessDialogs::PanelChanged() {
  DialogUi* p = panel();
  if (!p) {
    // Without a panel the display's painter is cleared; an unchanged panel leaves the frame as it
    // is.
    display_.SetPanel({}, {});
    return;
  }
  if (!p->TakeChanged()) return;
  // The shadow reaches a few pixels past the panel.
  const Rect r = p->PanelRect();
  display_.SetPanel([p](Bitmap& frame) { p->RasterizeInto(frame); },
                    {r.left - 4, r.top - 4, r.right + 8, r.bottom + 8});
}

// Each turn sets the dialog's time, pumps due script events through the dialog's router, checks
// for a scripted answer, redraws if needed and sleeps the clock to the nearest of next input, next
// dialog line, run end and next timer tick.
void HeadlessDialogs::RunModal() {
  DialogUi& dialog = ui();
  bool keepShown = false;
  // Clears the changed flag because the Draw below already shows the dialog as it is.
  dialog.TakeChanged();
  Draw();
  for (;;) {
    dialog.SetNowMs(clock_.NowMs());
    events_.PumpEvents(router());
    if (dialog.answer()) break;
    const int64_t now = clock_.NowMs();
    // A dialog line answers only once its time has come, and one already past answers on the first
    // turn.
    if (const ScriptedEvent* scripted = queue_.PeekDialogAnswer(); scripted && scripted->timeMs <= now) {
      queue_.NextDialogAnswer();
      const std::string& answer = scripted->text;
      const bool yes = Affirmative(answer);
      // An affirmative line takes the default button and anything else the dismissing one, so
      // "yes" gives DefaultAnswer and "no" DismissAnswer.
      const DialogAnswer first = dialog.DefaultAnswer(), last = dialog.DismissAnswer();
      // "ok TEXT" gives a text entry its text.
      std::optional<std::string> text;
      // "ok Bob" gives a text entry the text "Bob" in Shift-JIS, while a bare "ok" passes no text.
      if (const size_t blank = answer.find(' '); yes && blank != std::string::npos)
        text = Utf8ToSjis(answer.substr(blank + 1));
      dialog.Answer(yes ? first : last, text);
      break;
    }
    if (dialog.TakeChanged() || display_.presentCount() != drawnPresents_) Draw();
    const ScriptedEvent* scripted = queue_.PeekDialogAnswer();
    int64_t next = queue_.NextInputTime();
    // The loop wakes for whichever comes first; input at 5000 and a dialog line at 3000 give 3000.
    if (scripted && (next < 0 || scripted->timeMs < next)) next = scripted->timeMs;
    if (next < 0) {
      // Nothing left in the script that could answer: the default button.
      dialog.Answer(dialog.DefaultAnswer());
      break;
    }
    // A wait past the run end is cut to the end, and once the clock is there the dialog is
    // dismissed but kept shown.
    if (runEndMs_ >= 0 && next > runEndMs_) {
      if (now >= runEndMs_) {
        // The run is over with the dialog up: it stays on the frame.
        dialog.Answer(dialog.DismissAnswer());
        keepShown = true;
        break;
      }
      next = runEndMs_;
    }
    // Sleeping advances the virtual clock at once, which also drives the audio; the timer bound
    // keeps ticks reaching the engine while the dialog waits.
    clock_.SleepUntil(std::min(next, events_.NextTimerMs()));
  }
  if (keepShown || terminated()) {
    Draw();
  } else {
    display_.ClearOverlay();
  }
}

}  // namespace kv

namespace kv {

void HeadlessAudio::Advance(int64_t fromMs, int64_t toMs) {
  // Frames up to `toMs`, counted from the start so that no rounding drifts.
  const int64_t target = toMs * kRate / 1000;
  // Frame counts come from absolute time: toMs 1 gives 44 and toMs 2 gives 88, so each step mixes
  // the difference and fractions never pile up.
  int64_t frames = target - framesDone_;
  framesDone_ = target;
  if (source_ == nullptr) {
    // With no source open, the capture gets silence for the elapsed frames, two zero samples per
    // frame.
    if (capturing_) captured_.resize(captured_.size() + static_cast<size_t>(frames) * 2, 0);
    return;
  }
  while (frames > 0) {
    // Mixing goes in chunks of at most 4096 frames, each frame two samples in buffer_.
    const int chunk = static_cast<int>(std::min<int64_t>(frames, 4096));
    buffer_.resize(static_cast<size_t>(chunk) * 2);
    source_->Mix(buffer_.data(), chunk);
    if (capturing_) captured_.insert(captured_.end(), buffer_.begin(), buffer_.end());
    frames -= chunk;
  }
}

}  // namespace kv
