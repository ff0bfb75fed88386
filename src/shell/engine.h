#pragma once
// The engine: owns one object per subsystem and the shared records, and runs
// the two clocks that drive everything — the idle tick (AppIdle), called again
// and again while no event is pending, and the 55 ms window timer.
//
// Several handlers keep the names of the window and its controls the engine
// was first written around (the form, the picture box "PB", the timer):
//   FormCreate      the window opens: InitEngine (records, settings, archives,
//                   system pictures), then the caption; the game boots on the
//                   first idle tick (Boot).
//   AppIdle         the idle tick, every 20 ms while no event waits: steps the
//                   script, runs skip and auto, ticks the top screen and the
//                   animations.
//   Timer1Timer     the 55 ms timer: waits counted in ticks, auto mode, the
//                   click mark's blinking, music streaming, movies.
//   PBPaint         the stage is drawn again from the frame of the current mode.
//   PBMouseDown, PBMouseMove, PBMouseUp
//                   a press, a move, a release on the stage (input_router.h).
//   FormMouseWheel  a wheel turn: scrolls a screen or opens the backlog.
//   FormKeyDown, FormKeyUp
//                   a key goes down or up: looked up in the bindings.
//   FormKeyPress    the character a key typed (Return, Space, letters).
//   FormCloseQuery  the window is asked to close: "End game?" (may refuse).
//   FormDestroy     the window closes: sound off, full screen left.

#include <cstdint>
#include <optional>
#include <string>

#include "base/random.h"
#include "core/bindings.h"
#include "core/engine_state.h"
#include "core/screen_stack.h"
#include "core/variables.h"
#include "data/archive_set.h"
#include "data/game_config.h"
#include "data/script_loader.h"
#include "data/settings.h"
#include "graphics/animations.h"
#include "graphics/effects.h"
#include "graphics/picture.h"
#include "graphics/stage.h"
#include "graphics/transitions.h"
#include "logic/choices.h"
#include "logic/expressions.h"
#include "core/frame_clock.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "save/global_data.h"
#include "save/save_slots.h"
#include "screens/backlog_screen.h"
#include "screens/choice_screen.h"
#include "screens/dev_overlay.h"
#include "screens/history_screen.h"
#include "screens/screens.h"
#include "screens/window_hidden_screen.h"
#include "script/interpreter.h"
#include "shell/engine_probe.h"
#include "shell/input_router.h"
#include "shell/menu_state.h"
#include "shell/mode_badge.h"
#include "shell/narrator.h"
#include "sound/sound_system.h"
#include "text/backlog.h"
#include "text/glyph_renderer.h"
#include "text/message_window.h"
#include "text/quick_buttons.h"

namespace kv {

struct EngineOptions {
  std::string gameDir = ".";
  std::string saveDir;                // empty: the game's "save" folder when writable, else per user
  int loadSlot = 0;                   // a saved game loaded right after boot (1..99; 0 none)
  std::optional<uint32_t> seed;       // random seed; default: from the time of day
  bool traceStep = false;             // each script line waits for a click
  std::string programDir;             // the folder of the program (a panic picture may lie there)
  bool developer = false;             // the developer overlay opens at start
};

class Engine final : public InputSink, public EngineProbe {
 public:
  Engine(Platform& platform, EngineOptions options);

  // The main window's creation: InitEngine, then the caption.
  void FormCreate() override;
  void AppIdle() override;
  void Timer1Timer();
  // True when the close may go ahead; may ask "End game?".
  bool FormCloseQuery();
  void FormDestroy();
  // Closes the main window: asks FormCloseQuery, then destroys.
  void Close();
  // Ends a run from outside (a time limit): no question, but the same cleanup.
  void EndRun() override;
  // Re-reads the settings the configuration screens change ("Delay", "GMode",
  // "SMode") and switches the display when the screen mode changed; the
  // message font and the window colour are rebuilt when they changed.
  void ApplySettings();
  DisplayMode currentDisplay() const { return currentDisplay_; }

