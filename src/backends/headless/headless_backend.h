#pragma once
// The headless backend: the same engine without a window or a sound card.
// Time is virtual (sleeping advances it at once), input comes from an event
// script, dialogs run the real dialog code and are answered from the same
// script, and the window's picture (the stage, with a dialog over it while
// one is up) is kept so it can be written out.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/bitmap.h"
#include "platform/audio_device.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/display.h"
#include "backends/present_log.h"
#include "platform/event_source.h"
#include "backends/headless/event_script.h"
#include "ui/modal_dialogs.h"

namespace kv {

class VirtualClock final : public Clock {
 public:
  int64_t NowMs() override { return now_; }
  void SleepUntil(int64_t ms) override {
    if (ms <= now_) return;
    const int64_t from = now_;
    now_ = ms;
    if (onAdvance) onAdvance(from, now_);
  }
  void Advance(int64_t ms) { SleepUntil(now_ + ms); }
  // Told every time virtual time moves on (the headless sound plays then).
  std::function<void(int64_t fromMs, int64_t toMs)> onAdvance;

 private:
  int64_t now_ = 0;
};

class HeadlessDisplay final : public Display {
 public:
  HeadlessDisplay() : frame_(Bitmap::kStageWidth, Bitmap::kStageHeight), stage_(frame_) {}
  void Present(const Bitmap& stage, const Rect& area) override;
  void SetTitle(const char* sjisTitle) override { title_ = sjisTitle; }
  void SetPosition(int left, int top) override {}
  bool SetDisplayMode(DisplayMode mode) override {
    if (refuseModes_ && mode != DisplayMode::Windowed) return false;
    mode_ = mode;
    return true;
  }
  // There is no pointer to move: the position is only remembered.
  void WarpPointer(int x, int y) override {
    pointerX_ = x;
    pointerY_ = y;
    ++warpCount_;
  }
  int DesktopWidth() override { return 1920; }
  int DesktopHeight() override { return 1080; }
  // There is no strip to draw: the buttons are kept for the "toolbar" events.
  void SetToolbar(const std::vector<ToolbarButton>& buttons, bool panelEnabled) override {
    toolbar_ = buttons;
    toolbarEnabled_ = panelEnabled;
  }
  void ShowToolbarOverStage(bool shown) override { toolbarOverStage_ = shown; }
  // The index of the enabled button with this caption, or -1.
  int ToolbarButtonNamed(const std::string& sjisCaption) const;
  const std::vector<ToolbarButton>& toolbar() const { return toolbar_; }
  bool toolbarEnabled() const { return toolbarEnabled_; }
  bool toolbarOverStage() const { return toolbarOverStage_; }
  // Makes the next display-mode switches fail (a machine that refuses them).
  void RefuseDisplayModes(bool refuse) { refuseModes_ = refuse; }

  // What the window shows: the stage, or a dialog over the dimmed stage.
  const Bitmap& frame() const { return frame_; }
  // What the engine last presented, under any dialog.
  const Bitmap& stage() const { return stage_; }
  // A dialog's picture replaces the frame until ClearOverlay (presents go to
  // the stage meanwhile).
  void ShowOverlay(const Bitmap& composed) {
    frame_ = composed;
    overlaid_ = true;
  }
  void ClearOverlay() {
    frame_ = stage_;
    overlaid_ = false;
    if (paintPanel_) paintPanel_(frame_);
  }
  // A panel painted over every frame, within `area`, while no dialog is up
  // (the developer overlay); an empty painter takes it away.
  void SetPanel(std::function<void(Bitmap&)> paint, const Rect& area);
  // The panel's picture changed: the frame is composed again.
  void RedrawPanel();
  const std::string& title() const { return title_; }
  DisplayMode mode() const { return mode_; }
  int presentCount() const { return presentCount_; }
  int pointerX() const { return pointerX_; }
  int pointerY() const { return pointerY_; }
  int warpCount() const { return warpCount_; }

 private:
  Bitmap frame_;
  Bitmap stage_;
  bool overlaid_ = false;
  std::function<void(Bitmap&)> paintPanel_;
  Rect panelArea_;
  int pointerX_ = 0, pointerY_ = 0, warpCount_ = 0;
  std::string title_;
  DisplayMode mode_ = DisplayMode::Windowed;
  bool refuseModes_ = false;
  std::vector<ToolbarButton> toolbar_;
  bool toolbarEnabled_ = false, toolbarOverStage_ = false;
  PresentLog log_;  // KV_PRESENT_LOG: what a benchmark compares the window with
  int presentCount_ = 0;
};

// Shared by the event source and the dialogs: dialog answers are taken from
// the script in order, whenever a dialog opens.
class EventQueue {
 public:
  explicit EventQueue(std::vector<ScriptedEvent> events) : events_(std::move(events)) {}
  // The next input event due at `nowMs` (dialog answers are skipped).
  const ScriptedEvent* NextDue(int64_t nowMs);
  // The next unused dialog answer, or nullptr; Peek leaves it unused.
  const ScriptedEvent* NextDialogAnswer();
  const ScriptedEvent* PeekDialogAnswer() const;
  // The time of the next unused input event (not a dialog answer), or -1.
  int64_t NextInputTime() const;

