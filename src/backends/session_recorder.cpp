/*
 * Writes a session file a headless run can replay. SessionRecorder owns the file and appends one
 * flushed line per event or setting. RecordingSink stamps each input event with the clock's time
 * and writes it before forwarding it to the real sink. RecordingSettingsStore writes each setting
 * the first time it is read. MemorySettingsStore serves settings to a replay, and LockstepClock
 * gives the recorded engine virtual time. Lines written while no file is open are dropped.
 */
#include "backends/session_recorder.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace kv {

SessionRecorder::~SessionRecorder() {
  // Closes a file that Finish did not close; such a file has no end line.
  if (file_) std::fclose(file_);
}

bool SessionRecorder::Open(const std::string& path, uint32_t seed, std::string* error) {
  file_ = std::fopen(path.c_str(), "w");
  if (!file_) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  WriteLine("# kvengine session: replay with kvengine GAME_DIR --headless --events THIS_FILE");
  WriteLine("#! seed " + std::to_string(seed));
  WriteLine("#! chars separate");
  return true;
}

void SessionRecorder::WriteLine(const std::string& line) {
  if (!file_) return;
  std::fputs(line.c_str(), file_);
  std::fputc('\n', file_);
  std::fflush(file_);
}

void SessionRecorder::Record(const ScriptedEvent& event) { WriteLine(FormatScriptedEvent(event)); }

void SessionRecorder::RecordSetting(const RecordedSetting& setting) { WriteLine(FormatSettingDirective(setting)); }

void SessionRecorder::Finish(int64_t endMs) {
  if (!file_) return;
  // The end line goes in before the file closes; afterwards isOpen is false and further lines are
  // dropped.
  WriteLine("#! end " + std::to_string(endMs));
  std::fclose(file_);
  file_ = nullptr;
}

void RecordingSink::Write(ScriptedEvent::Kind kind, int x, int y, int keyCode, std::string text) {
  ScriptedEvent e;
  // The event carries the clock's current time, so with a LockstepClock it is the time of the pump
  // that delivered it.
  e.timeMs = clock_.NowMs();
  e.kind = kind;
  e.x = x;
  e.y = y;
  e.keyCode = keyCode;
  e.text = std::move(text);
  recorder_.Record(e);
}

namespace {
using Kind = ScriptedEvent::Kind;
Kind PressKind(MouseButton b) {
  // Any button other than left and right is recorded as the middle one.
  return b == MouseButton::Left ? Kind::Press : b == MouseButton::Right ? Kind::RightPress : Kind::MiddlePress;
}
Kind ReleaseKind(MouseButton b) {
  return b == MouseButton::Left ? Kind::Release : b == MouseButton::Right ? Kind::RightRelease : Kind::MiddleRelease;
}
}  // namespace

