/*
 * Evaluates the script's integer formulas, performs its assignments and tests its conditions. Run
 * scans a formula left to right with no precedence: digits build an operand, and each operator
 * folds the pending operation into an accumulator. Operand letters read variables through
 * ReadIndex and Read. Assign splits normalized text at ';' and hands each piece to AssignOne,
 * which stores the value through Store. Test chains comparisons joined by '&' or '|'. A malformed
 * index sets a flag that TakeConversionError returns and clears.
 */
#include "logic/expressions.h"

#include <algorithm>
#include <string>
#include <utility>

#include "base/diag.h"
#include "base/sjis.h"

namespace kv {

namespace {

enum class Op { Add, Subtract, Multiply, Divide, Remainder, And, Or, Xor };

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// These bytes end a formula without complaint, so that Test can read the comparison or separator
// that follows.
constexpr bool IsStop(char c) { return std::string_view("=<>;!&|],").find(c) != std::string_view::npos; }

// Digits after an operand letter.
constexpr size_t IndexWidth(char kind) { return kind == 'T' ? 4 : kind == 'G' ? 1 : 3; }

// 32-bit arithmetic as the original machine did it: wrapping, and dividing by
// zero gives 0 instead of a fault.
int32_t Apply(Op op, int32_t a, int32_t b) {
  // The sums are done unsigned so that overflow wraps instead of being undefined behaviour.
  uint32_t ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b);
  switch (op) {
    case Op::Add: return static_cast<int32_t>(ua + ub);
    case Op::Subtract: return static_cast<int32_t>(ua - ub);
    case Op::Multiply: return static_cast<int32_t>(ua * ub);
    case Op::Divide:
      if (b == 0) return 0;
      if (b == -1) return static_cast<int32_t>(0u - ua);  // INT32_MIN / -1 wraps to itself
      return a / b;
    case Op::Remainder:
      // A remainder by -1 is always 0, and returning it early also avoids INT32_MIN % -1.
      if (b == 0 || b == -1) return 0;
      return a % b;
    case Op::And: return a & b;
    case Op::Or: return a | b;
    case Op::Xor: return a ^ b;
  }
  return 0;
}

std::optional<Op> OperatorFor(char c) {
  switch (c) {
    case '+': return Op::Add;
    case '-': return Op::Subtract;
    case '*': return Op::Multiply;
    case '/': return Op::Divide;
    case '%': return Op::Remainder;
    default: return std::nullopt;
  }
}

std::optional<Op> BitwiseOperatorFor(char c) {
  switch (c) {
    case '&': return Op::And;
    case '|': return Op::Or;
    // Bitwise operators are written after '_' ("_&", "_|", "_X") because '&' and '|' on their own
    // are stop bytes in conditions.
    case 'X': return Op::Xor;
    default: return std::nullopt;
  }
}

// Assignments ignore case and blanks: ASCII letters are upper-cased and
// blanks, tabs and full-width spaces dropped, two-byte characters otherwise
// kept whole.
std::string NormalizeAssignment(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    uint8_t b = static_cast<uint8_t>(text[i]);
    if (CharLength(text, i) == 2) {
      if (!(b == 0x81 && static_cast<uint8_t>(text[i + 1]) == 0x40)) out.append(text.substr(i, 2));
      ++i;
    } else if (b != ' ' && b != '\t') {
      out += (b >= 'a' && b <= 'z') ? static_cast<char>(b - 'a' + 'A') : static_cast<char>(b);
    }
  }
  return out;
}

// The condition as Test reads it: one "(" skipped, up to ")" or the end, at
// most 100 bytes kept, blanks dropped and a-z upper-cased.
std::string NormalizeCondition(std::string_view text) {
  constexpr size_t kMaxCondition = 100;
  size_t i = !text.empty() && text[0] == '(' ? 1 : 0;
  std::string out;
  for (; i < text.size() && text[i] != ')' && out.size() < kMaxCondition; ++i) {
    char c = text[i];
    if (c == ' ') continue;
    out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return out;
}

// Only '=', '!', '<' and '>' reach here, since Test checks the byte first, so the default case is
// '>'. "==" arrives as '=' with orEqual set, and '=' ignores orEqual.
bool Compare(char op, bool orEqual, int32_t left, int32_t right) {
  switch (op) {
    case '=': return left == right;
    case '!': return left != right;
    case '<': return orEqual ? left <= right : left < right;
    default: return orEqual ? left >= right : left > right;
  }
}

}  // namespace

Expressions::Expressions(Variables& vars, Random& random) : vars_(vars), random_(random) {}

