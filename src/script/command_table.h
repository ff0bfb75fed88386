#pragma once
// The script commands, one row each. A command line starts with "*" or "@"
// and goes on with a keyword; a keyword's trailing blank is part of it, so
// "se " only matches when a blank follows. Keywords compare without regard to
// ASCII case and the first match in table order wins ("exitgame" before
// "exit").
//
// A row holds everything the engine and the tools know about its command:
// the keyword, where the operand starts, the behaviour the interpreter runs,
// and what the operand names and what the command does to the page, which
// `kvtool check`, `kvtool routes` and `kvtool text` read. Nothing else spells
// out a command's keyword or operand position, so a new command is one row
// plus its behaviour (command_table.cpp).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kv {

class Interpreter;
struct CommandLine;

// What a command tells the step: go on with the next line (Continue), end the
// step (EndStep), or classify the rewritten line again at once (Reclassify,
// "if " only).
enum class StepResult { Continue = 0, EndStep = 1, Reclassify = 2 };

// Where a command's operand starts.
enum class OperandStart : uint8_t {
  // Right after the keyword (after its own blank, when it has one).
  AfterKeyword,
  // The keyword has no blank of its own; the one byte after it (written as a
  // blank) is passed over unseen.
  AfterBlank,
  // As AfterBlank, with an optional "q" before the blank that asks for double
  // size ("anim" and "animq").
  AfterSizeSuffix,
};

// What a command's operand names, for the tools that look names up or follow
// the page. The interpreter does not read it: the behaviour knows its operand.
enum class OperandKind : uint8_t {
  None,
  Label,             // a label of the running script
  Condition,         // "(condition)" and then a command line or a label
  Script,            // a script name with an optional ":label", or "$" and a slot digit
  GraPicture,        // a picture whose first letter says what it is (A, B, or S a colour), then more fields
  Background,        // a background picture or an S colour, then more fields
  StandingPictures,  // standing pictures separated by commas, an arrangement number last
  Overlay,           // a picture or "OFF", then more fields
  Picture,           // a picture, then more fields
  Voice,             // a voice
  Sound,             // a sound effect
  LoopSound,         // a looping sound effect (category 4 names change while playing)
  Music,             // a music track number, the member "Mnn"
  Animation,         // an animation, then more fields
  RollScript,        // the definition script of a staff roll
  TextLayout,        // a number: 0 the window layout, otherwise the full-screen layout
  WindowSwitch,      // a number: 0 closes the message window, otherwise opens it
  SaveTitle,         // text shown in the save slots
  StringSlot,        // a slot digit, one separator byte, then the text for the slot
};

// The text of "string " starts this many bytes into its operand.
inline constexpr size_t kStringTextAfterSlot = 2;
// The ")" that ends the condition of "if " lies at this byte of the line at
// the latest; without one the action never runs.
inline constexpr size_t kConditionCloseLimit = 200;

// What a command does to the page and the flow, for the checker and the text
// export.
enum CommandTrait : uint8_t {
  kNewPage = 1 << 0,       // the message window starts a new page (a screen or dialog, or the layout changes)
  kJump = 1 << 1,          // never comes back: the lines after it are reached only through a label
  kClosesWindow = 1 << 2,  // the message window is closed afterwards
  kChoiceBlock = 1 << 3,   // the "{" blocks that follow are the options of a choice
};

using CommandHandler = StepResult (*)(Interpreter&, const CommandLine&);

// What one argument of a command's operand holds, for the checker.
enum class ArgKind : uint8_t {
  Text,        // anything
  Name,        // a picture, sound or definition name: not empty
  Number,      // a whole number, optionally signed
  Expression,  // an expression of the assignment language
  Transition,  // digits (a transition kind) and the sides L and R
};

