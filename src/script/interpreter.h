#pragma once
// The line interpreter: StepScript runs script lines from the story buffer
// until one needs time (a wait, a typed glyph, a command that ends the step)
// or the script is exhausted, and DispatchCommand hands command lines to the
// subsystem that owns them.
//
// Line kinds by first byte: "" blank (next row), ":" label, ";" comment,
// "}" block end, "{" block start (skipped; entered only by jumps), "!"
// assignment, "\" "~" "+" page waits, "=" line wait, ">" speaker name,
// "*" or "@" command, anything else text typed glyph by glyph.

#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

class Engine;

inline constexpr int32_t kNoPosition = 16777215;
inline constexpr int kLineBufferSize = 2048;

enum class StepResult { Continue = 0, EndStep = 1, Reclassify = 2 };

class Interpreter {
 public:
  explicit Interpreter(Engine& engine);

  // One step of the idle tick.
  void StepScript();

  // Labels: a colon followed by the name as the rest of a line.
  int32_t FindLabel(std::string_view name) const;
  void GoToLabel(std::string_view name);

  // Blocks. Each returns kNoPosition when there is no such place.
  // The first line at or after `from` that starts with `ch`.
  int32_t SkipToBlockEnd(int32_t from, char ch) const;
  // The first line at or after `from` that is "}:" and `name` (any case).
  int32_t SkipToNamedBlockEnd(int32_t from, std::string_view name) const;
  // The first line at or after `from` that starts "{:" and then `name` (any case).
  int32_t FindNamedBlock(int32_t from, std::string_view name) const;

  // Calls and returns between scripts.
  void Call(std::string_view operand);
  void Chain(std::string_view operand);
  void Return();

  StepResult DispatchCommand(int command);

  // Trace mode: each line waits for a click (developer stepping).
  bool traceStep = false;
  // Lines and glyphs one step may run before it gives the window back, so a
  // script that jumps in a circle without waiting cannot hang the engine.
  static constexpr int kStepBudget = 200000;

 private:
  enum class Flow { Next, EndStep };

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
  void SpeakerLine();
  Flow WaitLine(char kind);
  void StartClickWait(int32_t kind);
  bool Skipping() const;

  // Offset just after the line that starts at `pos`.
  int32_t LineAfter(int32_t pos) const;
  std::string_view LineAt(int32_t pos) const;
  char At(int32_t index) const;
  std::string_view Operand(size_t from) const;
  int32_t NumberAt(size_t from) const;

  // Commands the interpreter owns.
  void StopSkipAndAuto(bool always);
  StepResult If();
  void Cjmp();
  void Switch(std::string_view name);
  void Cv(std::string_view name);
  StepResult Sleep(int32_t n);
  void String();
  void GameClear();
  void EndReplayedScene();
  StepResult AfterPicture();

  Engine& e_;
  bool tracePassed_ = false;
};

}  // namespace kv
