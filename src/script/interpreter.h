#pragma once
// The line interpreter: StepScript runs script lines from the story buffer
// until one needs time (a wait, a typed glyph, a command that ends the step)
// or the script is exhausted; a command line runs the behaviour of its row in
// the command table (command_table.h).
//
// Line kinds by first byte: "" blank (next row), ":" label, ";" comment,
// "}" block end, "{" block start (skipped; entered only by jumps), "!"
// assignment, "\" "~" "+" page waits, "=" line wait, ">" speaker name,
// "*" or "@" command, anything else text typed glyph by glyph.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <functional>

#include "data/script_loader.h"
#include "script/command_table.h"

namespace kv {

class Animations;
class Backlog;
class Choices;
class Dialogs;
class Effects;
class Expressions;
class GlobalData;
class MessageWindow;
class QuickButtons;
class SaveSlots;
class Screens;
class SettingsStore;
class SoundSystem;
class Stage;
struct EngineState;
struct GameConfig;
struct Settings;
struct Variables;

inline constexpr int kLineBufferSize = 2048;

class Interpreter {
 public:
  // The command table reaches every subsystem that owns a command.
  struct Peers {
    EngineState& state;
    Variables& vars;
    Settings& settings;
    const GameConfig& config;
    ScriptLoader& loader;
    Expressions& expressions;
    Stage& stage;
    SoundSystem& sound;
    MessageWindow& messageWindow;
    Backlog& backlog;
    QuickButtons& quickButtons;
    Choices& choices;
    Animations& animations;
    Effects& effects;
    GlobalData& globalData;
    SaveSlots& saves;
    Screens& screens;
    Dialogs& dialogs;
    SettingsStore& store;
    // Closes the main window as its close box does ("exitgame").
    std::function<void()> closeWindow;
  };

  explicit Interpreter(const Peers& peers) : e_(peers) {}

  // One step of the idle tick.
  void StepScript();

  // Records the page on screen into the page history (page waits).
  void RecordPage(bool advance);

  // Calls and returns between scripts.
  void Call(const CallTarget& target);
  void Chain(const CallTarget& target);
  void Return();

  // The behaviour of each command, defined beside the command table's rows
  // (command_table.cpp); being nested, it reaches the interpreter's helpers.
  struct Commands;

  // Trace mode: each line waits for a click (developer stepping).
  bool traceStep = false;
  // Told of each line fetched, with its offset in the running script (route
  // coverage); none by default.
  std::function<void(int32_t lineStart)> lineObserver;
  // Where the page on screen began, kept while `trackPageStart` is on (the
  // developer's live reload runs the page again after a script changed): the
  // story script, its first speaker or text line, the call depth then, and
  // the backlog as it was before the page's text.
  struct PageStart {
    std::string script;
    int32_t pos = -1;
    int32_t callDepth = 0;
    std::vector<uint8_t> backlogRows;
    int logRow = 0, logPos = 0;
  };
  bool trackPageStart = false;
  PageStart pageStart;
  // Lines and glyphs one step may run before it gives the window back, so a
  // script that jumps in a circle without waiting cannot hang the engine.
  static constexpr int kStepBudget = 200000;
  // The budget in force (a fuzzing harness lowers it: its inputs loop on
  // purpose, and a full budget per step would spend its time drawing).
  int stepBudget = kStepBudget;

 private:
  enum class Flow { Next, EndStep };
  bool pageStartTaken_ = false;

  // Fetches the next line into lineBuf; false at the end of the script.
  bool FetchLine();
  Flow RunLine();
  Flow TypeUnit();
  Flow TypeGlyphRun();
  bool IsOrdinaryGlyph(int32_t column) const;
  Flow AfterGlyph();
  Flow InlineCode();
  Flow EndOfTextLine();
  void TypeGlyph(std::string_view glyph, bool logged);
  // Word-wrapped text: makes room for `glyph` (the start of `ahead`) on the
  // page; true when the page is full and a click wait begins instead, the
  // glyph to be typed on the next page.
  bool PageOverflows(std::string_view glyph, std::string_view ahead);
  void SpeakerLine();
  Flow WaitLine(char kind);
  void StartClickWait(int32_t kind);
  bool Skipping() const;

  // The story script's lines, blocks and labels (the loader's).
  int32_t LineAfter(int32_t pos) const { return e_.loader.LineAfter(pos); }
  std::string_view LineAt(int32_t pos) const { return e_.loader.LineAt(pos); }
  int32_t SkipToBlockEnd(int32_t from, char ch) const { return e_.loader.SkipToBlockEnd(from, ch); }
  int32_t SkipToNamedBlockEnd(int32_t from, std::string_view name) const {
    return e_.loader.SkipToNamedBlockEnd(from, name);
  }
  int32_t FindNamedBlock(int32_t from, std::string_view name) const { return e_.loader.FindNamedBlock(from, name); }
  void GoToLabel(std::string_view name) { e_.loader.GoToLabel(name); }
  void GoToLabelOf(const std::string& where, std::string_view label);
  char At(int32_t index) const;
  std::string_view Operand(size_t from) const;

  // Commands the interpreter owns (commands.cpp).
  void StopSkipAndAuto(bool always);
  bool EffectsCut() const;
  void Ptset(std::string_view operand);
  StepResult If(std::string_view condition);
  void Cjmp(const CommandLine& command);
  void Switch(std::string_view name);
  void Cv(std::string_view name);
  void Anim(std::string_view operand, bool doubleSize);
  void Obj(std::string_view text);
  StepResult Sleep(int32_t n);
  void String(const CommandLine& command);
  void GameClear();
  void EndReplayedScene();
  StepResult AfterPicture();

  Peers e_;
  bool tracePassed_ = false;
};

}  // namespace kv