  // Lets the window process its pending messages (input, timer).
  void ProcessMessages() override;

  bool closed() const override { return state.closed; }
  // The player ended the game (the window's close, or the script's
  // "exitgame", with "End game?" answered yes); false while running and
  // after a run ended by a time limit or a signal.
  bool closedByPlayer() const { return closedByPlayer_; }
  // Non-zero when start-up failed (missing game data, malformed configuration).
  int exitCode() const override { return startupFailed_ ? 1 : 0; }

  // The stage's input handlers, kept under the original window's names for
  // the callers that drive the engine by hand (tests, the route explorer);
  // they go straight to the router.
  void PBMouseDown(MouseButton button, int x, int y) override { router_.PBMouseDown(button, x, y); }
  void PBMouseMove(int x, int y) override { router_.PBMouseMove(x, y); }
  void PBMouseUp(MouseButton button, int x, int y) override { router_.PBMouseUp(button, x, y); }
  bool FormMouseWheel(int delta) { return router_.FormMouseWheel(delta); }
  void FormKeyDown(int keyCode) override { router_.FormKeyDown(keyCode); }
  void FormKeyUp(int keyCode) override { router_.FormKeyUp(keyCode); }
  void FormKeyPress(char c) override { router_.FormKeyPress(c); }
  // Who receives each input event (shell/input_router.h).
  InputRouter& input() { return router_; }
  MouseState mouse;
  // The player's keys and pad buttons for each action (loaded at start).
  Bindings bindings;

  // InputSink: events from the window.
  void OnMouseDown(MouseButton button, int x, int y, KeyModifiers mods) override;
  void OnMouseUp(MouseButton button, int x, int y, KeyModifiers mods) override;
  void OnMouseMove(int x, int y, KeyModifiers mods) override;
  void OnWheel(int delta, int x, int y, KeyModifiers mods) override;
  void OnKeyDown(int keyCode, KeyModifiers mods) override;
  void OnKeyUp(int keyCode, KeyModifiers mods) override;
  void OnChar(const std::string& sjis) override;
  void OnCloseRequest() override;
  void OnTimer() override;
  void OnFocusChange(bool active) override;
  void OnExpose() override;
  // The system ends the program (SIGTERM, SIGINT, SIGHUP): no question.
  void OnTerminate() override;
  void OnMenuCommand(const std::string& item) override;
  void OnToolbarButton(int index) override;
  void OnPadButton(PadButton button, bool down) override;
  void OnPadAxis(PadAxis axis, int value) override;

  // Menus, toolbar and display mode (menus.cpp).
  // Recomputes which buttons and items are enabled; the strip shows it.
  void UpdateMenuState();
  const MenuState& menuState() const { return menuState_; }
  // An item of either pop-up menu; false when it is not enabled now.
  bool MenuCommand(MenuItem item) override;

  // Fast skip (fast_skip.cpp): skip with the setting "FastSkip" on, or while
  // Ctrl and Shift are held together, runs as many script ticks as fit in
  // one display refresh and shows only the last of them.
  bool FastSkipping() const;

  // The developer's live reload (dev_reload.cpp). The game folder's archives
  // were rebuilt in place: open them again and go on where the game was, as
  // if a save made now were loaded. In a script named in `changedScripts`
  // every position (the story's and each call frame's) moves to the same
  // line number, or after the nearest label before it where the script got
  // shorter; the page on screen is typed again from its start when it began
  // in a changed script. Pictures are loaded afresh, so changed ones show.
  // Empty, or why the game could not go on (it then stays as it was).
  std::string ReloadGameData(const std::vector<std::string>& changedScripts) override;

