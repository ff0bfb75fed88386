#pragma once
// The engine-wide record every subsystem reads: the mode, the gates that
// decide whether the interpreter may step, the waits, and the script position.
// Plain data; behaviour lives in the subsystems.

#include <array>
#include <cstdint>
#include <string>

namespace kv {

enum EngineMode : int32_t {
  ModeScript = 0,
  ModeWindowHidden = 1,
  ModeStaffRoll = 3,
  ModeMapScreen = 4,
  ModeCgViewer = 6,
  ModePictureScroll = 7,
  ModeSceneReplay = 8,
  ModeHistoryView = 9,
};

// choiceState: which kind of choice holds the interpreter.
enum ChoiceKind : int32_t {
  NoChoice = 0,
  ChoiceWindow = 1,    // "select" in the message-window layout
  ChoicePage = 2,      // "select" in the full-screen text layout
  ChoiceClickMap = 4,  // "clickmap "
  ChoiceTree = 6,      // the scenario tree
};

// clickWait: what a text line left behind for a click to end.
enum ClickWaitKind : int32_t {
  NoClickWait = 0,
  WaitPageEnd = 1,
  WaitLineEnd = 2,
  WaitPageKeepVoice = 4,  // the page ends but the voice plays on
  WaitPageQuiet = 5,      // the page ends without the click-wait mark
};

// A click wait that ends with the page cleared.
inline bool IsPageEnd(int32_t clickWait) {
  return clickWait == WaitPageEnd || clickWait == WaitPageKeepVoice || clickWait == WaitPageQuiet;
}

inline constexpr int kMaxCallDepth = 9;

// The longest timer wait a script can ask for with "%N" or "[wait N]", in
// 55 ms timer ticks: just over an hour. Longer requests are cut to it and
// negative ones are no wait, so a saved game never holds more; a larger
// value in a slot file is damage. "[delay N]" types one glyph every N idle
// ticks by waiting N - 1, so its bound follows.
inline constexpr int32_t kMaxWaitTicks = 65535;
inline constexpr int32_t kMaxCharDelay = kMaxWaitTicks + 1;
inline constexpr int kScriptNameSize = 30;  // bytes including the NUL

struct CallFrame {
  std::string name;       // the caller's scriptName (at most 29 bytes)
  int32_t resumePos = 0;  // the caller's readPos after the call line
};

// The state of the pop-up menu items that follow the engine rather than the
// player: the two items shown only while a scene is replayed, the four
// items a replay disables, and the menus as a whole, which a prompt or a
// notice takes away while it is up (a count: they nest).
struct MenuItems {
  bool sceneSkipShown = false;   // "Scene skip"
  bool endReplayShown = false;   // "End scene replay"
  bool saveLoadEnabled = true;   // "Quickload", "Quicksave", "Load", "Save"
  int32_t disabled = 0;
};

struct EngineState {
  // Mode and gates.
  int32_t engineMode = ModeScript;
  bool scriptRunning = false;
  bool busy = false;
  bool exitRequested = false;
  bool bootPending = false;
  int32_t stepHold = 0;
  int32_t choiceState = NoChoice;  // a ChoiceKind
  int32_t sysMenuOpen = 0;
  bool backlogOpen = false;
  int32_t saveScreenState = 0;
  bool interruptible = false;
  int32_t interruptRequest = 0;  // 1 cut short, 2 cut short and ask "End game?"

  // Waits.
  int32_t waitTicks = 0;
  int32_t clickWait = NoClickWait;  // a ClickWaitKind
  bool voiceWait = false;
  int32_t skipMode = 0;
  int32_t autoCountdown = 0;
  int32_t pageChars = 0;
  int32_t clickCooldown = 0;

  // Counters.
  int32_t idleTicks = 0;
  int32_t timerTicks = 0;

  // Script position.
  int32_t readPos = 0;
  int32_t lineStart = 0;
  bool lineDone = true;
  int32_t charDelay = 1;
  bool showRest = false;
  std::string pendingText;  // the insertion text still to be typed
  std::string scriptName;
  std::string loadedName;
  int32_t callDepth = 0;
  std::array<CallFrame, kMaxCallDepth> callStack;

  // Message window.
  bool windowOpen = false;
  int32_t textCol = 0;
  int32_t textRow = 0;

  // 0 none, 1 a scene replayed from the gallery, 2 one from the replay menu.
  int32_t replayKind = 0;
  MenuItems menu;
  // The line being run (at most 2047 bytes), the next byte to type, and
  // whether a speaker name is being typed in the full-screen layout.
  std::string lineBuf;
  int32_t column = 0;
  bool nameLine = false;

  // Whether any sound output exists on this machine.
  bool hasWaveOutput = false;
  // The engine has shut down: every blocking loop ends at once.
  bool closed = false;
};

// The pointer as the input handlers last saw it.
struct MouseState {
  int32_t lastMouseX = 0, lastMouseY = 0;  // the last move on the stage; keys press here
  bool popupOpen = false;                  // the right-click menu is showing
  int32_t popupX = 0, popupY = 0;          // where it opened
  bool wheelBusy = false;                  // a wheel turn is being handled
};

}  // namespace kv
