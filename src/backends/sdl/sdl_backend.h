#pragma once
// The real machine: one SDL window with the toolbar strip and the stage,
// its input, the sound output and the dialogs drawn in it.
//
// The window's client area starts at 800 x 624: a 24 pixel toolbar strip
// above the 800 x 600 stage. It may be resized freely; strip and stage are
// then scaled together with their aspect ratio kept and letterboxed in black
// (see stage_layout.h), and mouse positions are mapped back to stage
// coordinates. In full screen the strip is hidden and the stage alone fills
// the screen the same way.
//
// Only one SdlBackend may exist at a time (it owns SDL's global state). All
// calls belong on the thread that created it; the audio callback is the only
// other thread.

#include <memory>
#include <optional>
#include <string>

#include "backends/sdl/stage_layout.h"
#include "backends/sdl/window_geometry.h"

namespace kv {

class AudioDevice;
class Clock;
class Dialogs;
class Display;
class EventSource;
class SessionRecorder;

class SdlBackend {
 public:
  // Initialises SDL and opens the window, hidden until the engine presents
  // its first frame. Sound is optional: when the audio subsystem cannot
  // start, audio().HasOutput() is false. `rendererSetting` is the player's
  // Renderer setting ("software", "accelerated" or empty; renderer_choice.h);
  // `scaleFilter` how the stage is scaled into the window (stage_layout.h).
  // Returns nullptr and sets *error when there is no window.
  // `geometry`: where the window was last time (window_geometry.h), clamped
  // to the displays there are now; without it the window opens centred.
  // With a `recorder` the session is recorded (session_recorder.h): the
  // clock is then a LockstepClock over the real one, and every input event
  // goes through the recorder on its way to the engine and the dialogs.
  // Whether a window can be shown. SDL falls back to its offscreen or dummy
  // video driver when there is no display; a windowed start would then play
  // for ever with nothing to see (holding the instance lock), so those
  // drivers are taken only when SDL_VIDEODRIVER names them. False with the
  // message for the player otherwise.
  static bool DisplayAvailable(std::string* error);
  static std::unique_ptr<SdlBackend> Create(std::string* error, const std::string& rendererSetting = "",
                                            ScaleFilter scaleFilter = ScaleFilter::Smooth,
                                            std::optional<WindowGeometry> geometry = std::nullopt,
                                            SessionRecorder* recorder = nullptr);
  ~SdlBackend();

  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  // NowMs() counts from Create.
  Clock& clock();
  // Present() keeps the frame, so the window repaints itself after it was
  // covered or resized; the engine is told through InputSink::OnExpose too.
  // What is presented reaches the screen at the next events().PumpEvents()
  // (or before a message box), drawn once however many areas changed, and
  // only where its pixels differ from what the screen shows: presenting the
  // same pixels again costs no drawing.
  // Full screen (either mode) is a borderless window covering the display,
  // the display's own video mode unchanged; leaving it restores the window's
  // place and size exactly. The toolbar strip (SetToolbar) is drawn above the
  // stage in a window and over the stage's top in full screen while the
  // engine shows it there; presses on its buttons arrive as OnToolbarButton.
  Display& display();
  // Mouse positions arrive in stage coordinates; the wheel gives 120 per
  // notch, positive away from the player. Return, Backspace, Escape and Tab
  // produce a character after their key-down as well as the key, as the
  // games' key-press handlers expect; other typed text (a letter, a blank,
  // an input method's full-width character) arrives once, as Shift-JIS, from
  // the text input. Held Shift and Ctrl do not repeat their key-down.
  EventSource& events();
  // 44100 Hz, 16-bit stereo. Plays silence until the mixer is attached.
  AudioDevice& audio();
  // Dialogs drawn inside the window over the dimmed stage (dialog_ui.h).
  Dialogs& dialogs();
  // Where the window is now, to be restored at the next start.
  WindowGeometry geometry() const;

 private:
  class Impl;
  explicit SdlBackend(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace kv