// The shape of a command's operand: how many arguments it takes and what
// each holds. Commas separate the arguments (and blanks too where
// `blanksSeparate`). The interpreter does not read it: each behaviour reads
// its operand itself; the checker compares a script's operands with it. A
// command whose shape is not known has `max` 0 and is not checked.
struct OperandShape {
  uint8_t min = 0, max = 0;
  ArgKind first = ArgKind::Text;  // the first argument (the first of each group)
  ArgKind rest = ArgKind::Text;   // every other argument
  uint8_t groupOf = 0;            // the arguments come in groups of this many
  bool blanksSeparate = false;
  std::string_view alone;         // a word that may stand alone instead ("INIT")
  std::string_view usage;         // how the operand is written, for messages

  constexpr bool Known() const { return max != 0; }
  constexpr ArgKind KindAt(size_t index) const {
    const bool lead = groupOf != 0 ? index % groupOf == 0 : index == 0;
    return lead ? first : rest;
  }
};

// Builders for the shapes of the table's rows.
constexpr OperandShape Args(uint8_t min, uint8_t max, ArgKind first, ArgKind rest, std::string_view usage) {
  OperandShape shape;
  shape.min = min;
  shape.max = max;
  shape.first = first;
  shape.rest = rest;
  shape.usage = usage;
  return shape;
}
constexpr OperandShape Blanks(OperandShape shape) { shape.blanksSeparate = true; return shape; }
constexpr OperandShape Groups(OperandShape shape, uint8_t size, std::string_view alone) {
  shape.groupOf = size;
  shape.alone = alone;
  return shape;
}

struct CommandSpec {
  std::string_view keyword;
  CommandHandler run = nullptr;
  OperandStart start = OperandStart::AfterKeyword;
  OperandKind names = OperandKind::None;
  uint8_t traits = 0;
  // The definition script the command's screen reads ("viewer" reads "view").
  std::string_view definition;
  // Script targets: the name ends by this byte of the line at the latest.
  uint8_t targetScanEnd = 0;
  // The arguments the operand takes, for the checker.
  OperandShape shape{};

  constexpr bool Has(CommandTrait trait) const { return (traits & trait) != 0; }

  // Builders for the table's rows.
  constexpr CommandSpec From(OperandStart s) const { CommandSpec row = *this; row.start = s; return row; }
  constexpr CommandSpec Names(OperandKind k) const { CommandSpec row = *this; row.names = k; return row; }
  constexpr CommandSpec Does(uint8_t t) const { CommandSpec row = *this; row.traits = static_cast<uint8_t>(traits | t); return row; }
  constexpr CommandSpec Reads(std::string_view script) const { CommandSpec row = *this; row.definition = script; return row; }
  constexpr CommandSpec ScansTo(uint8_t end) const { CommandSpec row = *this; row.targetScanEnd = end; return row; }
  constexpr CommandSpec Takes(OperandShape s) const { CommandSpec row = *this; row.shape = s; return row; }
};

// The rows in matching order.
std::span<const CommandSpec> CommandTable();

// The target of a script call: a script name up to a blank, a colon or
// `scanLimit` bytes, and the label after a colon.
struct CallTarget {
  std::string_view name{};
  std::string_view label{};
  bool hasLabel = false;
};
CallTarget SplitCallTarget(std::string_view operand, size_t scanLimit);

// A command line taken apart by its row.
struct CommandLine {
  const CommandSpec* entry = nullptr;  // none when no keyword matches
  size_t operandStart = 0;            // the operand's first byte in the line ("*" being byte 0)
  std::string_view operand;           // from there to the end of the line; empty past its end
  bool sizeSuffix = false;            // "animq"
  bool bare = false;                  // nothing follows the keyword

  explicit operator bool() const { return entry != nullptr; }
  // The operand of a command that names a script, split as the engine does.
  CallTarget Target() const;
};

// The command of a line whose first byte is "*" or "@" (the byte itself is
// not looked at); no table entry when no keyword matches. `operand` points into
// `line`.
CommandLine ParseCommand(std::string_view line);

}  // namespace kv
