/*
 * Holds the behaviour of each script command and the table that matches command lines to those
 * behaviours. The behaviours are static members of Interpreter::Commands. Each one receives the
 * parsed line and returns Continue to go on with the next line, or EndStep when it opens a screen,
 * waits, or moves the flow. kCommands builds one row per keyword with constexpr builders.
 * ParseCommand walks the rows in order, compares keywords without regard to ASCII case, and works
 * out where the operand starts. Target and SplitCallTarget split the operand of a script call into
 * a name and an optional label.
 */
#include "script/command_table.h"

#include <algorithm>

#include "base/numbers.h"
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
#include "save/save_slots.h"
#include "screens/screens.h"
#include "script/interpreter.h"
#include "sound/sound_system.h"
#include "text/message_window.h"

namespace kv {

// Each command's behaviour: it runs once the row matched, with the operand
// already found, and tells the step how to go on.
struct Interpreter::Commands {
  using In = Interpreter;
  using C = CommandLine;
  using R = StepResult;

  // Gra and Grb call the same stage function with a different flag. Gra leaves the step's result
  // to AfterPicture, while Grb always continues.
  static R Gra(In& in, const C& c) { in.e_.stage.Gra(c.operand, false); return in.AfterPicture(); }
  static R Music(In& in, const C& c) { in.e_.sound.SetMusic(ParseLooseInt(c.operand)); return R::Continue; }
  static R Cv(In& in, const C& c) { in.Cv(c.operand); return R::Continue; }
  static R Go(In& in, const C& c) { in.GoToLabel(c.operand); return R::Continue; }
  static R Clrb(In& in, const C& c) { in.e_.stage.Clrb(c.operand); return R::Continue; }
  static R Select(In& in, const C& c) {
    // Commands that open a screen or choice stop skip and auto mode with false first; Break, Roll
    // and Viewer pass true instead.
    in.StopSkipAndAuto(false);
    in.e_.state.lineDone = true;
    // What follows the keyword is the choice's cancel label.
    in.e_.choices.Select(c.operand);
    return R::EndStep;
  }
  static R Clickmap(In& in, const C& c) {
    in.StopSkipAndAuto(false);
    in.e_.choices.ClickMap(c.operand);
    return R::EndStep;
  }
  static R Switch(In& in, const C& c) { in.Switch(c.operand); return R::EndStep; }
  // Chain and Call split their operand with Target, which honours the row's ScansTo limit.
  static R Chain(In& in, const C& c) { in.Chain(c.Target()); return R::EndStep; }
  static R WaitVEnd(In& in, const C&) {
    // Without wave output there is nothing to wait for, and the step just ends.
    if (in.e_.state.hasWaveOutput) in.e_.state.voiceWait = true;
    return R::EndStep;
  }
  static R Spr(In& in, const C& c) { in.e_.stage.Spr(c.operand); return R::Continue; }
  static R Calc(In& in, const C& c) {
    in.e_.expressions.Assign(c.operand);
    // A conversion error in the assignment ends the step instead of going on to the next line.
    return in.e_.expressions.TakeConversionError() ? R::EndStep : R::Continue;
  }
  // The interpreter's result is passed on unchanged, so this is the only behaviour that can return
  // Reclassify.
  static R If(In& in, const C& c) { return in.If(c.operand); }
  static R Ptset(In& in, const C& c) { in.Ptset(c.operand); return R::Continue; }
  static R Call(In& in, const C& c) { in.Call(c.Target()); return R::EndStep; }
  static R End(In& in, const C&) { in.Return(); return R::EndStep; }
  static R Mode(In& in, const C& c) { in.e_.messageWindow.Mode(ParseLooseInt(c.operand)); return R::EndStep; }
  static R Load(In& in, const C&) {
    in.StopSkipAndAuto(false);
    in.e_.saves.OpenLoadScreen();
    return R::EndStep;
  }
  // Clears the f and t sets and zeroes V(0) to V(999), where Rec leaves t untouched. It then
  // restores default positions and runs the INIT effects.
  static R Gameinit(In& in, const C&) {
    Variables& v = in.e_.vars;
    v.f.Clear();
    v.t.Clear();
    for (int i = 0; i < 1000; ++i) v.V(i) = 0;
    in.e_.stage.SetDefaultPositions();
    in.e_.animations.InitEffects("INIT");
    return R::Continue;
  }
  static R Grb(In& in, const C& c) { in.e_.stage.Gra(c.operand, true); return R::Continue; }
  static R WinClose(In& in, const C&) { in.e_.messageWindow.CloseWindow(); return R::Continue; }
  static R Special(In& in, const C& c) {
    // Under EffectsCut only the effect is skipped; AfterPicture still runs and the step still
    // ends. Shake and Effect do the same.
    if (!in.EffectsCut()) in.e_.effects.Special(c.operand);
    in.AfterPicture();
    return R::EndStep;
  }
  static R Gameclr(In& in, const C&) { in.GameClear(); return R::Continue; }
  static R Partsload(In& in, const C& c) { in.e_.stage.PartsLoad(c.operand); return R::Continue; }
  static R Movie(In& in, const C& c) { in.e_.animations.Movie(c.operand); return in.AfterPicture(); }
  static R Mark(In& in, const C& c) { in.e_.messageWindow.Mark(ParseLooseInt(c.operand)); return R::Continue; }
  static R Bg(In& in, const C& c) { in.e_.stage.Bg(c.operand); return R::Continue; }
  static R Fix(In& in, const C&) {
    in.e_.stage.Fix();
    // Fixing the picture also resets the overlay opacity system variable to 0.
    in.e_.vars.S(sysvar::kOverlayOpacity) = 0;
    return R::Continue;
  }
  static R Sleep(In& in, const C& c) { return in.Sleep(ParseLooseInt(c.operand)); }
  static R Seltree(In& in, const C& c) {
    in.StopSkipAndAuto(false);
    in.e_.screens.OpenScenarioTree(ParseLooseInt(c.operand));
    return R::EndStep;
  }
  static R String(In& in, const C& c) { in.String(c); return R::Continue; }
  static R Direct(In& in, const C& c) { in.e_.stage.Direct(c.operand); return R::Continue; }
  static R Save(In& in, const C&) {
    in.StopSkipAndAuto(false);
    in.e_.saves.OpenSaveScreen();
    return R::EndStep;
  }
  static R Break(In& in, const C&) { in.StopSkipAndAuto(true); return R::EndStep; }
  static R WinOpen(In& in, const C&) { in.e_.messageWindow.OpenWindow(); return R::Continue; }
  static R Stitle(In& in, const C& c) { in.e_.saves.SetSaveTitle(c.operand); return R::Continue; }
  // Stores where the current line starts as the place a choice returns to.
  static R Backto(In& in, const C&) { in.e_.vars.S(sysvar::kChoiceReturn) = in.e_.state.lineStart; return R::Continue; }
  static R Map(In& in, const C& c) {
    in.StopSkipAndAuto(false);
    in.e_.screens.OpenMap(c.operand);
    return R::EndStep;
  }
  static R BgAnim(In& in, const C& c) { in.e_.animations.BgAnim(c.operand); return R::Continue; }
  static R Roll(In& in, const C& c) {
    in.StopSkipAndAuto(true);
    in.e_.screens.Roll(c.operand);
    return R::EndStep;
  }
  static R Anim(In& in, const C& c) {
    in.Anim(c.operand, c.sizeSuffix);
    in.AfterPicture();
    return R::EndStep;
  }
  static R Shake(In& in, const C& c) {
    if (!in.EffectsCut()) in.e_.effects.Shake(c.operand);
    in.AfterPicture();
    return R::EndStep;
  }
  static R Cjmp(In& in, const C& c) { in.Cjmp(c); return R::Continue; }
  static R Setname(In& in, const C&) {
    Variables& v = in.e_.vars;
    in.StopSkipAndAuto(false);
    in.e_.screens.NameEntry();
    // Set after NameEntry is called: 0 only when both names equal the configured defaults,
    // otherwise 1.
    v.S(sysvar::kNamesChanged) =
        (v.strings[0] == in.e_.config.defaultName && v.strings[1] == in.e_.config.defaultName2) ? 0 : 1;
    return R::EndStep;
  }
  static R Ovr(In& in, const C& c) {
    in.e_.stage.Ovr(c.operand);
    // Matches the row's kClosesWindow trait by marking the window closed in the engine state.
    in.e_.state.windowOpen = false;
    return R::EndStep;
  }
  static R Viewer(In& in, const C& c) {
    in.StopSkipAndAuto(true);
    in.e_.screens.OpenViewer(c.operand);
    return R::EndStep;
  }
  // Se is skipped under EffectsCut, but looping sounds are started regardless.
  static R Se(In& in, const C& c) { if (!in.EffectsCut()) in.e_.sound.PlayEffect(c.operand); return R::Continue; }
  static R Seloop(In& in, const C& c) { in.e_.sound.PlayLoopEffect(c.operand); return R::Continue; }
  static R Seoff(In& in, const C&) { in.e_.sound.StopLoopEffect(); return R::Continue; }
  static R Exitgame(In& in, const C&) { in.e_.closeWindow(); return R::EndStep; }
  static R Rec(In& in, const C&) {
    EngineState& s = in.e_.state;
    in.e_.vars.f.Clear();
    for (int i = 0; i < 1000; ++i) in.e_.vars.V(i) = 0;
    in.e_.screens.StartReplayableScene(s.scriptName);
    // The script name is kept for the saves, and choice recording starts after the scene is
    // started.
    in.e_.saves.recordedScript = s.scriptName;
    in.e_.choices.StartRecording();
    return R::Continue;
  }
  static R TwSet(In& in, const C& c) { in.e_.messageWindow.TwSet(ParseLooseInt(c.operand)); return R::Continue; }
  // Both "exit" and "vend" end a replayed scene through this behaviour.
  static R EndScene(In& in, const C&) { in.EndReplayedScene(); return R::EndStep; }
  static R Obj(In& in, const C& c) { in.Obj(c.operand); return R::Continue; }
  static R Sroll(In& in, const C& c) { in.e_.screens.ZoomRoll(c.operand); return R::EndStep; }
  static R Scroll(In& in, const C& c) {
    in.e_.animations.Scroll(c.operand);
    in.AfterPicture();
    return R::EndStep;
  }
  static R Kaisou(In& in, const C&) { in.e_.screens.OpenReplayMenu(); return R::EndStep; }
  // Ends the step and does nothing else.
  static R Chgprm(In&, const C&) { return R::EndStep; }
  static R Cgfull(In& in, const C&) { in.e_.screens.MarkAllPicturesSeen(); return R::EndStep; }
  static R Effect(In& in, const C& c) {
    if (!in.EffectsCut()) in.e_.effects.Effect(c.operand);
    in.AfterPicture();
    return R::EndStep;
  }
  static R Manpu(In& in, const C& c) { in.e_.effects.Manpu(c.operand); return R::Continue; }
  static R Sprmv(In& in, const C& c) {
    in.e_.effects.SprMv(c.operand);
    in.AfterPicture();
    return R::EndStep;
  }
  static R Efxanim(In& in, const C& c) { in.e_.animations.EfxAnim(c.operand); return R::EndStep; }
};

namespace {

using C = Interpreter::Commands;
using enum OperandStart;
using enum OperandKind;

// A bare row takes its operand right after the keyword and has no names, traits, definition, scan
// limit or shape. Each builder returns a changed copy, so the rows stay constexpr.
constexpr CommandSpec Row(std::string_view keyword, CommandHandler run) {
  CommandSpec row;
  row.keyword = keyword;
  row.run = run;
  return row;
}

using enum ArgKind;

// Both shapes take exactly one argument.
constexpr OperandShape kNumber = Args(1, 1, Number, Number, "number");
constexpr OperandShape kName = Args(1, 1, Name, Name, "name");
// A name, then anywhere in the rest a transition kind and a side.
constexpr OperandShape kGraShape = Blanks(Args(1, 3, Name, Transition, "name [kind] [L|R]"));

// The order is the matching order: a keyword that is a prefix of another
// comes after it. Several keywords without a blank of their own still take
// their operand after one (From(AfterBlank)).
constexpr CommandSpec kCommands[] = {
    Row("gra ", C::Gra).Names(GraPicture).Takes(kGraShape),
    Row("music ", C::Music).Names(Music).Takes(kNumber),
    Row("cv ", C::Cv).Names(Voice).Takes(kName),
    Row("go ", C::Go).Names(Label).Does(kJump),
    Row("clrb", C::Clrb).From(AfterBlank).Takes(Blanks(Args(0, 2, Transition, Transition, "[kind] [L|R]"))),
    Row("select", C::Select).Does(kNewPage | kChoiceBlock),
    Row("clickmap ", C::Clickmap).Reads("map").Does(kNewPage),
    Row("switch", C::Switch).From(AfterBlank),
    Row("chain ", C::Chain).Names(Script).ScansTo(128).Does(kJump),
    Row("wait_v_end", C::WaitVEnd),
    Row("spr ", C::Spr).Names(StandingPictures).Takes(Args(0, 5, Text, Text, "picture,picture,...[,kind] (five at most)")),
    Row("calc ", C::Calc),
    Row("if ", C::If).Names(Condition),
    Row("ptset ", C::Ptset).Takes(Args(6, 6, Expression, Expression, "x1,y1,x2,y2,dx,dy")),
    Row("call ", C::Call).Names(Script).ScansTo(100),
    Row("end", C::End),
    Row("mode ", C::Mode).Takes(kNumber).Names(TextLayout).Does(kNewPage),
    Row("load", C::Load).Does(kNewPage),
    Row("gameinit", C::Gameinit),
    Row("grb ", C::Grb).Names(GraPicture).Takes(kGraShape),
    Row("win_close", C::WinClose).Does(kClosesWindow),
    Row("special ", C::Special),
    Row("gameclr", C::Gameclr),
    Row("partsload ", C::Partsload).Takes(Args(1, 2, Name, Name, "name[,name2]")),
    Row("movie ", C::Movie),
    Row("mark ", C::Mark).Takes(kNumber),
    Row("bg ", C::Bg).Names(Background).Takes(Blanks(Args(1, 2, Name, Number, "name [kind]"))),
    Row("fix", C::Fix),
    Row("sleep ", C::Sleep).Takes(kNumber),
    Row("seltree", C::Seltree).From(AfterBlank).Takes(Args(0, 1, Number, Number, "[number]")).Reads("seltree").Does(kNewPage),
    Row("string ", C::String).Names(StringSlot),
    Row("direct ", C::Direct).Names(Picture).Takes(Args(1, 4, Name, Number, "name[,ms[,x[,y]]]")),
    Row("save", C::Save).Does(kNewPage),
    Row("break", C::Break),
    Row("win_open", C::WinOpen).Does(kNewPage),
    Row("stitle ", C::Stitle).Names(SaveTitle),
    Row("backto", C::Backto),
    Row("map", C::Map).From(AfterBlank).Reads("mapctrl").Does(kNewPage),
    Row("bg_anim", C::BgAnim).From(AfterBlank),
    Row("roll ", C::Roll).Names(RollScript).Does(kNewPage),
    Row("anim", C::Anim).From(AfterSizeSuffix).Names(Animation).Takes(Args(1, 4, Name, Number, "name,x,y,cut")),
    Row("shake", C::Shake).From(AfterBlank).Takes(Args(0, 3, Number, Number, "kind[,amplitude[,period]]")),
    Row("cjmp", C::Cjmp).From(AfterBlank),
    Row("setname", C::Setname).Does(kNewPage),
    Row("ovr", C::Ovr).From(AfterBlank).Names(Overlay).Takes(Blanks(Args(1, 4, Name, Number, "name[,kind[,x,y]]"))).Does(kClosesWindow),
    Row("viewer", C::Viewer).From(AfterBlank).Reads("view").Does(kNewPage),
    Row("se ", C::Se).Names(Sound).Takes(kName),
    Row("seloop ", C::Seloop).Names(LoopSound).Takes(kName),
    Row("seoff", C::Seoff),
    Row("exitgame", C::Exitgame),
    Row("rec", C::Rec),
    Row("tw_set ", C::TwSet).Takes(kNumber).Names(WindowSwitch).Does(kNewPage),
    Row("exit", C::EndScene),
    Row("obj_", C::Obj),
    Row("sroll", C::Sroll).From(AfterBlank).Names(RollScript).Does(kNewPage),
    Row("scroll ", C::Scroll).Takes(Args(1, 4, Name, Number, "name,direction,period,kind")),
    Row("kaisou", C::Kaisou).Does(kNewPage),
    Row("chgprm", C::Chgprm),
    Row("cgfull", C::Cgfull),
    Row("effect", C::Effect).From(AfterBlank).Reads("effect"),
    Row("vend", C::EndScene),
    Row("manpu ", C::Manpu).Takes(Args(1, 4, Name, Number, "picture[,mode[,x,y]]")),
    Row("sprmv ", C::Sprmv).Takes(Groups(Args(4, 32, Name, Number, "INIT, or groups of name,x,y,frames"), 4, "INIT")),
    Row("efxanim ", C::Efxanim),
};

// Only ASCII letters are folded; every other byte, including multibyte text, must match exactly.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Example: with rest "SE boom", the keyword "se " matches; with rest "seloop x" it does not,
// because the blank is part of the keyword.
bool StartsWithKeyword(std::string_view rest, std::string_view keyword) {
  if (rest.size() < keyword.size()) return false;
  for (size_t i = 0; i < keyword.size(); ++i)
    if (Upper(rest[i]) != Upper(keyword[i])) return false;
  return true;
}

}  // namespace

std::span<const CommandSpec> CommandTable() { return kCommands; }

// The name stops at the first blank or colon, or at the scan limit. A label exists only when the
// name stopped at a colon, and it runs from after the colon to the end of the operand, blanks
// included. Example: "intro:start" gives name "intro" and label "start"; "intro start" gives name
// "intro" and no label.
CallTarget SplitCallTarget(std::string_view operand, size_t scanLimit) {
  CallTarget target;
  size_t end = 0;
  const size_t limit = std::min(operand.size(), scanLimit);
  while (end < limit && operand[end] != ' ' && operand[end] != ':') ++end;
  target.name = operand.substr(0, end);
  if (end < operand.size() && operand[end] == ':') {
    target.hasLabel = true;
    target.label = operand.substr(end + 1);
  }
  return target;
}

// The row's limit counts bytes of the line, so the operand's start is subtracted. Example: for
// "*chain x", the operand starts at byte 7, so a limit of 128 leaves 121 bytes of operand.
CallTarget CommandLine::Target() const { return SplitCallTarget(operand, entry->targetScanEnd - operandStart); }

CommandLine ParseCommand(std::string_view line) {
  CommandLine command;
  // An empty line gives no entry.
  if (line.empty()) return command;
  // Byte 0, the "*" or "@", is skipped without being looked at.
  const std::string_view rest = line.substr(1);
  for (const CommandSpec& row : kCommands) {
    if (!StartsWithKeyword(rest, row.keyword)) continue;
    // The leading byte counts, so for "*end", keywordEnd is 4.
    const size_t keywordEnd = 1 + row.keyword.size();
    command.entry = &row;
    command.bare = line.size() <= keywordEnd;
    switch (row.start) {
      case OperandStart::AfterKeyword: command.operandStart = keywordEnd; break;
      // The single byte after the keyword is skipped whatever it is. Example: "*map x" has its
      // operand "x" from byte 5.
      case OperandStart::AfterBlank: command.operandStart = keywordEnd + 1; break;
      case OperandStart::AfterSizeSuffix:
        // Example: for "*animq a,1,2", line[5] is 'q', so the operand starts at byte 7; for "*anim
        // a,1,2", it starts at byte 6.
        command.sizeSuffix = !command.bare && (line[keywordEnd] == 'q' || line[keywordEnd] == 'Q');
        command.operandStart = keywordEnd + (command.sizeSuffix ? 2 : 1);
        break;
    }
    // A start at or past the end of the line leaves the operand empty, as with a bare "*map".
    if (command.operandStart < line.size()) command.operand = line.substr(command.operandStart);
    return command;
  }
  // No keyword matched: entry stays null, so the result tests false.
  return command;
}

}  // namespace kv
