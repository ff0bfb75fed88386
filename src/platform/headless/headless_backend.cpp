/*
 * Implements the headless parts. The display copies presented areas into a kept frame, and the
 * queue hands script events out by time to the event source and in file order to the dialogs. The
 * event source turns due events into InputSink calls and then fires the 55 ms timer, while the
 * audio pulls mixer frames for each stretch of virtual time. The queue's used flags are shared
 * between both readers, so an event is handed out at most once, as input or as a dialog answer.
 */
#include "platform/headless/headless_backend.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/sjis.h"

namespace kv {

void HeadlessDisplay::Present(const Bitmap& stage, const Rect& area) {
  // Clips the area to both bitmaps, 3 bytes per pixel: {-10, 0, 900, 600} on the 800 x 600 stage
  // copies columns 0..799, 2400 bytes per row.
  const int left = std::max(0, area.left), top = std::max(0, area.top);
  const int right = std::min({area.right, stage.Width(), frame_.Width()});
  const int bottom = std::min({area.bottom, stage.Height(), frame_.Height()});
  // A zero or negative width returns without counting a present; an empty height copies nothing
  // but still counts one.
  if (right <= left) return;
  for (int y = top; y < bottom; ++y)
    std::memcpy(frame_.Row(y) + left * 3, stage.Row(y) + left * 3, static_cast<size_t>(right - left) * 3);
  ++presentCount_;
}

const ScriptedEvent* EventQueue::NextDue(int64_t nowMs) {
  // nextInput_ only moves forward, and the loop stops at the first future event, so input is
  // handed out in file order, which the parser keeps in time order; used and dialog events are
  // passed over.
  while (nextInput_ < events_.size()) {
    size_t i = nextInput_;
    if (used_[i] || events_[i].kind == ScriptedEvent::Kind::Dialog) {
      ++nextInput_;
      continue;
    }
    if (events_[i].timeMs > nowMs) return nullptr;
    used_[i] = true;
    ++nextInput_;
    return &events_[i];
  }
  return nullptr;
}

// Scans from the start on every call and ignores time, so the earliest unused dialog event
// answers, however far ahead it lies.
const ScriptedEvent* EventQueue::NextDialogAnswer() {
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
  // Letter key codes are upper-case ASCII; without Shift, adding 32 gives lower case, so 'A' (65)
  // types 'a' (97).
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

void HeadlessEvents::PumpEvents(InputSink& sink) {
  using Kind = ScriptedEvent::Kind;
  // Drains every event due now in one call; the virtual clock does not move while pumping.
  while (const ScriptedEvent* e = queue_.NextDue(clock_.NowMs())) {
    if (e->kind == Kind::Click || e->kind == Kind::RightClick || e->kind == Kind::Press ||
        e->kind == Kind::Release || e->kind == Kind::RightPress || e->kind == Kind::RightRelease ||
        e->kind == Kind::Move) {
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
      case Kind::Move:
        sink.OnMouseMove(e->x, e->y, mods_);
        break;
      case Kind::Wheel:
        // The wheel turns at the last position given by a pointer event, 0, 0 before any.
        sink.OnWheel(e->x, lastX_, lastY_, mods_);
        break;
      case Kind::KeyDown:
      case Kind::Key:
        // Modifiers are set before the key-down and the typed character, so "keydown Shift"
        // followed by "key A" types "A".
        if (e->keyCode == key::Shift) mods_.shift = true;
        if (e->keyCode == key::Ctrl) mods_.ctrl = true;
        sink.OnKeyDown(e->keyCode, mods_);
        if (std::string typed = CharacterOfKey(e->keyCode, mods_); !typed.empty()) sink.OnChar(typed);
        if (e->kind == Kind::KeyDown) break;
        [[fallthrough]];
      case Kind::KeyUp:
        // Cleared before OnKeyUp, so the release of Shift itself reports Shift as up.
        if (e->keyCode == key::Shift) mods_.shift = false;
        if (e->keyCode == key::Ctrl) mods_.ctrl = false;
        sink.OnKeyUp(e->keyCode, mods_);
        break;
      case Kind::Char:
        sink.OnChar(e->text);
        break;
      case Kind::Close:
        sink.OnCloseRequest();
        break;
      case Kind::Dialog:
        break;
    }
  }
  // Checked once per pump, after the events; however many periods have passed, TimerSchedule
  // yields one tick.
  if (timer_.Due(clock_.NowMs())) sink.OnTimer();
}

DialogAnswer HeadlessDialogs::MessageBox(const std::string& text, const std::string& caption,
                                         DialogButtons buttons, DialogIcon icon) {
  // OK-only boxes print and return without using a scripted answer.
  if (buttons == DialogButtons::Ok) {
    std::fprintf(stderr, "%s\n", SjisToUtf8(text).c_str());
    return DialogAnswer::Ok;
  }
  const bool yesNo = buttons == DialogButtons::YesNo;
  bool affirmative = true;
  if (const ScriptedEvent* answer = queue_.NextDialogAnswer()) {
    // Moves virtual time only forward, which also runs onAdvance, so sound for the wait is mixed;
    // an answer dated in the past leaves the clock alone.
    clock_.SleepUntil(answer->timeMs);
    // Any first word other than "ok" or "yes" counts as refusal: "no thanks" gives No or Cancel.
    std::string word = answer->text.substr(0, answer->text.find(' '));
    affirmative = word == "ok" || word == "yes";
  }
  if (trace_)
    std::fprintf(stderr, "dialog \"%s\": %s\n", SjisToUtf8(text).c_str(),
                 affirmative ? (yesNo ? "yes" : "ok") : (yesNo ? "no" : "cancel"));
  if (yesNo) return affirmative ? DialogAnswer::Yes : DialogAnswer::No;
  return affirmative ? DialogAnswer::Ok : DialogAnswer::Cancel;
}

}  // namespace kv

namespace kv {

void HeadlessAudio::Advance(int64_t fromMs, int64_t toMs) {
  // Frames up to `toMs`, counted from the start so that no rounding drifts.
  const int64_t target = toMs * kRate / 1000;
  int64_t frames = target - framesDone_;
  framesDone_ = target;
  if (source_ == nullptr) {
    // With no source open, silence of the same length is kept, so captured audio stays aligned
    // with time; 2 samples per frame for stereo.
    if (capturing_) captured_.resize(captured_.size() + static_cast<size_t>(frames) * 2, 0);
    return;
  }
  while (frames > 0) {
    // Mixing in chunks of at most 4096 frames bounds buffer_ at 8192 samples, however far the
    // clock jumps.
    const int chunk = static_cast<int>(std::min<int64_t>(frames, 4096));
    buffer_.resize(static_cast<size_t>(chunk) * 2);
    source_->Mix(buffer_.data(), chunk);
    if (capturing_) captured_.insert(captured_.end(), buffer_.begin(), buffer_.end());
    frames -= chunk;
  }
}

}  // namespace kv