int32_t Expressions::Evaluate(std::string_view text) { return Evaluate(text, nullptr); }

// When an operand's index is malformed the whole value is 0. `consumed` reports where the scan
// stopped, for example at the stop byte.
int32_t Expressions::Evaluate(std::string_view text, size_t* consumed) {
  size_t pos = 0;
  std::optional<int32_t> value = Run(text, pos);
  if (consumed) *consumed = pos;
  return value.value_or(0);
}

bool Expressions::TakeConversionError() { return std::exchange(conversionError_, false); }

std::optional<int32_t> Expressions::Run(std::string_view text, size_t& pos) {
  int32_t accumulator = 0;
  uint32_t operand = 0;  // unsigned so that long digit runs wrap
  Op pending = Op::Add;
  // The pending operator is applied only when the next operator arrives. So "1+2*3" gives (1+2)*3
  // = 9, and "-5" gives 0-0, then 0-5 = -5.
  auto apply = [&](Op next) {
    accumulator = Apply(pending, accumulator, static_cast<int32_t>(operand));
    operand = 0;
    pending = next;
  };

  while (pos < text.size()) {
    char c = text[pos];
    if (IsDigit(c)) {
      operand = operand * 10u + static_cast<uint32_t>(c - '0');
      ++pos;
    } else if (auto op = OperatorFor(c)) {
      apply(*op);
      ++pos;
    } else if (c == '_') {
      // A '_' that is not followed by '&', '|' or 'X' is skipped as if absent.
      auto op = pos + 1 < text.size() ? BitwiseOperatorFor(text[pos + 1]) : std::nullopt;
      if (op) {
        apply(*op);
        pos += 2;
      } else {
        ++pos;
      }
    } else if (std::string_view("VSPEFTG").find(c) != std::string_view::npos) {
      std::optional<int> index = ReadIndex(c, text, pos + 1);
      // One malformed index aborts the formula; the caller sees no value at all.
      if (!index) return std::nullopt;
      // The variable's value replaces any digits before the letter: "12V001" yields V001 alone.
      operand = static_cast<uint32_t>(Read(c, *index));
      pos += 1 + IndexWidth(c);
    } else if (c == 'R') {
      // The first byte is a digit whatever it is; up to six real digits follow.
      size_t start = ++pos;
      int32_t range = 0;
      if (pos < text.size()) range = static_cast<uint8_t>(text[pos++]) - '0';
      while (pos < text.size() && pos - start < 7 && IsDigit(text[pos])) range = range * 10 + (text[pos++] - '0');
      int32_t r = random_.Next();
      // The remainder goes through Apply, so a range of 0 or -1 gives 0 instead of faulting.
      operand = static_cast<uint32_t>(Apply(Op::Remainder, r, range));
    } else if (IsStop(c)) {
      break;
    } else {
      DiagnosticF("Invalid formula at byte %zu of \"%.*s\"", pos, static_cast<int>(text.size()), text.data());
      // An unknown byte ends the formula with the value 0, not with no value. An assignment still
      // stores 0, and Test goes on to look for a comparison.
      return 0;
    }
  }
  // Folds in the last operand, which no operator has yet applied.
  return Apply(pending, accumulator, static_cast<int32_t>(operand));
}

std::optional<int> Expressions::ReadIndex(char kind, std::string_view text, size_t pos) {
  // Clamping pos keeps substr from throwing when the letter is the last byte.
  std::string_view digits = text.substr(std::min(pos, text.size()), IndexWidth(kind));
  // A short or non-digit index fails, e.g. "V01" or "T12a".
  bool valid = digits.size() == IndexWidth(kind) && std::all_of(digits.begin(), digits.end(), IsDigit);
  if (!valid) {
    DiagnosticF("Invalid index \"%.*s\" after %c in \"%.*s\"", static_cast<int>(digits.size()), digits.data(), kind,
                static_cast<int>(text.size()), text.data());
    conversionError_ = true;
    return std::nullopt;
  }
  int index = 0;
  for (char d : digits) index = index * 10 + (d - '0');
  return index;
}

std::optional<int> Expressions::IndirectCell(int index) {
  int32_t cell = vars_.V(index);
  // A "P" operand is indirect: V(index) holds the cell number, which must lie in 0..kCellCount-1.
  if (cell < 0 || cell >= kCellCount) {
    DiagnosticF("P%03d points outside the cells (V%03d = %d)", index, index, cell);
    return std::nullopt;
  }
  return cell;
}

