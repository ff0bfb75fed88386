// The command dispatcher: each command's operand starts at a fixed byte of
// its line ("*" or "@" being byte 0), and each command either lets the step
// go on with the next line (Continue), ends it (EndStep), or has rewritten
// the line to be classified again at once (Reclassify, "if " only).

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

StepResult Interpreter::DispatchCommand(int command) {
  EngineState& s = e_.state;
  Variables& v = e_.vars;
  const bool effectsCut = Skipping() && e_.settings.efxCut != 0;
  using R = StepResult;
  switch (command) {
    case CmdGra: e_.stage.Gra(Operand(5), false); return AfterPicture();
    case CmdMusic: e_.sound.SetMusic(NumberAt(7)); return R::Continue;
    case CmdCv: Cv(Operand(4)); return R::Continue;
    case CmdGo: GoToLabel(Operand(4)); return R::Continue;
    case CmdClrb: e_.stage.Clrb(Operand(6)); return R::Continue;
    case CmdSelect:
      StopSkipAndAuto(false);
      s.lineDone = true;
      // What follows the keyword is the choice's cancel label.
      e_.choices.Select(Operand(7));
      return R::EndStep;
    case CmdClickmap:
      StopSkipAndAuto(false);
      e_.choices.ClickMap(Operand(10));
      return R::EndStep;
    case CmdSwitch: Switch(s.lineBuf.size() > 7 ? Operand(8) : Operand(7)); return R::EndStep;
    case CmdChain: Chain(Operand(7)); return R::EndStep;
    case CmdWaitVEnd:
      if (s.hasWaveOutput) s.voiceWait = true;
      return R::EndStep;
    case CmdSpr: e_.stage.Spr(Operand(5)); return R::Continue;
    case CmdCalc:
      e_.expressions.Assign(Operand(6));
      return e_.expressions.TakeConversionError() ? R::EndStep : R::Continue;
    case CmdIf: return If();
    case CmdPtset: Ptset(Operand(7)); return R::Continue;
    case CmdCall: Call(Operand(6)); return R::EndStep;
    case CmdEnd: Return(); return R::EndStep;
    case CmdMode: e_.messageWindow.Mode(NumberAt(6)); return R::EndStep;
    case CmdLoad:
      StopSkipAndAuto(false);
      e_.saves.OpenLoadScreen();
      return R::EndStep;
    case CmdGameinit:
      v.f.Clear();
      v.t.Clear();
      for (int i = 0; i < 1000; ++i) v.V(i) = 0;
      e_.stage.SetDefaultPositions();
      e_.animations.InitEffects("INIT");
      return R::Continue;
    case CmdGrb: e_.stage.Gra(Operand(5), true); return R::Continue;
    case CmdWinClose: e_.messageWindow.CloseWindow(); return R::Continue;
    case CmdSpecial:
      if (!effectsCut) e_.effects.Special(Operand(9));
      AfterPicture();
      return R::EndStep;
    case CmdGameclr: GameClear(); return R::Continue;
    case CmdPartsload: e_.stage.PartsLoad(Operand(11)); return R::Continue;
    case CmdMovie: e_.animations.Movie(Operand(7)); return AfterPicture();
    case CmdMark: e_.messageWindow.Mark(NumberAt(6)); return R::Continue;
    case CmdBg: e_.stage.Bg(Operand(4)); return R::Continue;
    case CmdFix:
      e_.stage.Fix();
      v.S(sysvar::kOverlayOpacity) = 0;
      return R::Continue;
    case CmdSleep: return Sleep(NumberAt(7));
    case CmdSeltree:
      StopSkipAndAuto(false);
      e_.screens.OpenScenarioTree(NumberAt(9));
      return R::EndStep;
    case CmdString: String(); return R::Continue;
    case CmdDirect: e_.stage.Direct(Operand(8)); return R::Continue;
    case CmdSave:
      StopSkipAndAuto(false);
      e_.saves.OpenSaveScreen();
      return R::EndStep;
    case CmdBreak: StopSkipAndAuto(true); return R::EndStep;
    case CmdWinOpen: e_.messageWindow.OpenWindow(); return R::Continue;
    case CmdStitle: e_.saves.SetSaveTitle(Operand(8)); return R::Continue;
    case CmdBackto: v.S(sysvar::kChoiceReturn) = s.lineStart; return R::Continue;
    case CmdMap:
      StopSkipAndAuto(false);
      e_.screens.OpenMap(Operand(5));
      return R::EndStep;
    case CmdBgAnim: e_.animations.BgAnim(Operand(9)); return R::Continue;
    case CmdRoll:
      StopSkipAndAuto(true);
      e_.screens.Roll(Operand(6));
      return R::EndStep;
    case CmdAnim: {
      const bool doubleSize = At(5) == 'q' || At(5) == 'Q';  // "animq"
      Anim(Operand(doubleSize ? 7 : 6), doubleSize);
      AfterPicture();
      return R::EndStep;
    }
    case CmdShake:
      if (!effectsCut) e_.effects.Shake(Operand(7));
      AfterPicture();
      return R::EndStep;
    case CmdCjmp: Cjmp(); return R::Continue;
    case CmdSetname:
      StopSkipAndAuto(false);
      e_.screens.NameEntry();
      v.S(sysvar::kNamesChanged) = (v.strings[0] == e_.config.defaultName && v.strings[1] == e_.config.defaultName2) ? 0 : 1;
      return R::EndStep;
    case CmdOvr:
      e_.stage.Ovr(Operand(5));
      s.windowOpen = false;
      return R::EndStep;
    case CmdViewer:
      StopSkipAndAuto(true);
      e_.screens.OpenViewer(Operand(8));
      return R::EndStep;
    case CmdSe:
      if (!effectsCut) e_.sound.PlayEffect(Operand(4));
      return R::Continue;
    case CmdSeloop: e_.sound.PlayLoopEffect(Operand(8)); return R::Continue;
    case CmdSeoff: e_.sound.StopLoopEffect(); return R::Continue;
    case CmdExitgame: e_.closeWindow(); return R::EndStep;
    case CmdRec:
      v.f.Clear();
      for (int i = 0; i < 1000; ++i) v.V(i) = 0;
      e_.screens.StartReplayableScene(s.scriptName);
      e_.saves.recordedScript = s.scriptName;
      e_.choices.StartRecording();
      return R::Continue;
    case CmdTwSet: e_.messageWindow.TwSet(NumberAt(8)); return R::Continue;
    case CmdExit:
    case CmdVend: EndReplayedScene(); return R::EndStep;
    case CmdObj: Obj(Operand(5)); return R::Continue;
    case CmdSroll: e_.screens.ZoomRoll(Operand(7)); return R::EndStep;
    case CmdScroll:
      e_.animations.Scroll(Operand(8));
      AfterPicture();
      return R::EndStep;
    case CmdKaisou: e_.screens.OpenReplayMenu(); return R::EndStep;
    case CmdChgprm: return R::EndStep;
    case CmdCgfull: e_.screens.MarkAllPicturesSeen(); return R::EndStep;
    case CmdEffect:
      if (!effectsCut) e_.effects.Effect(Operand(8));
      AfterPicture();
      return R::EndStep;
    case CmdManpu: e_.effects.Manpu(Operand(7)); return R::Continue;
    case CmdSprmv:
      e_.effects.SprMv(Operand(7));
      AfterPicture();
      return R::EndStep;
    case CmdEfxanim: e_.animations.EfxAnim(Operand(9)); return R::EndStep;
    default: return R::Continue;
  }
}

