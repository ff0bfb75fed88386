#include "script/command_table.h"

#include <algorithm>

namespace kv {

namespace {
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
}  // namespace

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

int MatchCommand(std::string_view line) {
  if (line.empty()) return kCommandCount;
  std::string_view rest = line.substr(1);
  for (int k = 0; k < kCommandCount; ++k) {
    std::string_view keyword = kCommandTable[k];
    if (rest.size() < keyword.size()) continue;
    bool same = true;
    for (size_t i = 0; i < keyword.size() && same; ++i) same = Upper(rest[i]) == Upper(keyword[i]);
    if (same) return k;
  }
  return kCommandCount;
}

}  // namespace kv
