/*
 * Runs story script lines one step at a time. StepScript loops under a budget: it fetches a line
 * with FetchLine and dispatches it by its first byte in RunLine, or, while a text line is
 * unfinished, types the next unit with TypeUnit. Text goes glyph by glyph through PageOverflows
 * for word wrap, TypeGlyph for the window and backlog, and AfterGlyph for typewriter pacing. Codes
 * in square brackets, ruby in angle brackets and wait characters are handled on the way. The
 * shared EngineState holds lineBuf and column (the line and the position in it), readPos (the next
 * line), lineDone (whether the next step fetches a line) and pendingText (text inserted ahead of
 * the rest of the line). Call, Chain and Return switch scripts through a bounded stack of script
 * names and resume positions.
 */
#include "script/interpreter.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/diag.h"
#include "base/numbers.h"
#include "base/sjis.h"
#include "script/command_table.h"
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

namespace {

// Lead byte of the double-byte wait and name characters tested below.
constexpr uint8_t kLead81 = 0x81;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A C-style number at the start of `text` and how many bytes it took (0 when
// there were no digits).
int32_t LooseNumber(std::string_view text, size_t* consumed) {
  // The count covers leading blanks and a sign as well as the digits: " -12" consumes 4, while "
  // -" consumes 0; the value itself comes from ParseLooseInt on the same text.
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = i;
  while (digits < text.size() && IsDigit(text[digits])) ++digits;
  *consumed = digits > i ? digits : 0;
  return ParseLooseInt(text);
}

// A timer wait as the script asked for it, bounded (see kMaxWaitTicks): a
// negative wait would never count down and hold the script for good.
int32_t BoundedWait(int32_t ticks) { return std::clamp(ticks, 0, kMaxWaitTicks); }
// "[delay N]": 0 types a line at once, 1 a glyph per tick; a negative delay
// types like 1, as it always did.
int32_t BoundedCharDelay(int32_t delay) { return delay < 0 ? 1 : std::min(delay, kMaxCharDelay); }

// Keeps at most kScriptNameSize - 1 bytes of a script name.
std::string CutName(std::string_view name) { return std::string(name.substr(0, kScriptNameSize - 1)); }

// The player's nickname, used for the name slots while F028 is set.
constexpr char kNickname[] = "\x82\xd6\x82\xbd\x82\xea";

}  // namespace

void Interpreter::RecordPage(bool advance) {
  const Stage& stage = e_.stage;
  // The backdrop is stored as the background name and the sprite line joined by a comma, together
  // with the page's layout and overlay opacity.
  e_.backlog.RecordPage(e_.messageWindow.textGrid(), stage.backgroundName + "," + stage.spriteLine,
                        e_.vars.S(sysvar::kTextLayout), e_.vars.S(sysvar::kOverlayOpacity), advance);
  // The page as a saved game would hold it, for returning to it later.
  if (advance) e_.saves.KeepPageSnapshot(e_.backlog.pageCounter() - 1);
}

char Interpreter::At(int32_t index) const {
  const std::string& line = e_.state.lineBuf;
  // Any index outside the line reads as '\0', the same as the end of a line, so the lookahead
  // below (b1, b2, b3) needs no bounds checks of its own.
  return index >= 0 && static_cast<size_t>(index) < line.size() ? line[index] : '\0';
}

std::string_view Interpreter::Operand(size_t from) const {
  std::string_view line = e_.state.lineBuf;
  // An offset at or past the end gives an empty view instead of the exception substr would throw.
  return from < line.size() ? line.substr(from) : std::string_view();
}

bool Interpreter::Skipping() const { return e_.state.skipMode != 0; }

// --- Lines and blocks --------------------------------------------------------

// --- Calls -------------------------------------------------------------------

void Interpreter::Call(const CallTarget& target) {
  EngineState& s = e_.state;
  // Depth kMaxCallDepth and beyond is refused before the stack is written, so callStack[callDepth]
  // stays in range.
  if (s.callDepth >= kMaxCallDepth) {
    DiagnosticF("%s: call of %s refused: calls nest at most %d deep", e_.loader.Where(s.lineStart).c_str(),
                SjisToUtf8(target.name).c_str(), kMaxCallDepth);
    return;
  }
  // The return point is the caller's script and readPos, which FetchLine already moved past the
  // call line.
  s.callStack[s.callDepth] = CallFrame{s.scriptName, s.readPos};
  // The caller's location is taken now because LoadScript replaces the script it refers to.
  const std::string where = e_.loader.Where(s.lineStart);
  bool loaded;
  if (target.name.size() >= 2 && target.name[0] == '$') {
    // "$n" names the script through string slot n; a non-digit after "$" uses slot 0.
    const int slot = IsDigit(target.name[1]) ? target.name[1] - '0' : 0;
    const std::string name = e_.vars.strings[slot];
    s.scriptName = CutName(name);
    loaded = e_.loader.LoadScript(name, ScriptTarget::Main);
  } else {
    loaded = e_.loader.LoadScript(target.name, ScriptTarget::Main);
    if (loaded) s.scriptName = CutName(target.name);
  }
  // The depth grows only when the load succeeded, so after a failed call the frame just written is
  // not used and Return goes back to the previous one.
  if (loaded) {
    ResetWaitState(s);
    s.callDepth += 1;
  } else {
    DiagnosticF("%s: call: no script \"%s\"", where.c_str(), SjisToUtf8(target.name).c_str());
  }
  if (target.hasLabel) GoToLabelOf(where, target.label);
}

void Interpreter::Chain(const CallTarget& target) {
  EngineState& s = e_.state;
  const std::string where = e_.loader.Where(s.lineStart);
  // A chain drops every return frame, so a later return at depth 0 ends a replayed scene instead
  // of returning.
  s.callDepth = 0;
  s.scriptName = CutName(target.name);
  ResetWaitState(s);
  if (!e_.loader.LoadScript(target.name, ScriptTarget::Main))
    DiagnosticF("%s: chain: no script \"%s\"", where.c_str(), SjisToUtf8(target.name).c_str());
  if (target.hasLabel) GoToLabelOf(where, target.label);
}

// A label in the script just loaded by a call or chain; a missing one is
// reported at the calling line.
void Interpreter::GoToLabelOf(const std::string& where, std::string_view label) {
  // FindLabel is checked first so that a missing label is reported at the calling line.
  if (e_.loader.FindLabel(label) < 0) {
    DiagnosticF("%s: script %s has no label \"%s\"", where.c_str(), SjisToUtf8(e_.state.loadedName).c_str(),
                SjisToUtf8(label).c_str());
    return;
  }
  GoToLabel(label);
}

void Interpreter::Return() {
  EngineState& s = e_.state;
  // At depth 0 there is nothing to return to: a replayed scene ends, and otherwise nothing
  // happens.
  if (s.callDepth <= 0) {
    EndReplayedScene();
    return;
  }
  s.callDepth -= 1;
  const CallFrame frame = s.callStack[s.callDepth];
  e_.loader.LoadScript(frame.name, ScriptTarget::Main);
  s.scriptName = frame.name;
  s.readPos = frame.resumePos;
  // lineDone makes the next step fetch the line at the resume position instead of typing more of
  // the old lineBuf.
  s.lineDone = true;
}

void Interpreter::EndReplayedScene() {
  if (e_.state.replayKind != 0) e_.screens.EndReplayedScene(e_.state.replayKind);
}

// --- Stepping ----------------------------------------------------------------

bool Interpreter::FetchLine() {
  EngineState& s = e_.state;
  auto script = e_.loader.Script();
  // Any readPos outside the script, including a negative one, means there is no line to fetch.
  if (s.readPos < 0 || s.readPos >= static_cast<int32_t>(script.size())) return false;
  s.lineStart = s.readPos;
  if (lineObserver) lineObserver(s.lineStart);
  // The page begins with the first speaker or text line run on an empty
  // page; commands before it (pictures, sounds) are not run again.
  const uint8_t first = static_cast<uint8_t>(script[static_cast<size_t>(s.lineStart)]);
  // The first != 0 test is needed because strchr also matches the string's terminating null.
  // Blank, label, comment, block, assignment, page-wait and "%" lines never start a page.
  const bool textLine = first != 0 && std::strchr("*!;:{}\\~%", first) == nullptr;
  // Any text on the window clears the flag, so the next empty page records its own start; only the
  // first qualifying line of an empty page is taken.
  if (!trackPageStart || !e_.messageWindow.pageEmpty()) {
    pageStartTaken_ = false;
  } else if (textLine && !pageStartTaken_) {
    pageStartTaken_ = true;
    pageStart.script = s.loadedName;
    pageStart.pos = s.lineStart;
    pageStart.callDepth = s.callDepth;
    const auto rows = e_.backlog.Stored();
    // The backlog is copied as it stands before this line's text is typed.
    pageStart.backlogRows.assign(rows.begin(), rows.end());
    pageStart.logRow = e_.backlog.logRow();
    pageStart.logPos = e_.backlog.logPos();
  }
  std::string_view line = LineAt(s.readPos);
  // readPos moves past the line and its newline, clamped so a last line without a newline ends
  // exactly at the script size.
  s.readPos = std::min(s.readPos + static_cast<int32_t>(line.size()) + 1, static_cast<int32_t>(script.size()));
  if (line.size() >= kLineBufferSize) {
    DiagnosticF("%s: the line is %zu bytes long; cut to %d", e_.loader.Where(s.lineStart).c_str(),
                line.size(), kLineBufferSize - 1);
    line = e_.config.encoding.Cut(line, kLineBufferSize - 1);
  }
  s.lineBuf.assign(line);
  s.column = 0;
  if (DiagnosticsEnabled())
    DiagnosticToSink(e_.loader.Where(s.lineStart) + ": " + e_.config.encoding.ToUtf8(s.lineBuf));
  return true;
}

void Interpreter::StepScript() {
  EngineState& s = e_.state;
  bool passed = false;
  // Each line and each typed unit costs one from the budget; when the budget runs out the step
  // ends with a report instead of hanging.
  for (int budget = stepBudget; budget > 0; --budget) {
    // In trace mode the first unit runs, and the second pass ends the step, marks the line done
    // and sets stepHold to -1, so each step runs one line or unit.
    if (traceStep) {
      if (passed) {
        s.lineDone = true;
        s.stepHold = -1;
        return;
      }
      passed = true;
    }
    Flow flow;
    if (s.lineDone) {
      if (!FetchLine()) {
        // At the end of a called script the return happens here, and the line returned to is
        // fetched on the next step.
        if (s.callDepth > 0) Return();
        return;
      }
      flow = RunLine();
    } else {
      flow = TypeUnit();
    }
    // closed is checked again because a command may have closed the window.
    if (flow == Flow::EndStep || e_.state.closed) return;
  }
  DiagnosticF("%s: %d lines and glyphs without a wait; the step ends here", e_.loader.Where(s.lineStart).c_str(),
              stepBudget);
}

Interpreter::Flow Interpreter::RunLine() {
  EngineState& s = e_.state;
  // The loop repeats only for Reclassify, when "if" has left the rest of its line in lineBuf.
  for (;;) {
    const char first = At(0);
    switch (first) {
      case '\0':
        // A blank line advances the text row, as a typed text line does at its end.
        s.textRow += 1;
        s.lineDone = true;
        return Flow::Next;
      case ':':
      case ';':
      case '}':
        s.lineDone = true;
        return Flow::Next;
      case '{': {
        s.lineDone = true;
        std::string_view line = s.lineBuf;
        if (At(1) == ':') {
          std::string_view name = line.substr(2);
          // For "{:name(cond)" the name ends at "(", and the skip looks for the end of the block
          // with that name.
          name = name.substr(0, name.find('('));
          s.readPos = SkipToNamedBlockEnd(s.readPos, name);
        } else {
          s.readPos = SkipToBlockEnd(s.readPos, '}');
        }
        if (s.readPos == kNoPosition) DiagnosticF("%s: the block has no end", e_.loader.Where(s.lineStart).c_str());
        return Flow::Next;
      }
      case '!':
        s.lineDone = true;
        e_.expressions.Assign(Operand(1));
        // An assignment with a conversion error ends the step.
        return e_.expressions.TakeConversionError() ? Flow::EndStep : Flow::Next;
      case '\\':
      case '~':
      case '+':
      case '=':
        return WaitLine(first);
      case '>':
        SpeakerLine();
        return Flow::Next;
      case '*':
      case '@': {
        s.lineDone = true;
        const CommandLine command = ParseCommand(s.lineBuf);
        if (!command) {
          DiagnosticF("%s: unknown command \"%s\"", e_.loader.Where(s.lineStart).c_str(), SjisToUtf8(s.lineBuf).c_str());
          return Flow::Next;
        }
        const StepResult result = command.entry->run(*this, command);
        // Reclassify runs the dispatch again on the new lineBuf, with the column reset.
        if (result == StepResult::Reclassify) {
          s.column = 0;
          continue;
        }
        return result == StepResult::EndStep ? Flow::EndStep : Flow::Next;
      }
      default:
        // Any other first byte starts a text line: lineDone false hands the following units to
        // TypeUnit, starting at column 0.
        s.lineDone = false;
        s.column = 0;
        return Flow::Next;
    }
  }
}

void Interpreter::StartClickWait(int32_t kind) {
  e_.state.clickWait = kind;
  // Each click wait restarts the auto-mode countdown from the window's current delay.
  e_.state.autoCountdown = e_.messageWindow.AutoDelay();
}

Interpreter::Flow Interpreter::WaitLine(char kind) {
  EngineState& s = e_.state;
  s.lineDone = true;
  if (kind == '=') {
    // While skipping, a line wait is dropped entirely; the page waits below still start.
    if (Skipping()) return Flow::Next;
    StartClickWait(WaitLineEnd);
    s.showRest = false;
    RecordPage(false);
    return Flow::EndStep;
  }
  e_.backlog.CloseRow();
  StartClickWait(kind == '\\' ? WaitPageEnd : kind == '~' ? WaitPageKeepVoice : WaitPageQuiet);
  s.showRest = false;
  // "+" waits at the page end without recording the page in the history.
  if (kind != '+') RecordPage(true);
  return Flow::EndStep;
}

void Interpreter::SpeakerLine() {
  EngineState& s = e_.state;
  const bool fullScreen = e_.vars.S(sysvar::kTextLayout) != 0;
  // A closed window gets a new page before a name line, except in full-screen layout.
  if (!s.windowOpen && !fullScreen) e_.messageWindow.NewPage();
  if (fullScreen) {
    // In full-screen layout the name is typed as text from column 1, after ">"; nameLine turns off
    // word wrap and typewriter pacing until EndOfTextLine clears it.
    s.column = 1;
    s.nameLine = true;
    s.lineDone = false;
    return;
  }
  std::string name;
  const auto b = [&](int i) { return static_cast<uint8_t>(At(i)); };
  // A name-slot code is recognized in both encodings: in double-byte text ten trailing byte values
  // select string slots 0 to 9, and in single-byte text "[$d]" does the same; anything else is the
  // literal name after ">".
  if (e_.config.encoding.doubleByte() && b(1) == kLead81 && b(2) == 0x90 && b(3) == 0x82 && b(4) >= 0x4F && b(4) <= 0x58)
    name = e_.vars.strings[b(4) - 0x4F];
  else if (!e_.config.encoding.doubleByte() && b(1) == '[' && b(2) == '$' && b(3) >= '0' && b(3) <= '9' && b(4) == ']')
    name = e_.vars.strings[b(3) - '0'];  // single-byte pages write the name slots as the text code
  else
    name = std::string(Operand(1));
  e_.backlog.AppendRow(name);
  e_.messageWindow.SetSpeaker(name);
  s.lineDone = true;
}

void Interpreter::TypeGlyph(std::string_view glyph, bool logged) {
  const bool placed = e_.messageWindow.PlaceGlyph(glyph);
  // A glyph the window did not place is not logged either.
  if (logged && placed) e_.backlog.Append(glyph);
}

bool Interpreter::PageOverflows(std::string_view glyph, std::string_view ahead) {
  MessageWindow& window = e_.messageWindow;
  // Without word wrap, or on a name line, a glyph is always placed where it falls.
  if (!window.wordWrap() || e_.state.nameLine) return false;
  switch (window.FitNext(glyph, ahead)) {
    case Fit::Here:
      return false;
    case Fit::NextRow:
      window.BreakRow();
      return false;
    case Fit::NextPage:
      break;
  }
  EngineState& s = e_.state;
  e_.backlog.CloseRow();
  StartClickWait(WaitPageEnd);
  s.showRest = false;
  RecordPage(true);
  // The glyph is not consumed, because the caller returns before advancing, so it is typed first
  // on the next page after the click.
  return true;
}

Interpreter::Flow Interpreter::AfterGlyph() {
  EngineState& s = e_.state;
  const bool typewriter = e_.settings.delay == 0;
  // Only typewriter mode with a nonzero delay paces glyphs; name lines, showRest, skipping and
  // delay 0 keep typing within the same step.
  if (s.nameLine || s.charDelay == 0 || s.showRest || !typewriter || Skipping()) return Flow::Next;
  // A delay of N ends the step after each glyph and adds N - 1 ticks of wait: delay 3 adds 2
  // ticks, and delay 1 only ends the step.
  if (s.charDelay > 1) s.waitTicks = s.charDelay - 1;
  return Flow::EndStep;
}

Interpreter::Flow Interpreter::EndOfTextLine() {
  EngineState& s = e_.state;
  e_.vars.S(sysvar::kLineScratch) = 0;
  e_.backlog.CloseRow();
  s.lineDone = true;
  s.textCol = 0;
  s.textRow += 1;
  s.nameLine = false;
  // While skipping, the next line is typed in the same step; otherwise each text line ends the
  // step.
  return Skipping() ? Flow::Next : Flow::EndStep;
}

Interpreter::Flow Interpreter::TypeUnit() {
  EngineState& s = e_.state;
  if (!s.pendingText.empty()) {
    const auto first = static_cast<uint8_t>(s.pendingText[0]);
    // One byte for a one-byte glyph, otherwise two, or one when a lead byte is the last byte left.
    const size_t width = e_.config.encoding.IsOneByteGlyph(first) ? 1 : std::min<size_t>(2, s.pendingText.size());
    std::string glyph = s.pendingText.substr(0, width);
    // Inserted text is typed one glyph per call, ahead of the rest of the line; on overflow it
    // stays pending for the next page.
    if (PageOverflows(glyph, s.pendingText)) return Flow::EndStep;
    s.pendingText.erase(0, width);
    TypeGlyph(glyph, true);
    return AfterGlyph();
  }

  const auto b0 = static_cast<uint8_t>(At(s.column));
  const auto b1 = static_cast<uint8_t>(At(s.column + 1));
  if (b0 == 0) return EndOfTextLine();
  switch (b0) {
    case '%': {
      size_t consumed = 0;
      // "%N" waits N ticks, bounded: for "%30" two digits are consumed, the column moves 3 and the
      // wait is 30; when the number is 0 or absent the wait is 10 and only the "%" is passed.
      int32_t n = LooseNumber(Operand(s.column + 1), &consumed);
      s.column += 1;
      if (n != 0) {
        s.column += static_cast<int32_t>(consumed);
      } else {
        n = 10;
      }
      // While skipping no wait is set, but the step still ends.
      if (!Skipping()) s.waitTicks = BoundedWait(n);
      return Flow::EndStep;
    }
    case '[':
      return InlineCode();
    case '<': {
      const size_t close = s.lineBuf.find('>', s.column + 1);
      if (close == std::string::npos) {
        // A "<" without a matching ">" drops the rest of the line.
        s.lineDone = true;
        return Flow::Next;
      }
      const std::string_view line = s.lineBuf;
      // Word-wrapped text makes room for the word the ruby stands over first.
      const std::string_view word = LeadingWord(line.substr(close + 1), e_.config.encoding);
      if (!word.empty() && PageOverflows(word.substr(0, e_.config.encoding.CharLength(word, 0)), word))
        return Flow::EndStep;
      e_.messageWindow.DrawRuby(line.substr(s.column + 1, close - s.column - 1), word);
      // The column moves just past ">", so the base word is then typed as normal text.
      s.column = static_cast<int32_t>(close) + 1;
      return Flow::Next;
    }
    default:
      break;
  }
  // The wait and name characters are Shift-JIS; in a single-byte code page
  // those bytes are letters.
  const bool shiftJis = e_.config.encoding.doubleByte();
  if (shiftJis && b0 == kLead81 && b1 == 0xA5) {  // black down-pointing triangle: page end
    e_.backlog.CloseRow();
    StartClickWait(WaitPageEnd);
    s.lineDone = true;
    s.showRest = false;
    return Flow::EndStep;
  }
  if (shiftJis && b0 == kLead81 && b1 == 0xA4) {  // white down-pointing triangle: new page at once
    e_.backlog.CloseRow();
    e_.messageWindow.NewPage();
    s.lineDone = true;
    return Flow::EndStep;
  }
  if (shiftJis && b0 == kLead81 && b1 == 0xAC) {  // geta mark: line wait, the line goes on afterwards
    StartClickWait(WaitLineEnd);
    // At column 0 the whole line ends with the wait; elsewhere the two-byte mark is passed and
    // typing resumes after the click.
    if (s.column == 0) s.lineDone = true;
    else s.column += 2;
    s.showRest = false;
    return Flow::EndStep;
  }
  const auto b2 = static_cast<uint8_t>(At(s.column + 2)), b3 = static_cast<uint8_t>(At(s.column + 3));
  if (shiftJis && b0 == kLead81 && b1 == 0x90 && b2 == 0x82 && b3 >= 0x4F && b3 <= 0x58) {  // full-width $ and digit
    const int slot = b3 - 0x4F;
    // While flag 28 of f is set, slots 0 and 1 show the nickname instead of their strings; the
    // inserted text is typed before the line resumes after the four bytes.
    s.pendingText = (slot < 2 && e_.vars.f.Get(28)) ? std::string(kNickname) : e_.vars.strings[slot];
    s.column += 4;
    return Flow::Next;
  }
  return TypeGlyphRun();
}

// Ordinary glyphs, typed one after another for as long as nothing makes the
// step end and no code, wait character or end of line comes up.
Interpreter::Flow Interpreter::TypeGlyphRun() {
  EngineState& s = e_.state;
  const std::string_view line = s.lineBuf;
  for (;;) {
    // line[s.column] is in range: TypeUnit enters only on a nonzero At(column), and the loop
    // repeats only when IsOrdinaryGlyph saw one.
    const auto b0 = static_cast<uint8_t>(line[s.column]);
    const auto b1 = static_cast<uint8_t>(At(s.column + 1));
    // A lead byte at the very end of the line stands alone.
    const bool oneByte = e_.config.encoding.IsOneByteGlyph(b0) || b1 == 0;
    const std::string_view glyph(line.data() + s.column, oneByte ? 1 : 2);  // both bytes lie in the line
    if (PageOverflows(glyph, line.substr(s.column))) return Flow::EndStep;
    s.column += static_cast<int32_t>(glyph.size());
    const uint16_t code = static_cast<uint16_t>(b0 << 8 | b1);
    // Three double-byte codes are drawn but kept out of the backlog; one-byte glyphs are always
    // logged.
    const bool logged = oneByte || (code != 0x819F && code != 0x8198 && code != 0x81E3);
    TypeGlyph(glyph, logged);
    if (AfterGlyph() == Flow::EndStep) return Flow::EndStep;
    // The run stops at anything TypeUnit must handle itself, so each special character is met at
    // the start of a unit.
    if (!s.pendingText.empty() || !IsOrdinaryGlyph(s.column)) return Flow::Next;
  }
}

bool Interpreter::IsOrdinaryGlyph(int32_t column) const {
  const auto b0 = static_cast<uint8_t>(At(column));
  if (b0 == 0 || b0 == '%' || b0 == '[' || b0 == '<') return false;
  // In single-byte text, or for any other lead byte, the glyph is ordinary.
  if (b0 != kLead81 || !e_.config.encoding.doubleByte()) return true;
  const auto b1 = static_cast<uint8_t>(At(column + 1));
  // These second bytes mirror TypeUnit's cases; 0x90 sends every such pair back through TypeUnit,
  // which types it as a one-glyph run when the full name-slot pattern does not follow.
  return b1 != 0xA5 && b1 != 0xA4 && b1 != 0xAC && b1 != 0x90;
}

Interpreter::Flow Interpreter::InlineCode() {
  EngineState& s = e_.state;
  // Each code is matched by prefix with case ignored, and its index in this list is the case
  // number in the switch below.
  static constexpr std::string_view kCodes[] = {"gra", "1", "2", "col", "wait", "cv ", "clrb", "delay", "?", "$"};
  const std::string_view rest = Operand(s.column + 1);
  const size_t closeInRest = rest.find(']');
  // The code's own text runs to its "]" (or to the end of the line).
  const std::string_view body = rest.substr(0, closeInRest);
  Flow flow = Flow::Next;
  int code = -1;
  for (int i = 0; i < 10 && code < 0; ++i)
    if (StartsWithIgnoringCase(body, kCodes[i])) code = i;
  // after(n) skips the code's name, plus one more byte for "gra" and "clrb"; a body too short
  // gives an empty view.
  auto after = [&](size_t skip) { return body.size() > skip ? body.substr(skip) : std::string_view(); };
  switch (code) {
    case 0: e_.stage.InlineGra(after(4)); break;
    case 1: e_.messageWindow.SetWideSpacing(false); break;
    case 2: e_.messageWindow.SetWideSpacing(true); break;
    case 3: e_.messageWindow.SetColourIndex(ParseLooseInt(after(3))); break;
    case 4:
      // "[wait N]" always ends the step; the bounded wait is set only when not skipping.
      if (!Skipping()) s.waitTicks = BoundedWait(ParseLooseInt(after(4)));
      flow = Flow::EndStep;
      break;
    case 5: {
      // The voice name runs to the code's "]".
      const std::string_view name = after(3);
      // The voice is remembered and attached to the page even when skipping stops it from playing.
      if (!Skipping()) e_.sound.PlayVoice(name);
      e_.sound.lastVoice = std::string(name);
      e_.backlog.AddPageVoice(name);
      break;
    }
    case 6: e_.stage.InlineClrb(after(5)); break;
    case 7: s.charDelay = BoundedCharDelay(ParseLooseInt(after(5))); break;
    case 8: {
      const int32_t value = e_.expressions.Evaluate(after(1));
      if (e_.expressions.TakeConversionError()) flow = Flow::EndStep;
      else s.pendingText = std::to_string(value);
      break;
    }
    case 9:
      // "[$d]" inserts string slot d; any other form inserts nothing.
      if (body.size() >= 2 && IsDigit(body[1])) s.pendingText = e_.vars.strings[body[1] - '0'];
      break;
    default:
      DiagnosticF("%s: unknown text code [%s]", e_.loader.Where(s.lineStart).c_str(), SjisToUtf8(body).c_str());
      break;
  }
  if (closeInRest == std::string_view::npos) {
    // Without a "]" the code takes the rest of the line, and the line ends.
    s.lineDone = true;
  } else {
    // The +2 covers "[" and "]": for "[wait 30]" at column 5, the "]" is 7 bytes into the rest, so
    // the column becomes 14, just past it.
    s.column += static_cast<int32_t>(closeInRest) + 2;
  }
  return flow;
}

}  // namespace kv