 private:
  std::vector<ScriptedEvent> events_;
  std::vector<bool> used_ = std::vector<bool>(events_.size(), false);
  size_t nextInput_ = 0;
};

// Key events type their character after the key-down, as a keyboard does
// (letters, digits, blank, Return, Backspace, Escape, Tab); "char" events
// type text without a key, as an input method does. "signal" events raise a
// real signal at the process, which the pump then reports as OnTerminate like
// any other termination request.
class HeadlessEvents final : public EventSource {
 public:
  HeadlessEvents(VirtualClock& clock, EventQueue& queue, const HeadlessDisplay& display);
  void PumpEvents(InputSink& sink) override;
  // When the next timer tick is due.
  int64_t NextTimerMs() const { return timer_.NextDueMs(); }
  // Off for a recorded session, whose typed characters are events of their
  // own ("#! chars separate").
  void SetKeysTypeCharacters(bool on) { keysType_ = on; }
  // The UI layer that sees pointer and key events before the sink pumped
  // into (ui/panel_first.h), as the window's events do.
  void OfferFirstTo(Dialogs& dialogs) { panel_ = &dialogs; }

 private:
  void Deliver(InputSink& sink);

  Dialogs* panel_ = nullptr;
  VirtualClock& clock_;
  EventQueue& queue_;
  const HeadlessDisplay& display_;
  TimerSchedule timer_;
  KeyModifiers mods_;
  int lastX_ = 0, lastY_ = 0;  // where the wheel turns
  uint32_t signalsSeen_ = 0;
  bool keysType_ = true;
};

// The dialogs run the same dialog code as the window, drawn into the
// display's frame, and are answered from the event script. While a dialog is
// up the virtual clock runs on (the timer keeps ticking into the engine) and
// the script's events reach the dialog as they fall due, so a click on a
// button or a Return or Escape key answers it; the next unused "dialog" line
// answers it when its time comes (at once if that time has passed). When the
// script holds neither, the default button is taken at once. A dialog still
// up when the run's time is over is left on the frame and takes its
// dismissing answer. Boxes with only OK (errors) print their text to stderr
// and are answered at once.
class HeadlessDialogs final : public ModalDialogs {
 public:
  HeadlessDialogs(VirtualClock& clock, EventQueue& queue, HeadlessEvents& events, HeadlessDisplay& display,
                  bool trace)
      : clock_(clock), queue_(queue), events_(events), display_(display), trace_(trace) {}
  DialogAnswer MessageBox(const std::string& text, const std::string& caption, DialogButtons buttons,
                          DialogIcon icon) override;
  std::optional<std::string> TextEntry(const std::string& caption, const std::string& prompt,
                                       const std::string& initialSjis, size_t maxBytes) override;
  // The run ends at this time (-1: no limit).
  void SetRunEnd(int64_t ms) { runEndMs_ = ms; }

 protected:
  void RunModal() override;

 private:
  void Draw();
  void PanelChanged() override;

  VirtualClock& clock_;
  EventQueue& queue_;
  HeadlessEvents& events_;
  HeadlessDisplay& display_;
  bool trace_;
  int64_t runEndMs_ = -1;
  int drawnPresents_ = -1;
};

// A sound card on the virtual clock: as time advances it pulls exactly the
// frames that time holds from the mixer, and keeps them when asked to, so a
// run can be listened to afterwards (44,100 Hz stereo).
class HeadlessAudio final : public AudioDevice {
 public:
  static constexpr int kRate = 44100;

  explicit HeadlessAudio(VirtualClock& clock) {
    clock.onAdvance = [this](int64_t from, int64_t to) { Advance(from, to); };
  }
  bool HasOutput() override { return true; }
  bool Open(AudioSource& source) override {
    source_ = &source;
    return true;
  }
  void Close() override { source_ = nullptr; }
  int SampleRate() const override { return kRate; }
  bool isOpen() const { return source_ != nullptr; }

  // Keeps everything played from now on.
  void StartCapture() { capturing_ = true; }
  const std::vector<int16_t>& captured() const { return captured_; }

 private:
  void Advance(int64_t fromMs, int64_t toMs);

  AudioSource* source_ = nullptr;
  bool capturing_ = false;
  std::vector<int16_t> captured_;
  std::vector<int16_t> buffer_;
  int64_t framesDone_ = 0;
};

// Everything of the headless backend, built from an event script.
struct HeadlessBackend {
  explicit HeadlessBackend(std::vector<ScriptedEvent> events, bool trace = false)
      : queue(std::move(events)), events(clock, queue, display), dialogs(clock, queue, this->events, display, trace),
        audio(clock) {
    this->events.OfferFirstTo(dialogs);
  }
  VirtualClock clock;
  HeadlessDisplay display;
  EventQueue queue;
  HeadlessEvents events;
  HeadlessDialogs dialogs;
  HeadlessAudio audio;
};

}  // namespace kv