void Interpreter::Ptset(std::string_view operand) {
  // Six expressions, written with blanks and in any case.
  std::string text;
  for (char c : operand)
    if (c != ' ' && c != '\t') text += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  std::array<int32_t, 6> n{};
  for (int i = 0; i < 6; ++i) n[i] = e_.expressions.Evaluate(CsvField(text, i));
  if (e_.expressions.TakeConversionError()) return;
  e_.stage.Ptset(n);
}

void Interpreter::Anim(std::string_view operand, bool doubleSize) {
  // name,x,y,cut: the name runs to the first comma, the cut is an expression.
  const size_t comma = operand.find(',');
  const std::string_view name = operand.substr(0, comma);
  const std::string_view rest = comma == std::string_view::npos ? std::string_view() : operand.substr(comma + 1);
  const int32_t x = ParseLooseInt(CsvField(rest, 0));
  const int32_t y = ParseLooseInt(CsvField(rest, 1));
  const std::string cutText = CsvField(rest, 2);
  const int32_t cut = cutText.empty() ? 0 : e_.expressions.Evaluate(cutText);
  e_.expressions.TakeConversionError();
  e_.animations.Anim(name, x, y, cut, doubleSize);
}

void Interpreter::Obj(std::string_view text) {
  // The sub-command, in any case, then expressions separated by commas.
  const std::string upper = UpperSjis(text.substr(0, 8));
  auto starts = [&](std::string_view word) { return upper.rfind(word, 0) == 0; };
  auto args = [&](size_t skip) {
    std::string_view rest = text.size() > skip ? text.substr(skip) : std::string_view();
    while (!rest.empty() && rest[0] == ' ') rest.remove_prefix(1);
    return rest;
  };
  auto number = [&](std::string_view list, int i) { return e_.expressions.Evaluate(CsvField(list, i)); };
  auto wait = [&](std::string_view list) -> std::optional<int> {
    const std::string field = CsvField(list, 3);
    if (field.empty()) return std::nullopt;
    return e_.expressions.Evaluate(field);
  };
  Effects& fx = e_.effects;
  if (starts("LOAD ")) {
    const std::string_view list = args(5);
    fx.ObjLoad(number(list, 0), CsvField(list, 1));
  } else if (starts("DEL ")) {
    fx.ObjDel(number(args(4), 0));
  } else if (starts("SET ") || starts("FIX") || starts("ERA ")) {
    const std::string_view list = args(starts("FIX") ? 3 : 4);
    const int n = number(list, 0), x = number(list, 1), y = number(list, 2);
    if (starts("ERA ")) fx.ObjEra(n, x, y, wait(list));
    else fx.ObjSet(n, x, y, wait(list), starts("FIX"));
  } else if (starts("B_MAKE")) {
    fx.BufferMake();
  } else if (starts("B_END")) {
    fx.BufferEnd();
  } else if (starts("B_RESET")) {
    fx.BufferReset();
  } else if (starts("B_SET ")) {
    const std::string_view list = args(6);
    fx.BufferSet(number(list, 0), number(list, 1), number(list, 2));
  } else if (starts("B_SHOW")) {
    fx.BufferShow();
  }
  e_.expressions.TakeConversionError();
}

