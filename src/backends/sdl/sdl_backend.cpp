/*
 * Builds the SDL backend in a fixed order and exposes its parts through the platform interfaces.
 * Create starts SDL, makes the clock and opens the window, then builds events, audio and dialogs
 * over them. A failure in the session or the window returns nullptr, and the partly built Impl is
 * destroyed. With a recorder, a LockstepClock wraps the real clock, and both clock() and the
 * events use it.
 */
#include "backends/sdl/sdl_backend.h"

#include "backends/sdl/sdl_audio.h"
#include "backends/sdl/sdl_clock.h"
#include "backends/sdl/sdl_dialogs.h"
#include "backends/sdl/sdl_events.h"
#include "backends/sdl/sdl_session.h"
#include "backends/sdl/sdl_window.h"
#include "backends/session_recorder.h"

namespace kv {

// Members are destroyed in reverse order: the session, declared first, shuts
// SDL down after the window and the sound device are gone.
class SdlBackend::Impl {
 public:
  SdlSession session;
  std::unique_ptr<SdlClock> clock;
  // Null unless recording; when set, clock() returns it in place of clock.
  std::unique_ptr<LockstepClock> lockstep;  // a recorded session's clock
  SdlWindow window;
  std::unique_ptr<SdlEvents> events;
  std::unique_ptr<SdlAudio> audio;
  std::unique_ptr<SdlDialogs> dialogs;
};

bool SdlBackend::DisplayAvailable(std::string* error) { return SdlSession::DisplayAvailable(error); }

std::unique_ptr<SdlBackend> SdlBackend::Create(std::string* error, const std::string& rendererSetting,
                                               ScaleFilter scaleFilter, std::optional<WindowGeometry> geometry,
                                               SessionRecorder* recorder) {
  auto impl = std::make_unique<Impl>();
  if (!impl->session.Start(error)) return nullptr;
  impl->clock = std::make_unique<SdlClock>();
  if (recorder) impl->lockstep = std::make_unique<LockstepClock>(*impl->clock);
  if (!impl->window.Open(rendererSetting, scaleFilter, error)) return nullptr;
  if (geometry) impl->window.Restore(*geometry);
  // Every sleep of the real clock first flushes the window through this hook.
  impl->clock->SetBeforeSleep([window = &impl->window] { window->Flush(); });
  if (impl->lockstep)
    impl->events = std::make_unique<SdlEvents>(impl->window, *impl->lockstep, impl->lockstep.get(), recorder);
  else
    impl->events = std::make_unique<SdlEvents>(impl->window, *impl->clock);
  // Only records whether SDL's audio subsystem started; no device is opened here.
  impl->audio = std::make_unique<SdlAudio>(impl->session.AudioReady());
  impl->dialogs = std::make_unique<SdlDialogs>(impl->window, *impl->events);
  impl->events->OfferFirstTo(*impl->dialogs);
  // The constructor is private, so make_unique cannot reach it.
  return std::unique_ptr<SdlBackend>(new SdlBackend(std::move(impl)));
}

SdlBackend::SdlBackend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SdlBackend::~SdlBackend() = default;

Clock& SdlBackend::clock() {
  if (impl_->lockstep) return *impl_->lockstep;
  return *impl_->clock;
}
Display& SdlBackend::display() { return impl_->window; }
EventSource& SdlBackend::events() { return *impl_->events; }
AudioDevice& SdlBackend::audio() { return *impl_->audio; }
Dialogs& SdlBackend::dialogs() { return *impl_->dialogs; }
WindowGeometry SdlBackend::geometry() const { return impl_->window.Geometry(); }

}  // namespace kv
