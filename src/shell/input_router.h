#pragma once
// Who receives each input event. A key is looked up in the player's bindings
// and becomes an action; a press, a key or a character is then handed, in a
// fixed order of priority, to the first that wants it:
//   1. the one-shot click action a script armed (S056),
//   2. a priority screen (one that takes input even while a transition runs),
//   3. a running transition that may be cut short (the interrupt request),
//   4. the screen on top of the stack,
//   5. the script-mode bindings (skip, auto, the menus, the click wait).
// The router also keeps the pad's stick and the skip-and-auto chord (the two
// keys held together skip fast). The developer panel and the dialogs see
// events before they get here: the backends offer them to the UI layer first.
//
// It holds the peers it uses, never the engine; what belongs to the menus and
// the window (the game menu, the settings, full screen, the developer
// overlay's key, the strip in full screen) it asks for through Commands.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/bindings.h"
#include "core/engine_state.h"
#include "platform/input.h"

namespace kv {

class Animations;
class BacklogScreen;
class Choices;
class Display;
class HistoryScreen;
class MessageWindow;
class Narrator;
class Screen;
class QuickButtons;
class SaveSlots;
class ScreenStack;
class Screens;
class SoundSystem;
struct Variables;
class WindowHiddenScreen;
struct Settings;

class InputRouter final {
 public:
  struct Peers {
    EngineState& state;
    Variables& vars;
    Settings& settings;
    const Bindings& bindings;
    MouseState& mouse;
    ScreenStack& screenStack;
    QuickButtons& quickButtons;
    MessageWindow& messageWindow;
    SoundSystem& sound;
    Animations& animations;
    Choices& choices;
    Screens& screens;
    SaveSlots& saves;
    BacklogScreen& backlogScreen;
    HistoryScreen& historyScreen;
    WindowHiddenScreen& windowHiddenScreen;
    Narrator& narrator;
    Display& display;
  };
  // What the menus and the window do for a key or a press.
  struct Commands {
    std::function<void()> openGameMenu;
    std::function<void()> openSettings;
    std::function<void(bool save)> openSaveScreen;  // the save screen (true) or the load screen
    std::function<void()> toggleFullScreen;
    std::function<void()> toggleDevOverlay;
    // In full screen the toolbar strip shows while the pointer is near it.
    std::function<void(int x, int y)> revealToolbar;
  };

  InputRouter(Peers peers, Commands commands) : p_(peers), commands_(std::move(commands)) {}

  // Events from the window, in stage coordinates. Presses and moves outside
  // the stage (over the toolbar strip, or the bars around a scaled stage)
  // are not the stage's; a release always is.
  void OnMouseDown(MouseButton button, int x, int y);
  void OnMouseUp(MouseButton button, int x, int y);
  void OnMouseMove(int x, int y);
  void OnWheel(int delta);
  void OnKeyDown(int keyCode, KeyModifiers mods);
  void OnKeyUp(int keyCode);
  // One or two Shift-JIS bytes; only single-byte characters have bindings.
  void OnChar(const std::string& sjis);
  void OnPadButton(PadButton button, bool down);
  void OnPadAxis(PadAxis axis, int value);
  // Each timer tick: the held stick moves the pointer on.
  void TimerTick() { PadStickTick(); }

  // The stage's own handlers (the original window's names), reached once
  // the event is known to be the stage's.
  void PBMouseDown(MouseButton button, int x, int y);
  void PBMouseMove(int x, int y);
  void PBMouseUp(MouseButton button, int x, int y);
  // delta > 0 is a turn away from the player; true when handled.
  bool FormMouseWheel(int delta);
  void FormKeyDown(int keyCode);
  void FormKeyUp(int keyCode);
  // One single-byte character.
  void FormKeyPress(char c);

  // The configurable right-click behaviour (RC_MODE), also bound to Tab.
  void RightClickAction();
  // Moves the pointer to the next control in a direction, or by `step` pixels
  // where there is none (pad d-pad and stick).
  void NavigatePointer(int dx, int dy, int step);

  // Skip and auto mode, as the keys, the menus and the toolbar start and stop them.
  void StartSkip();
  void StartAuto();
  void StopSkipAndAuto();
  // The skip and auto keys are held together: skip runs fast.
  bool fastSkipChord() const { return fastSkipChord_; }

 private:
  void StopVoiceUnlessThrough();
  void EndClickWait();
  void ToggleAuto();
  // The armed one-shot click action (S056); true when it took the press.
  bool ArmedClickAction(MouseButton button);
  // The script-mode bindings of a press no screen took.
  void ScriptPress(MouseButton button);
  bool TypewriterOn() const;
  // The keyboard's two stages for an action: its key going down (with the
  // key itself, for the keys no action uses, or 0 for a pad button) and the
  // character it types; and its key let go.
  void KeyDownAs(int keyCode, std::optional<Action> action);
  void KeyPressAs(Action action);
  void KeyUpAs(std::optional<Action> action);
  // The left stick moves the pointer while it is held over (each timer tick).
  void PadStickTick();
  // The arrows, Tab, Shift+Tab and Space on a screen with targets; true
  // when the key was one of them.
  bool KeyboardNavigation(Screen& top, int keyCode);
  // Tab: the pointer to the screen's next target in its order (-1: the one before).
  void NextTarget(Screen& top, int direction);
  // True when something on the stage has controls to jump between (the
  // pointer then went to the next one, if any lies that way).
  bool NavigateToControl(int dx, int dy);
  void MovePointerBy(int dx, int dy);
  void PointerTo(int x, int y);
  // Notes the skip and auto keys going down or up; true when the press makes
  // the fast-skip chord.
  bool NoteSkipChord(std::optional<Action> action, bool down);
  void StartSkipChord(Action second);

  Peers p_;
  Commands commands_;
  int stickX_ = 0, stickY_ = 0;
  bool shiftHeld_ = false;
  int navigationKey_ = 0;  // a key that moved on a screen: its character is not an action
  int pressingKey_ = 0;    // a key that pressed at the pointer, until it is let go
  static constexpr int kKeyStep = 24;  // pixels per arrow press where there are no targets
  bool stickLatched_ = false;  // the stick jumped to a control and waits to come back
  bool skipKeyHeld_ = false, autoKeyHeld_ = false;
  bool fastSkipChord_ = false;
  int32_t autoBeforeShift_ = 0, lastAutoBeforeShift_ = 0;
};

}  // namespace kv
