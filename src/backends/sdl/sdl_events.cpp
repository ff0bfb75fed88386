#include "backends/sdl/sdl_events.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "base/diag.h"
#include "backends/sdl/sdl_input_translation.h"
#include "backends/sdl/sdl_window.h"
#include "backends/sdl/stage_layout.h"
#include "backends/session_recorder.h"
#include "backends/terminate_signal.h"
#include "platform/clock.h"
#include "ui/panel_first.h"

namespace kv {

SdlEvents::SdlEvents(SdlWindow& window, Clock& clock, LockstepClock* lockstep, SessionRecorder* recorder)
    : window_(window), clock_(clock), timer_(clock.NowMs()), lockstep_(lockstep), recorder_(recorder) {
  mods_ = ModifiersOf(static_cast<Uint16>(SDL_GetModState()));
  InstallTerminateHandlers();
  signalsSeen_ = TerminateSignalsBeforeFirstSource();
  SDL_StartTextInput();
}

SdlEvents::~SdlEvents() {
  SDL_StopTextInput();
  for (SDL_GameController* pad : pads_) SDL_GameControllerClose(pad);
}

void SdlEvents::PumpEvents(InputSink& target) {
  PanelFirst engineSink(panel_, target);
  // A recorded session takes input only at the first pump of each
  // millisecond: its replay hands an event to the first pump that reaches
  // the event's time (session_recorder.h).
  bool takeInput = true;
  std::optional<RecordingSink> recording;
  if (recorder_) {
    const int64_t now = clock_.NowMs();
    takeInput = now != lastPumpMs_;
    lastPumpMs_ = now;
    recording.emplace(*recorder_, clock_, engineSink, [this](int i) { return window_.ToolbarCaption(i); });
  }
  InputSink& sink = recording ? static_cast<InputSink&>(*recording) : engineSink;
  // Take what is queued now; events that arrive while the handlers run
  // wait for the next pump, so a stream of mouse moves cannot keep the
  // engine in here.
  bool exposed = false;
  if (takeInput) {
    SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) Dispatch(e, sink, &exposed);
  }
  if (exposed) {
    window_.MarkDirty();
    sink.OnExpose();
  }
  if (const uint32_t signals = TerminateSignalCount(); takeInput && signals != signalsSeen_) {
    signalsSeen_ = signals;
    sink.OnTerminate();
  }
  if (timer_.Due(clock_.NowMs())) sink.OnTimer();
  // Everything presented since the last pump, by the engine's tick or by
  // the handlers above, reaches the screen in one go.
  window_.Flush();
}

void SdlEvents::WaitForEvent() {
  if (lockstep_) {
    // The virtual time moves on to the real one as the wait ends, but not
    // past the tick, so a replay sees the tick and the event in this order.
    const int64_t due = timer_.NextDueMs();
    const int64_t wait = due - lockstep_->RealNowMs();
    if (wait > 0) SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min<int64_t>(wait, TimerSchedule::kPeriodMs)));
    lockstep_->CatchUp(due);
    return;
  }
  const int64_t wait = timer_.NextDueMs() - clock_.NowMs();
  if (wait > 0) SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min<int64_t>(wait, TimerSchedule::kPeriodMs)));
}