void RecordingSink::OnMouseDown(MouseButton button, int x, int y, KeyModifiers mods) {
  // Written before being passed on, so a setting the target first reads while handling the event
  // is recorded after it.
  Write(PressKind(button), x, y);
  target_.OnMouseDown(button, x, y, mods);
}
void RecordingSink::OnMouseUp(MouseButton button, int x, int y, KeyModifiers mods) {
  Write(ReleaseKind(button), x, y);
  target_.OnMouseUp(button, x, y, mods);
}
void RecordingSink::OnMouseMove(int x, int y, KeyModifiers mods) {
  Write(Kind::Move, x, y);
  target_.OnMouseMove(x, y, mods);
}
void RecordingSink::OnWheel(int delta, int x, int y, KeyModifiers mods) {
  // Only the delta is written, in the x slot; the pointer position is not recorded.
  Write(Kind::Wheel, delta);
  target_.OnWheel(delta, x, y, mods);
}
void RecordingSink::OnKeyDown(int keyCode, KeyModifiers mods) {
  // Keys without a name are none the engine acts on; the replay does without.
  if (!KeyName(keyCode).empty()) Write(Kind::KeyDown, 0, 0, keyCode);
  target_.OnKeyDown(keyCode, mods);
}
void RecordingSink::OnKeyUp(int keyCode, KeyModifiers mods) {
  if (!KeyName(keyCode).empty()) Write(Kind::KeyUp, 0, 0, keyCode);
  target_.OnKeyUp(keyCode, mods);
}
void RecordingSink::OnChar(const std::string& sjis) {
  Write(Kind::Char, 0, 0, 0, sjis);
  target_.OnChar(sjis);
}
void RecordingSink::OnCloseRequest() {
  Write(Kind::Close);
  target_.OnCloseRequest();
}
void RecordingSink::OnFocusChange(bool active) {
  // Sounds do not start while the window is in the background.
  Write(Kind::Focus, 0, 0, active ? 1 : 0);
  target_.OnFocusChange(active);
}
void RecordingSink::OnTerminate() {
  Write(Kind::Signal, 0, 0, 0, "TERM");
  target_.OnTerminate();
}
void RecordingSink::OnPadButton(PadButton button, bool down) {
  Write(down ? Kind::PadDown : Kind::PadUp, 0, 0, static_cast<int>(button));
  target_.OnPadButton(button, down);
}
void RecordingSink::OnPadAxis(PadAxis axis, int value) {
  // The axis value goes in the x slot and the axis number in the key code slot.
  Write(Kind::Axis, value, 0, static_cast<int>(axis));
  target_.OnPadAxis(axis, value);
}
void RecordingSink::OnMenuCommand(const std::string& item) {
  Write(Kind::Menu, 0, 0, 0, item);
  target_.OnMenuCommand(item);
}
void RecordingSink::OnToolbarButton(int index) {
  // The replay finds the button by its caption.
  if (toolbarCaption_) {
    // Without a caption source, or for a button with no caption, the press is not written but
    // still reaches the target.
    if (std::string caption = toolbarCaption_(index); !caption.empty())
      Write(Kind::Toolbar, 0, 0, 0, std::move(caption));
  }
  target_.OnToolbarButton(index);
}

namespace {
// Sections and names compare without regard to case; key paths too.
std::string SettingId(const std::string& key, const std::string& section, const std::string& name) {
  std::string id = key + '\n' + section + '\n' + name;
  // Lowercasing makes "Window" and "window" one id; the unsigned char cast keeps bytes above 127,
  // such as Shift-JIS, from reaching std::tolower as negative values.
  for (char& c : id) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return id;
}
}  // namespace

std::optional<std::string> RecordingSettingsStore::Read(const std::string& key, const std::string& section,
                                                        const std::string& name) {
  std::optional<std::string> value = inner_.Read(key, section, name);
  // insert runs before the value test, so a setting first read while missing is marked seen and is
  // never recorded later, even once it has a value.
  if (seen_.insert(SettingId(key, section, name)).second && value)
    recorder_.RecordSetting({key, section, name, *value});
  return value;
}

void RecordingSettingsStore::Write(const std::string& key, const std::string& section, const std::string& name,
                                   const std::string& value) {
  // Marking it seen means a setting the session writes before reading it is never recorded, since
  // the replay writes it again.
  seen_.insert(SettingId(key, section, name));
  inner_.Write(key, section, name, value);
}

std::optional<std::string> MemorySettingsStore::Read(const std::string& key, const std::string& section,
                                                     const std::string& name) {
  auto it = values_.find(SettingId(key, section, name));
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

void MemorySettingsStore::Write(const std::string& key, const std::string& section, const std::string& name,
                                const std::string& value) {
  values_[SettingId(key, section, name)] = value;
}

void LockstepClock::SleepUntil(int64_t ms) {
  // A sleep to a time the virtual clock has already reached returns at once, without touching the
  // real clock.
  if (ms <= now_) return;
  real_.SleepUntil(ms);
  // The virtual time lands exactly on the requested time, however late the real sleep returned: a
  // sleep from 100 to 116 reads 116 afterwards.
  now_ = ms;
}

// The time never moves back: with virtual 200, real 500 and limit 300 it becomes 300; with virtual
// 400 it stays 400.
void LockstepClock::CatchUp(int64_t limitMs) { now_ = std::max(now_, std::min(real_.NowMs(), limitMs)); }

}  // namespace kv
