/*
 * Checks a command's operand against the shape its CommandSpec row declares and reports the first
 * problem, with its offset in the operand. CheckArguments accepts shapes that are not Known, and
 * also the shape's alone word, without further checks. Otherwise SplitArguments cuts the operand
 * into fields with offsets. The field count is then checked against max, and next against min and
 * group size. Finally each field is tested with Fits against its kind. Messages show the offending
 * text passed through SjisToUtf8 and end with CommandUsage.
 */
#include "operand_check.h"

#include <vector>

#include "base/sjis.h"

namespace kv::tool {

namespace {

// One argument: its text with blanks trimmed, and where that text starts in the whole operand, so
// a problem can point at it.
struct Field {
  size_t offset;
  std::string_view text;
};

bool Blank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view text, size_t* skipped) {
  size_t start = 0;
  while (start < text.size() && Blank(text[start])) ++start;
  size_t end = text.size();
  while (end > start && Blank(text[end - 1])) --end;
  *skipped = start;
  return text.substr(start, end - start);
}

// The operand's arguments. Commas separate them; an empty operand has none.
// Where blanks separate too, runs of blanks count as one separator and empty
// pieces are dropped.
std::vector<Field> SplitArguments(std::string_view operand, bool blanksSeparate) {
  std::vector<Field> fields;
  size_t skipped = 0;
  if (Trimmed(operand, &skipped).empty()) return fields;
  // Using start <= size keeps the empty piece after a trailing comma: "1," gives the fields "1"
  // and an empty one at offset 2.
  for (size_t start = 0; start <= operand.size();) {
    size_t comma = operand.find(',', start);
    if (comma == std::string_view::npos) comma = operand.size();
    const std::string_view field = operand.substr(start, comma - start);
    if (!blanksSeparate) {
      const std::string_view text = Trimmed(field, &skipped);
      fields.push_back({start + skipped, text});
    } else {
      for (size_t i = 0; i < field.size();) {
        if (Blank(field[i])) {
          ++i;
          continue;
        }
        size_t end = i;
        while (end < field.size() && !Blank(field[end])) ++end;
        fields.push_back({start + i, field.substr(i, end - i)});
        i = end;
      }
    }
    start = comma + 1;
  }
  return fields;
}

bool Fits(ArgKind kind, std::string_view text) {
  switch (kind) {
    case ArgKind::Number: {
      // A number needs at most one sign and at least one digit: "-" and "" fail, while "+7"
      // passes.
      size_t i = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
      if (i >= text.size()) return false;
      for (; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
      return true;
    }
    case ArgKind::Transition:
      for (char c : text)
        if (!(c >= '0' && c <= '9') && c != 'L' && c != 'l' && c != 'R' && c != 'r') return false;
      return true;
    case ArgKind::Name:
    case ArgKind::Expression: return !text.empty();
    case ArgKind::Text: return true;
  }
  return true;
}

const char* KindName(ArgKind kind) {
  switch (kind) {
    case ArgKind::Number: return "a whole number";
    case ArgKind::Transition: return "a transition number or the side L or R";
    case ArgKind::Name: return "a name";
    case ArgKind::Expression: return "an expression";
    case ArgKind::Text: return "text";
  }
  return "text";
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Only bytes a to z are folded to upper case; all other bytes must match exactly.
    const char x = (a[i] >= 'a' && a[i] <= 'z') ? static_cast<char>(a[i] - 32) : a[i];
    const char y = (b[i] >= 'a' && b[i] <= 'z') ? static_cast<char>(b[i] - 32) : b[i];
    if (x != y) return false;
  }
  return true;
}

std::string Shown(std::string_view text) { return "\"" + SjisToUtf8(text) + "\""; }

}  // namespace

std::string CommandUsage(const CommandSpec& row) {
  std::string_view keyword = row.keyword;
  while (!keyword.empty() && keyword.back() == ' ') keyword.remove_suffix(1);
  return "*" + std::string(keyword) + " takes " + std::string(row.shape.usage);
}

std::optional<ArgumentProblem> CheckArguments(const CommandSpec& row, std::string_view operand) {
  const OperandShape& shape = row.shape;
  if (!shape.Known()) return std::nullopt;
  size_t skipped = 0;
  // An operand that is exactly the shape's alone word, in any case and with blanks around it,
  // passes without further checks.
  if (!shape.alone.empty() && EqualsIgnoringCase(Trimmed(operand, &skipped), shape.alone)) return std::nullopt;
  const std::vector<Field> fields = SplitArguments(operand, shape.blanksSeparate);
  if (fields.size() > shape.max) {
    // The first field past max is the one blamed: with max 2 and three fields, the third field's
    // offset is reported.
    const Field& extra = fields[shape.max];
    return ArgumentProblem{extra.offset, "extra argument " + Shown(extra.text) + ": " + CommandUsage(row) +
                                             "; the engine ignores what follows or misreads it"};
  }
  // With groupOf 3, five fields leave a short group even when min is met.
  const bool shortGroup = shape.groupOf != 0 && fields.size() % shape.groupOf != 0;
  // The offset reported is the operand's end, where a missing argument would go.
  if (fields.size() < shape.min || shortGroup)
    return ArgumentProblem{operand.size(), std::string("missing argument: ") + CommandUsage(row) +
                                               (shortGroup ? "; the engine does nothing with a group cut short" : "")};
  for (size_t i = 0; i < fields.size(); ++i) {
    const Field& field = fields[i];
    // Fields before min are required, so an empty one there counts as missing; for example, "1,,3"
    // with min 3 fails at argument 2.
    if (field.text.empty()) {
      // An empty optional argument takes its default.
      if (i < shape.min)
        return ArgumentProblem{field.offset, "missing argument " + std::to_string(i + 1) + ": " + CommandUsage(row)};
      continue;
    }
    const ArgKind kind = shape.KindAt(i);
    if (!Fits(kind, field.text))
      return ArgumentProblem{field.offset, "malformed argument " + Shown(field.text) + ", which should be " +
                                               KindName(kind) + ": " + CommandUsage(row)};
  }
  return std::nullopt;
}

}  // namespace kv::tool