void Interpreter::StopSkipAndAuto(bool always) {
  if (!always && e_.settings.breakOnSelect == 0) return;
  e_.state.skipMode = 0;
  e_.vars.S(sysvar::kSkipButton) = 0;
  e_.vars.S(sysvar::kAutoButton) = 0;
  e_.vars.S(sysvar::kAutoLevel) = 0;
  if (e_.state.engineMode == ModeScript) e_.quickButtons.Redraw();
}

StepResult Interpreter::AfterPicture() {
  EngineState& s = e_.state;
  const int32_t request = s.interruptRequest;
  s.interruptRequest = 0;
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

StepResult Interpreter::If() {
  EngineState& s = e_.state;
  const bool holds = e_.expressions.Test(Operand(4));
  if (e_.expressions.TakeConversionError() || !holds) return StepResult::EndStep;
  const size_t close = s.lineBuf.find(')');
  if (close == std::string::npos || close > 200) {
    DiagnosticF("%s: \"if \" without \")\"", e_.loader.Where(s.lineStart).c_str());
    return StepResult::EndStep;
  }
  size_t start = close + 1;
  while (start < s.lineBuf.size() && s.lineBuf[start] == ' ') ++start;
  const char next = At(static_cast<int32_t>(start));
  if (next == '*' || next == '@' || next == '!') {
    s.lineBuf.erase(0, start);
    return StepResult::Reclassify;
  }
  GoToLabel(Operand(start));
  return StepResult::EndStep;
}

void Interpreter::Cjmp() {
  EngineState& s = e_.state;
  const int32_t selector = s.lineBuf.size() > 5 ? e_.expressions.Evaluate(Operand(6)) : e_.vars.S(sysvar::kNamesChanged);
  if (selector < 0) return;  // the first "{" is met by normal flow and skips the group
  const int32_t groupEnd = SkipToBlockEnd(s.readPos, '}');
  int32_t p = s.readPos;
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
    if (rest.empty() || (rest[0] == '(' && e_.expressions.Test(rest))) {
      s.readPos = LineAfter(head);
      return;
    }
    if (e_.expressions.TakeConversionError()) return;
    p = LineAfter(head);
  }
}

void Interpreter::Cv(std::string_view name) {
  std::string voice(name);
  if (e_.vars.S(sysvar::kNamesChanged) != 0 && e_.sound.VoiceExists(voice + "X")) voice += "X";
  e_.backlog.AddPageVoice(voice);
  e_.backlog.AppendRow("@" + voice);
  e_.sound.PlayVoice(voice);
  e_.sound.lastVoice = voice.substr(0, 29);
}

StepResult Interpreter::Sleep(int32_t n) {
  if (Skipping() || e_.vars.S(sysvar::kAutoLevel) != 0) return StepResult::Continue;
  e_.state.stepHold = n / 30;
  if (e_.state.stepHold == 0) e_.state.stepHold = -1;
  return StepResult::EndStep;
}

void Interpreter::String() {
  const int32_t slot = NumberAt(8);
  if (slot < 0 || slot >= kStringSlots) {
    DiagnosticF("%s: \"string \" slot %d does not exist", e_.loader.Where(e_.state.lineStart).c_str(), slot);
    return;
  }
  std::string_view text = Operand(10);
  if (text.size() >= kStringSlotSize)
    DiagnosticF("%s: string for slot %d cut to %d bytes", e_.loader.Where(e_.state.lineStart).c_str(), slot,
                kStringSlotSize - 1);
  e_.vars.SetString(slot, std::string(text));
}

void Interpreter::GameClear() {
  e_.vars.S(sysvar::kClearCount) = IncrementClearCounter(e_.store);
  e_.vars.e.Set(999, true);
  e_.globalData.SyncGlobalData();
}

}  // namespace kv
