#pragma once
// Recording a session in the window so that a headless run replays it.
//
// Every input event the window hands the engine is written, with the
// engine's time, as a line of an event script (event_script.h), together
// with the random seed and every player setting as the session first read
// it. `kvengine --headless --events FILE` then plays the same session.
//
// The replay is exact because the recorded engine runs on the same kind of
// time as a headless one: a LockstepClock is a virtual clock that moves only
// when the engine sleeps (or a dialog waits), paced by the real clock. The
// engine so sees the same times in the window as in the replay, and an event
// is written with the time of the pump that delivered it. The window takes
// input only at the first pump of each millisecond, since the replay hands an
// event to the first pump that reaches its time.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "platform/clock.h"
#include "backends/headless/event_script.h"
#include "platform/input.h"
#include "platform/settings_store.h"

namespace kv {

class SessionRecorder {
 public:
  SessionRecorder() = default;
  ~SessionRecorder();
  SessionRecorder(const SessionRecorder&) = delete;
  SessionRecorder& operator=(const SessionRecorder&) = delete;

  // Creates (or empties) the file and writes the header; false with *error.
  bool Open(const std::string& path, uint32_t seed, std::string* error);
  bool isOpen() const { return file_ != nullptr; }
  // Each line reaches the file at once, so a session that crashes keeps
  // everything up to the crash.
  void Record(const ScriptedEvent& event);
  void RecordSetting(const RecordedSetting& setting);
  // The time the session ended; closes the file.
  void Finish(int64_t endMs);

 private:
  void WriteLine(const std::string& line);
  std::FILE* file_ = nullptr;
};

// Passes every event on to `target`, writing first what a replay needs (the
// timer and exposure are the window's own and are not written).
class RecordingSink final : public InputSink {
 public:
  // `toolbarCaption` names the toolbar button of an index (Shift-JIS).
  RecordingSink(SessionRecorder& recorder, Clock& clock, InputSink& target,
                std::function<std::string(int)> toolbarCaption = {})
      : recorder_(recorder), clock_(clock), target_(target), toolbarCaption_(std::move(toolbarCaption)) {}

  void OnMouseDown(MouseButton button, int x, int y, KeyModifiers mods) override;
  void OnMouseUp(MouseButton button, int x, int y, KeyModifiers mods) override;
  void OnMouseMove(int x, int y, KeyModifiers mods) override;
  void OnWheel(int delta, int x, int y, KeyModifiers mods) override;
  void OnKeyDown(int keyCode, KeyModifiers mods) override;
  void OnKeyUp(int keyCode, KeyModifiers mods) override;
  void OnChar(const std::string& sjis) override;
  void OnCloseRequest() override;
  void OnTimer() override { target_.OnTimer(); }
  void OnFocusChange(bool active) override;
  void OnExpose() override { target_.OnExpose(); }
  void OnTerminate() override;
  void OnPadButton(PadButton button, bool down) override;
  void OnPadAxis(PadAxis axis, int value) override;
  void OnMenuCommand(const std::string& item) override;
  void OnToolbarButton(int index) override;

 private:
  void Write(ScriptedEvent::Kind kind, int x = 0, int y = 0, int keyCode = 0, std::string text = {});

  SessionRecorder& recorder_;
  Clock& clock_;
  InputSink& target_;
  std::function<std::string(int)> toolbarCaption_;
};

// The player's settings store, noting each value the first time the session
// reads it (unless the session wrote it first, which the replay does again).
class RecordingSettingsStore final : public SettingsStore {
 public:
  RecordingSettingsStore(SettingsStore& inner, SessionRecorder& recorder) : inner_(inner), recorder_(recorder) {}
  std::optional<std::string> Read(const std::string& key, const std::string& section,
                                  const std::string& name) override;
  void Write(const std::string& key, const std::string& section, const std::string& name,
             const std::string& value) override;

 private:
  SettingsStore& inner_;
  SessionRecorder& recorder_;
  std::set<std::string> seen_;
};

// Settings held in memory only: a replay plays with the recorded settings
// and leaves the player's files alone.
class MemorySettingsStore final : public SettingsStore {
 public:
  std::optional<std::string> Read(const std::string& key, const std::string& section,
                                  const std::string& name) override;
  void Write(const std::string& key, const std::string& section, const std::string& name,
             const std::string& value) override;

 private:
  std::map<std::string, std::string> values_;
};

// A virtual clock paced by a real one: NowMs() moves only when the engine
// sleeps (to exactly the time it asked for, after the real clock got there)
// or when CatchUp is called, so the engine sees the times a headless run
// would see. After a stall the engine's sleeps return at once until the
// virtual time has caught up with the real one.
class LockstepClock final : public Clock {
 public:
  explicit LockstepClock(Clock& real) : real_(real) {}
  int64_t NowMs() override { return now_; }
  void SleepUntil(int64_t ms) override;
  CalendarTime LocalTime() override { return real_.LocalTime(); }
  // Moves the virtual time on to the real time, but not past `limitMs`.
  void CatchUp(int64_t limitMs);
  int64_t RealNowMs() { return real_.NowMs(); }

 private:
  Clock& real_;
  int64_t now_ = 0;
};

}  // namespace kv