  // Shared records and subsystems, in dependency order; each is handed the
  // peers it uses.
  Platform& platform;
  EngineOptions options;
  EngineState state;
  Variables vars;
  Random random;
  ArchiveSet archives;
  GameConfig config;
  Settings settings;
  ScriptLoader loader;
  PictureLoader pictures;
  FrameClock frameClock;
  // Who owns the window: the top screen, or the script when it is empty.
  ScreenStack screenStack;
  // Between the stage and the window: the skip and auto badge.
  ModeBadge modeBadge;
  Stage stage;
  Transitions transitions;
  SoundSystem sound;
  Backlog backlog;
  GlyphRenderer glyphs;
  QuickButtons quickButtons;
  MessageWindow messageWindow;
  GlobalData globalData;
  Animations animations;
  Effects effects;
  Expressions expressions;
  Choices choices;
  Screens screens;
  SaveSlots saves;
  Interpreter interpreter;
  // Self-voicing: reads pages, choices and dialog controls aloud.
  Narrator narrator;

  // The screens the engine's own input and commands open.
  BacklogScreen backlogScreen;
  HistoryScreen historyScreen;
  ChoiceScreen choiceScreen;
  WindowHiddenScreen windowHiddenScreen;
  // The developer overlay (the backquote key; open from the start with
  // options.developer).
  DevOverlay devOverlay;

 private:
  // After the subsystems it hands events to.
  InputRouter router_;

  // The start-up after FormCreate, and the boot on the first idle tick.
  void InitEngine();
  void Boot();
  // Repaints the stage from the frame of the current mode.
  void PBPaint();
  // A press on a toolbar button.
  void ToolbarPress(MenuItem button);
  // The right-click menu, next to the pointer.
  void OpenGameMenu();
  // The settings, from the toolbar, the menu, the "C" key and the quick buttons.
  void OpenSettings();
  // Full screen on or off (F11, Alt+Enter).
  void ToggleFullScreen();

  // What a tool sees of the engine (engine_probe.h); reached only through
  // the probe, so the tool cannot lean on anything else.
  const EngineState& State() const override { return state; }
  const Variables& Vars() const override { return vars; }
  const Choices& OpenChoice() const override { return choices; }
  const Bitmap& PartsPicture() const override { return stage.partsBitmap; }
  const MapScreen& Map() const override { return screens.map; }
  const TreeScreen& Tree() const override { return screens.tree; }
  bool NoScreenUp() const override { return screenStack.empty(); }
  std::string_view ScriptLineAt(int32_t offset) const override { return loader.LineAt(offset); }
  int32_t ScriptSize() const override { return loader.scriptSize(); }
  void LeaveExtrasScreen() override;
  void WatchLines(std::function<void(int32_t lineStart)> observer) override {
    interpreter.lineObserver = std::move(observer);
  }
  void TrackPageStart() override { interpreter.trackPageStart = true; }

  // Shows a start-up error box and makes the engine close on the first tick.
  void FailStartup(const std::string& text);
  // Shows what the global data has to tell the player (damage repaired, a
  // file not written): from the tick after boot on, once the window is up.
  void TellNotices();
  // Switches the display, leaving full screen first; `busy` meanwhile, with a
  // pause and message processing after each step.
  void SwitchDisplay(DisplayMode mode);
  // Menus (menus.cpp).
  MenuInputs CurrentMenuInputs() const;
  void RunPopupMenu(const std::vector<std::optional<MenuItem>>& layout, int x, int y);
  // The save screen (true) or the load screen, with its interface sound.
  void OpenSaveScreen(bool save);
  // In full screen the strip shows while the pointer is near the stage's top left.
  void RevealToolbar(int x, int y);
  // Fast skip (fast_skip.cpp): one display refresh of script ticks.
  void FastSkipFrame(int64_t start);
  MenuState menuState_;
  bool toolbarShown_ = false;     // the strip has been given its buttons
  bool toolbarOverStage_ = false;
  bool switchingDisplay_ = false;
  DisplayMode currentDisplay_ = DisplayMode::Windowed;
  bool fontChecked_ = false;  // whether the text face was checked for
  bool startupFailed_ = false;
  bool closedByPlayer_ = false;
};

}  // namespace kv
