// The longer behaviours of the commands the interpreter owns; each row of the
// command table (command_table.cpp) calls one of them or a subsystem.

#include <array>
#include <optional>

#include "base/diag.h"
#include "base/numbers.h"
#include "base/sjis.h"
#include "data/settings.h"
#include "script/command_table.h"
#include "script/interpreter.h"
#include "core/engine_state.h"
#include "core/system_vars.h"
#include "core/variables.h"
#include "data/game_config.h"
#include "data/settings.h"
#include "graphics/animations.h"
#include "graphics/effects.h"
#include "graphics/stage.h"
#include "logic/choices.h"
#include "logic/expressions.h"
#include "platform/dialogs.h"
#include "platform/settings_store.h"
#include "save/global_data.h"
#include "save/save_slots.h"
#include "screens/screens.h"
#include "sound/sound_system.h"
#include "text/backlog.h"
#include "text/message_window.h"
#include "text/quick_buttons.h"

namespace kv {

void Interpreter::Ptset(std::string_view operand) {
  // Six expressions, written with blanks and in any case.
  std::string text;
  // Blanks and tabs are dropped and ASCII lower-case letters are raised by 32 to upper case, so
  // "a, b" and "A,B" give the evaluator the same fields.
  for (char c : operand)
    if (c != ' ' && c != '\t') text += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  std::array<int32_t, 6> n{};
  // All six fields are evaluated before any check; a missing field reaches Evaluate as an empty
  // string.
  for (int i = 0; i < 6; ++i) n[i] = e_.expressions.Evaluate(CsvField(text, i));
  // One conversion error in any field drops the whole command and leaves the stage unchanged.
  if (e_.expressions.TakeConversionError()) return;
  e_.stage.Ptset(n);
}

void Interpreter::Anim(std::string_view operand, bool doubleSize) {
  // name,x,y,cut: the name runs to the first comma, the cut is an expression.
  const size_t comma = operand.find(',');
  const std::string_view name = operand.substr(0, comma);
  // Without a comma the name is the whole operand, and x, y and cut all come from empty fields.
  const std::string_view rest = comma == std::string_view::npos ? std::string_view() : operand.substr(comma + 1);
  const int32_t x = ParseLooseInt(CsvField(rest, 0));
  const int32_t y = ParseLooseInt(CsvField(rest, 1));
  const std::string cutText = CsvField(rest, 2);
  // An empty cut field stands for cut 0 without calling the evaluator.
  const int32_t cut = cutText.empty() ? 0 : e_.expressions.Evaluate(cutText);
  // The error flag is cleared and ignored: the animation still starts with whatever value Evaluate
  // gave.
  e_.expressions.TakeConversionError();
  e_.animations.Anim(name, x, y, cut, doubleSize);
}

void Interpreter::Obj(std::string_view text) {
  // The sub-command, in any case, then expressions separated by commas.
  const std::string upper = UpperSjis(text.substr(0, 8));
  std::string_view word;  // the sub-command that matched; its arguments follow it
  // Each test is a prefix match on the upper-cased head; on success it records the matched word,
  // so args() knows how many bytes to skip.
  auto starts = [&](std::string_view sub) {
    const bool match = upper.rfind(sub, 0) == 0;
    if (match) word = sub;
    return match;
  };
  auto args = [&] {
    // Arguments start right after the matched word, with spaces skipped, so "FIX 1,2,3" and
    // "FIX1,2,3" both work because "FIX" has no trailing space.
    std::string_view rest = text.size() > word.size() ? text.substr(word.size()) : std::string_view();
    while (!rest.empty() && rest[0] == ' ') rest.remove_prefix(1);
    return rest;
  };
  auto number = [&](std::string_view list, int i) { return e_.expressions.Evaluate(CsvField(list, i)); };
  // The optional fourth field is a wait; when it is empty, nullopt is passed on.
  auto wait = [&](std::string_view list) -> std::optional<int> {
    const std::string field = CsvField(list, 3);
    if (field.empty()) return std::nullopt;
    return e_.expressions.Evaluate(field);
  };
  Effects& fx = e_.effects;
  if (starts("LOAD ")) {
    const std::string_view list = args();
    fx.ObjLoad(number(list, 0), CsvField(list, 1));
  } else if (starts("DEL ")) {
    fx.ObjDel(number(args(), 0));
  } else if (starts("SET ") || starts("FIX") || starts("ERA ")) {
    const std::string_view list = args();
    const int n = number(list, 0), x = number(list, 1), y = number(list, 2);
    if (word == "ERA ") fx.ObjEra(n, x, y, wait(list));
    else fx.ObjSet(n, x, y, wait(list), word == "FIX");
  } else if (starts("B_MAKE")) {
    fx.BufferMake();
  } else if (starts("B_END")) {
    fx.BufferEnd();
  } else if (starts("B_RESET")) {
    fx.BufferReset();
  } else if (starts("B_SET ")) {
    const std::string_view list = args();
    fx.BufferSet(number(list, 0), number(list, 1), number(list, 2));
  } else if (starts("B_SHOW")) {
    fx.BufferShow();
  }
  // Errors from any branch are discarded after the call has already run; an unmatched sub-command
  // does nothing.
  e_.expressions.TakeConversionError();
}

void Interpreter::StopSkipAndAuto(bool always) {
  // Called with false, the reset happens only while the break-on-select setting is nonzero; true
  // forces it.
  if (!always && e_.settings.breakOnSelect == 0) return;
  e_.state.skipMode = 0;
  e_.vars.S(sysvar::kSkipButton) = 0;
  e_.vars.S(sysvar::kAutoButton) = 0;
  e_.vars.S(sysvar::kAutoLevel) = 0;
  if (e_.state.engineMode == ModeScript) e_.quickButtons.Redraw();
}

StepResult Interpreter::AfterPicture() {
  EngineState& s = e_.state;
  // The request is read and cleared first, so each request is acted on only once.
  const int32_t request = s.interruptRequest;
  s.interruptRequest = 0;
  // Request 1 only ends the step, and request 2 asks whether to quit; any other value lets the
  // script continue.
  if (request == 1) return StepResult::EndStep;
  if (request == 2) {
    // A close request arrived while the picture's transition ran.
    s.scriptRunning = false;
    const DialogAnswer answer =
        e_.dialogs.MessageBox("End game?", "Confirm", DialogButtons::OkCancel, DialogIcon::Question);
    if (answer == DialogAnswer::Ok) s.exitRequested = true;
    e_.stage.Repaint();
    s.scriptRunning = true;
    return StepResult::EndStep;
  }
  return StepResult::Continue;
}

bool Interpreter::EffectsCut() const { return Skipping() && e_.settings.efxCut != 0; }

StepResult Interpreter::If(std::string_view condition) {
  EngineState& s = e_.state;
  const bool holds = e_.expressions.Test(condition);
  // A false condition or a conversion error ignores the rest of the line.
  if (e_.expressions.TakeConversionError() || !holds) return StepResult::EndStep;
  const size_t close = s.lineBuf.find(')');
  // The first ")" in the line closes the condition and must lie within kConditionCloseLimit bytes
  // of the line start.
  if (close == std::string::npos || close > kConditionCloseLimit) {
    DiagnosticF("%s: \"if \" without \")\"", e_.loader.Where(s.lineStart).c_str());
    return StepResult::EndStep;
  }
  size_t start = close + 1;
  while (start < s.lineBuf.size() && s.lineBuf[start] == ' ') ++start;
  const char next = At(static_cast<int32_t>(start));
  // A following command, "@" line or assignment is moved to the front of lineBuf, and Reclassify
  // makes RunLine dispatch it as a line of its own; anything else is read as a label to jump to.
  if (next == '*' || next == '@' || next == '!') {
    s.lineBuf.erase(0, start);
    return StepResult::Reclassify;
  }
  GoToLabel(Operand(start));
  return StepResult::EndStep;
}

void Interpreter::Cjmp(const CommandLine& command) {
  EngineState& s = e_.state;
  // With nothing after the keyword the selector is whether the player renamed.
  const int32_t selector =
      command.bare ? e_.vars.S(sysvar::kNamesChanged) : e_.expressions.Evaluate(command.operand);
  if (selector < 0) return;  // the first "{" is met by normal flow and skips the group
  // groupEnd is where the whole group ends; block heads found past it belong to later code.
  const int32_t groupEnd = SkipToBlockEnd(s.readPos, '}');
  int32_t p = s.readPos;
  // Block heads are counted from 0, so selector 2 passes two "{" heads and enters the line after
  // the third; a selector past the last block jumps to the group's end.
  for (int32_t i = 0;; ++i) {
    const int32_t head = SkipToBlockEnd(p, '{');
    if (head == kNoPosition || head > groupEnd) {
      s.readPos = groupEnd;
      return;
    }
    if (i == selector) {
      s.readPos = LineAfter(head);
      return;
    }
    p = LineAfter(head);
  }
}

void Interpreter::Switch(std::string_view name) {
  EngineState& s = e_.state;
  const bool named = !name.empty();
  const int32_t groupEnd = named ? SkipToNamedBlockEnd(s.readPos, name) : SkipToBlockEnd(s.readPos, '}');
  int32_t p = s.readPos;
  for (;;) {
    const int32_t head = named ? FindNamedBlock(p, name) : SkipToBlockEnd(p, '{');
    if (head == kNoPosition || head >= groupEnd) {
      s.readPos = groupEnd;
      return;
    }
    // What follows "{" (or "{:name"): nothing for the default block, or a condition.
    std::string_view rest = LineAt(head).substr(named ? 2 + name.size() : 1);
    // Blocks are tried in order, and the first default block or true condition wins; text that
    // does not start with "(" is neither, so that block is passed over.
    if (rest.empty() || (rest[0] == '(' && e_.expressions.Test(rest))) {
      s.readPos = LineAfter(head);
      return;
    }
    // A conversion error returns with readPos unchanged, so normal flow reaches the first "{", and
    // RunLine skips that block.
    if (e_.expressions.TakeConversionError()) return;
    p = LineAfter(head);
  }
}

void Interpreter::Cv(std::string_view name) {
  std::string voice(name);
  // When the player has renamed, a voice with an "X" suffix is used instead if the sound system
  // has one.
  if (e_.vars.S(sysvar::kNamesChanged) != 0 && e_.sound.VoiceExists(voice + "X")) voice += "X";
  e_.backlog.AddPageVoice(voice);
  e_.backlog.AppendRow("@" + voice);
  e_.sound.PlayVoice(voice);
  // lastVoice keeps at most the first 29 bytes.
  e_.sound.lastVoice = voice.substr(0, 29);
}

StepResult Interpreter::Sleep(int32_t n) {
  // While skipping or in auto mode, sleep does nothing and the script runs on.
  if (Skipping() || e_.vars.S(sysvar::kAutoLevel) != 0) return StepResult::Continue;
  // The hold is n/30 in whole units: sleep 95 holds 3, and anything below 30 gives 0, which is
  // replaced by -1 while the step still ends.
  e_.state.stepHold = n / 30;
  if (e_.state.stepHold == 0) e_.state.stepHold = -1;
  return StepResult::EndStep;
}

void Interpreter::String(const CommandLine& command) {
  const int32_t slot = ParseLooseInt(command.operand);
  // Valid slots run from 0 to kStringSlots - 1; any other slot is reported and nothing is stored.
  if (slot < 0 || slot >= kStringSlots) {
    DiagnosticF("%s: \"string \" slot %d does not exist", e_.loader.Where(e_.state.lineStart).c_str(), slot);
    return;
  }
  std::string_view text = Operand(command.operandStart + kStringTextAfterSlot);
  // Text that is too long is reported, but the whole text is still handed to SetString.
  if (text.size() >= kStringSlotSize)
    DiagnosticF("%s: string for slot %d cut to %d bytes", e_.loader.Where(e_.state.lineStart).c_str(), slot,
                kStringSlotSize - 1);
  e_.vars.SetString(slot, std::string(text));
}

void Interpreter::GameClear() {
  // The clear counter is kept in the settings store, and its new value is mirrored into a system
  // variable.
  e_.vars.S(sysvar::kClearCount) = IncrementClearCounter(e_.store);
  // Flag 999 of e is set before the global data is synced.
  e_.vars.e.Set(999, true);
  e_.globalData.SyncGlobalData();
}

}  // namespace kv