void SdlEvents::Dispatch(const SDL_Event& e, InputSink& sink, bool* exposed) {
  switch (e.type) {
    case SDL_QUIT:
      sink.OnCloseRequest();
      break;
    case SDL_WINDOWEVENT:
      if (e.window.windowID != window_.WindowId()) break;
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: sink.OnCloseRequest(); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          mods_ = ModifiersOf(static_cast<Uint16>(SDL_GetModState()));
          sink.OnFocusChange(true);
          break;
        // SDL lets go of every held key (key-up events) when the focus
        // leaves, so a Ctrl skip ends with it.
        case SDL_WINDOWEVENT_FOCUS_LOST: sink.OnFocusChange(false); break;
        case SDL_WINDOWEVENT_EXPOSED: *exposed = true; break;
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          window_.SizeChanged();
          *exposed = true;
          break;
        default: break;
      }
      break;
    case SDL_RENDER_DEVICE_RESET:
      window_.ResetTexture();
      *exposed = true;
      break;
    case SDL_RENDER_TARGETS_RESET:
      *exposed = true;
      break;
    case SDL_MOUSEMOTION:
      ToStage(e.motion.x, e.motion.y);
      window_.ToolbarHover(mouseX_, mouseY_);
      sink.OnMouseMove(mouseX_, mouseY_, mods_);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      MouseButton button;
      if (!ButtonOf(e.button.button, &button)) break;
      ToStage(e.button.x, e.button.y);
      if (e.type == SDL_MOUSEBUTTONDOWN) {
        // Presses on the toolbar strip are the strip's: a left press holds
        // a button down, its release on the same button presses it.
        if (window_.ToolbarDown(mouseX_, mouseY_, button == MouseButton::Left)) break;
        sink.OnMouseDown(button, mouseX_, mouseY_, mods_);
      } else {
        int pressed = -1;
        if (button == MouseButton::Left && window_.ToolbarUp(mouseX_, mouseY_, &pressed)) {
          if (pressed >= 0) sink.OnToolbarButton(pressed);
          break;
        }
        sink.OnMouseUp(button, mouseX_, mouseY_, mods_);
      }
      break;
    }
    case SDL_MOUSEWHEEL: {
      const int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      if (notches != 0) sink.OnWheel(notches * 120, mouseX_, mouseY_, mods_);
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      mods_ = ModifiersOf(e.key.keysym.mod);
      const int code = KeyCodeOf(e.key.keysym.sym);
      if (code == 0) break;
      if (e.type == SDL_KEYUP) {
        sink.OnKeyUp(code, mods_);
        break;
      }
      // A held Shift or Ctrl is one press: Ctrl skips while held and Shift
      // toggles auto mode, so the keyboard's repeats must not toggle them.
      if (e.key.repeat && (code == key::Shift || code == key::Ctrl)) break;
      sink.OnKeyDown(code, mods_);
      // Alt+Enter is a command (full screen), not a typed Return.
      if (char c = ControlCharOf(code); c && !mods_.alt) sink.OnChar(std::string(1, c));
      break;
    }
    case SDL_CONTROLLERDEVICEADDED:
      // Pads present at the start arrive here too.
      if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
        pads_.push_back(pad);
        DiagnosticF("sdl: game controller \"%s\"", SDL_GameControllerName(pad));
      }
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      for (size_t i = 0; i < pads_.size(); ++i) {
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pads_[i])) != e.cdevice.which) continue;
        SDL_GameControllerClose(pads_[i]);
        pads_.erase(pads_.begin() + static_cast<std::ptrdiff_t>(i));
        // Whatever it held is let go (a held skip ends).
        for (int b = 0; b < static_cast<int>(PadButton::kCount); ++b)
          if (padDown_[b]) {
            padDown_[b] = false;
            sink.OnPadButton(static_cast<PadButton>(b), false);
          }
        break;
      }
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (auto button = PadButtonOf(e.cbutton.button)) PadButtonChanged(*button, e.type == SDL_CONTROLLERBUTTONDOWN, sink);
      break;
    case SDL_CONTROLLERAXISMOTION:
      if (const auto axis = PadAxisOf(e.caxis.axis)) {
        sink.OnPadAxis(*axis, e.caxis.value);
      } else if (const auto trigger = TriggerOf(e.caxis.axis)) {
        const bool held = padDown_[static_cast<int>(*trigger)];
        if (TriggerHeld(held, e.caxis.value) != held) PadButtonChanged(*trigger, !held, sink);
      }
      break;
    case SDL_TEXTINPUT: {
      const std::string_view text(e.text.text, strnlen(e.text.text, sizeof e.text.text));
      for (const std::string& sjis : TextInputToSjis(text)) sink.OnChar(sjis);
      break;
    }
    default:
      break;
  }
}

void SdlEvents::ToStage(int wx, int wy) { WindowToStage(window_.WindowLayout(), wx, wy, &mouseX_, &mouseY_); }

void SdlEvents::PadButtonChanged(PadButton button, bool down, InputSink& sink) {
  bool& held = padDown_[static_cast<int>(button)];
  if (held == down) return;
  held = down;
  sink.OnPadButton(button, down);
}

}  // namespace kv
