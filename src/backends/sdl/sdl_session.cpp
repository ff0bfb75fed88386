#include "backends/sdl/sdl_session.h"

#include <SDL.h>

#include <cstdlib>
#include <string_view>

#include "base/diag.h"

namespace kv {

SdlSession::~SdlSession() {
  if (started_) SDL_Quit();
}

namespace {

void SetHints() {
  // One window: its close box is a close request like any other, not an
  // SDL_QUIT on top of the window event (which would ask "End game?" twice).
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // A full-screen window stays up when another window takes the focus.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // SIGTERM, SIGINT and SIGHUP end the engine without a question; SDL would
  // turn them into a quit event, which asks "End game?".
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
}

// Whether SDL_VIDEODRIVER (a name or a comma-separated list) names `driver`.
bool AskedFor(std::string_view driver) {
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (!asked) return false;
  std::string_view list(asked);
  while (!list.empty()) {
    const size_t comma = list.find(',');
    if (list.substr(0, comma) == driver) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

}  // namespace

static constexpr char kNoDisplay[] = "no display: set DISPLAY or WAYLAND_DISPLAY, or use --headless";

// Whether the video driver SDL chose shows a window somewhere.
static bool DriverShowsWindows() {
  const char* current = SDL_GetCurrentVideoDriver();
  const std::string_view driver = current ? current : "";
  return !((driver == "offscreen" || driver == "dummy") && !AskedFor(driver));
}

bool SdlSession::DisplayAvailable(std::string* error) {
  SetHints();
  // A display that is named but does not answer yet (a display server still
  // starting, or too busy to accept at once) gets a few tries before the
  // start is refused; with none named the refusal is immediate.
  const bool displayNamed = std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
  const int tries = displayNamed ? 10 : 1;
  for (int attempt = 1;; ++attempt) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      DiagnosticF("sdl: no video (%s)", SDL_GetError());
    } else if (DriverShowsWindows()) {
      // The video stays up for Start, on the same display connection: a
      // second connection could fail where the first did not and fall back.
      return true;
    }
    SDL_Quit();
    if (attempt >= tries) break;
    SDL_Delay(200);
  }
  *error = kNoDisplay;
  return false;
}

bool SdlSession::Start(std::string* error) {
  SetHints();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    *error = std::string("cannot start SDL video: ") + SDL_GetError();
    return false;
  }
  started_ = true;
  if (!DriverShowsWindows()) {
    *error = kNoDisplay;
    return false;
  }
  audioReady_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  // Game controllers are optional too; pads plugged in later arrive as
  // device events (SdlEvents opens them).
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) DiagnosticF("sdl: no game controllers (%s)", SDL_GetError());
  if (!audioReady_) DiagnosticF("sdl: no sound (%s)", SDL_GetError());
  return true;
}

}  // namespace kv
