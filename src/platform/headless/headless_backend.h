#pragma once
// The headless backend: the same engine without a window or a sound card.
// Time is virtual (sleeping advances it at once), input comes from an event
// script, dialogs are answered from the same script, and the last presented
// frame is kept so it can be written out.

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
#include "platform/event_source.h"
#include "platform/headless/event_script.h"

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
  HeadlessDisplay() : frame_(Bitmap::kStageWidth, Bitmap::kStageHeight) {}
  void Present(const Bitmap& stage, const Rect& area) override;
  void SetTitle(const char* sjisTitle) override { title_ = sjisTitle; }
  void SetPosition(int left, int top) override {}
  bool SetDisplayMode(DisplayMode mode) override {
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

  const Bitmap& frame() const { return frame_; }
  const std::string& title() const { return title_; }
  DisplayMode mode() const { return mode_; }
  int presentCount() const { return presentCount_; }
  int pointerX() const { return pointerX_; }
  int pointerY() const { return pointerY_; }
  int warpCount() const { return warpCount_; }

 private:
  Bitmap frame_;
  int pointerX_ = 0, pointerY_ = 0, warpCount_ = 0;
  std::string title_;
  DisplayMode mode_ = DisplayMode::Windowed;
  int presentCount_ = 0;
};

// Shared by the event source and the dialogs: dialog answers are taken from
// the script in order, whenever a dialog opens.
class EventQueue {
 public:
  explicit EventQueue(std::vector<ScriptedEvent> events) : events_(std::move(events)) {}
  // The next input event due at `nowMs` (dialog answers are skipped).
  const ScriptedEvent* NextDue(int64_t nowMs);
  // The next unused dialog answer, or nullptr.
  const ScriptedEvent* NextDialogAnswer();

 private:
  std::vector<ScriptedEvent> events_;
  std::vector<bool> used_ = std::vector<bool>(events_.size(), false);
  size_t nextInput_ = 0;
};

// Key events type their character after the key-down, as a keyboard does
// (letters, digits, blank, Return, Backspace, Escape, Tab); "char" events
// type text without a key, as an input method does.
class HeadlessEvents final : public EventSource {
 public:
  HeadlessEvents(VirtualClock& clock, EventQueue& queue) : clock_(clock), queue_(queue) {}
  void PumpEvents(InputSink& sink) override;

 private:
  VirtualClock& clock_;
  EventQueue& queue_;
  TimerSchedule timer_;
  KeyModifiers mods_;
  int lastX_ = 0, lastY_ = 0;  // where the wheel turns
};

// A modal dialog's answer is the next "dialog" event of the script; when it
// lies in the future the player took that long to answer, so the clock moves
// on to it. Without a scripted answer the default button (OK, Yes) is taken.
// Boxes with only OK (errors) print their text to stderr.
class HeadlessDialogs final : public Dialogs {
 public:
  HeadlessDialogs(VirtualClock& clock, EventQueue& queue, bool trace)
      : clock_(clock), queue_(queue), trace_(trace) {}
  DialogAnswer MessageBox(const std::string& text, const std::string& caption, DialogButtons buttons,
                          DialogIcon icon) override;

 private:
  VirtualClock& clock_;
  EventQueue& queue_;
  bool trace_;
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
      : queue(std::move(events)), events(clock, queue), dialogs(clock, queue, trace), audio(clock) {}
  VirtualClock clock;
  HeadlessDisplay display;
  EventQueue queue;
  HeadlessEvents events;
  HeadlessDialogs dialogs;
  HeadlessAudio audio;
};

}  // namespace kv
