#pragma once
// Script arithmetic: the expressions of `!` assignments and the conditions of
// `if ` and `switch`, evaluated over the scenario's memory.
//
// Expressions have no precedence and no parentheses; they are read strictly
// left to right into an accumulator, so "2+3*4" is 20 and "-5" is 0-5.
//   digits            the current operand is operand*10+digit (wrapping at 32 bits)
//   + - * / %         apply the pending operator, start a new operand
//   _& _| _X          bitwise and, or, exclusive or (bare & and | stop the
//                     expression); a "_" before anything else is skipped
//   Vnnn Snnn Gn      a cell; Pnnn is cell V[Vnnn] of the whole 3010-cell array
//   Ennn Fnnn Tnnnn   a flag, 1 or 0
//   Rn...             the next random number (0-32767) modulo n: the byte after
//                     R counts as a digit unchecked (so "R=" is R13 and eats the
//                     "="), then up to six more digits
//   = < > ; ! & | ] , stop the expression
// Indexes have a fixed width and no sign, so V1 must be written V001; whatever
// follows the index continues the operand ("E1000" is E100 times ten).
// Arithmetic wraps at 32 bits; dividing by zero (and its remainder, and R0)
// gives 0; division truncates toward zero and the remainder takes the sign of
// the dividend. Any other byte, a blank or a lower-case letter included, ends
// the evaluation at once with result 0 and an "Invalid formula" diagnostic.
//
// Malformed indexes. An index whose characters are not all decimal digits
// (or that the end of the text cuts short) is a conversion error: it is
// reported, the flag behind TakeConversionError() is raised, and the whole
// call gives up at once - Evaluate returns 0, Test returns false, and Assign
// stores nothing more (assignments before it in the same text stay done).
// The interpreter then abandons the current script step. A P indirection
// through a value outside 0-3009 is reported and ignored: it reads as 0 and
// stores nothing, without a conversion error.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "base/random.h"
#include "core/variables.h"

namespace kv {

class Expressions {
 public:
  Expressions(Variables& vars, Random& random);

  // Evaluates from the first byte until a stop character or the end. The text
  // is taken as it is (scripts upper-case it before).
  int32_t Evaluate(std::string_view text);
  // Like Evaluate, also telling how many bytes were consumed: the position of
  // the stop character, of the byte that made the formula invalid or of the
  // operand whose index failed, or the size of the text.
  int32_t Evaluate(std::string_view text, size_t* consumed);

  // Runs one or more assignments separated by ';', such as "V001=2+3*4" or
  // "f001 = 1 ; S028=V003". Case and blanks (also tabs and full-width spaces)
  // do not matter. The target is read at fixed places: its letter, the index
  // (three digits; four for T, one for G), one byte skipped whatever it is
  // (normally "="), then the expression, which ends at ';'. A missing
  // expression stores 0.
  //   V S G   store the value in the cell.
  //   P       stores into cell V[Vnnn].
  //   E F T   value 1 sets the flag, 0 clears it; any other value leaves it
  //           alone ("Substitution error" for E and T, silently for F).
  //   other   "Substitution error", nothing stored.
  // After an assignment, the text up to and including its first ';' is dropped
  // and the rest is run as the next assignment; Assign ends when no ';' is left
  // or nothing follows it (an empty part between two ';' has no index: a
  // conversion error). Each store is traced to the diagnostic hook
  // ("assign V001 = 20"), except those to G.
  void Assign(std::string_view text);

  // Evaluates a condition such as "(V001>=3&F002=1)". One leading "(" is
  // skipped and the text is read up to ")" or its end, at most 100 bytes
  // without blanks, upper-casing a-z. Then comparisons follow one another:
  // operators "=" "==" "!" "!=" "<" "<=" ">" ">=", signed. After each
  // comparison: the end returns its result; "&" returns false at once if it
  // failed; "|" returns true at once if it held; anything else (such as ",")
  // just goes on to the next comparison. So there is no precedence: "a&b|c" is
  // false as soon as a is false, and "&&" or "||" are not operators. A
  // comparison without an operator (also an empty one after a final separator)
  // makes the condition false, with a diagnostic.
  bool Test(std::string_view text);

  // True when a malformed variable index was met since the last call: the
  // current script step must be abandoned. Reading clears it.
  bool TakeConversionError();

  // Called after S000 or S028 was stored through an S assignment (the menu
  // state is re-applied); may be empty.
  std::function<void()> onMenuStateChanged;

 private:
  // Evaluates text from `pos`, leaving `pos` on the byte that ended it. No
  // value after a conversion error.
  std::optional<int32_t> Run(std::string_view text, size_t& pos);
  // The index of a `kind` operand or target whose digits start at `pos`; no
  // value (and a conversion error) unless they are all there and all digits.
  std::optional<int> ReadIndex(char kind, std::string_view text, size_t pos);
  // The cell Pnnn stands for, when V[nnn] names one.
  std::optional<int> IndirectCell(int index);
  int32_t Read(char kind, int index);
  // One assignment at the start of `text`; false once a conversion error
  // means the rest must not run.
  bool AssignOne(std::string_view text);
  void Store(char kind, int index, int32_t value);

  Variables& vars_;
  Random& random_;
  bool conversionError_ = false;
};

}  // namespace kv