int32_t Expressions::Read(char kind, int index) {
  switch (kind) {
    case 'V': return vars_.V(index);
    case 'S': return vars_.S(index);
    case 'G': return vars_.G(index);
    case 'P': {
      std::optional<int> cell = IndirectCell(index);
      // An out-of-range pointer reads as 0 after the diagnostic.
      return cell ? vars_.cells[*cell] : 0;
    }
    case 'E': return vars_.e.Get(index) ? 1 : 0;
    case 'F': return vars_.f.Get(index) ? 1 : 0;
    default: return vars_.t.Get(index) ? 1 : 0;
  }
}

void Expressions::Assign(std::string_view text) {
  std::string normalized = NormalizeAssignment(text);
  std::string_view rest = normalized;
  // Assignments stop at the first one whose index or formula fails; those after it are not
  // performed.
  while (!rest.empty() && AssignOne(rest)) {
    size_t separator = rest.find(';');
    if (separator == std::string_view::npos) break;
    rest.remove_prefix(separator + 1);
  }
}

bool Expressions::AssignOne(std::string_view text) {
  // Never empty here, because Assign checks `rest` before each call.
  char kind = text[0];
  std::optional<int> index = ReadIndex(kind, text, 1);
  if (!index) return false;
  // The byte between index and expression is skipped unseen.
  size_t pos = 0;
  // For "V001=5", 2 + 3 skips the letter, the three digits and '=', leaving "5"; "G1=5" skips 1 +
  // 1 + 1.
  std::string_view expression = text.substr(std::min(text.size(), 2 + IndexWidth(kind)));
  std::optional<int32_t> value = Run(expression, pos);
  if (!value) return false;
  Store(kind, *index, *value);
  return true;
}

void Expressions::Store(char kind, int index, int32_t value) {
  auto trace = [&] {
    DiagnosticF(DiagnosticKind::Assignment, "assign %c%0*d = %d", kind, static_cast<int>(IndexWidth(kind)), index,
                value);
  };
  switch (kind) {
    case 'V':
      vars_.V(index) = value;
      trace();
      return;
    case 'S':
      vars_.S(index) = value;
      trace();
      // A change to S000 or S028 is reported through the optional callback.
      if ((index == 0 || index == 28) && onMenuStateChanged) onMenuStateChanged();
      return;
    case 'G':
      vars_.G(index) = value;
      // G stores are made without the assignment trace.
      return;
    case 'P':
      if (std::optional<int> cell = IndirectCell(index)) {
        vars_.cells[*cell] = value;
        trace();
      }
      return;
    case 'E':
    case 'F':
    case 'T': {
      BitArray& flags = kind == 'E' ? vars_.e : kind == 'F' ? vars_.f : vars_.t;
      // Flags take only 0 or 1. Any other value leaves the flag unchanged, with a diagnostic for E
      // and T but silently for F.
      if (value == 0 || value == 1) {
        flags.Set(index, value == 1);
        trace();
      } else if (kind != 'F') {
        DiagnosticF("Substitution error: %c%0*d = %d", kind, static_cast<int>(IndexWidth(kind)), index, value);
      }
      return;
    }
    default:
      DiagnosticF("Substitution error: no variable kind %c", kind);
      return;
  }
}

bool Expressions::Test(std::string_view text) {
  std::string condition = NormalizeCondition(text);
  size_t pos = 0;
  for (;;) {
    std::optional<int32_t> left = Run(condition, pos);
    if (!left) return false;
    // The left side must stop at a comparison byte; "V001" alone is false.
    if (pos >= condition.size() || std::string_view("=<>!").find(condition[pos]) == std::string_view::npos) {
      DiagnosticF("Condition without a comparison: \"%s\"", condition.c_str());
      return false;
    }
    char op = condition[pos++];
    // The second byte makes "<=", ">=", "!=" and "==".
    bool orEqual = pos < condition.size() && condition[pos] == '=';
    if (orEqual) ++pos;
    std::optional<int32_t> right = Run(condition, pos);
    if (!right) return false;
    bool result = Compare(op, orEqual, *left, *right);
    // With no precedence, "V001=1|V002=2&V003=3" returns true at once if V001 is 1. Otherwise the
    // result of the last comparison reached decides.
    if (pos >= condition.size()) return result;
    char separator = condition[pos++];
    if (separator == '&' && !result) return false;
    // Any other separator, such as ',' or ']', or an '&' or '|' that does not decide the outcome,
    // continues with the next comparison.
    if (separator == '|' && result) return true;
  }
}

}  // namespace kv
