#include "script/command_table.h"

namespace kv {

namespace {
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
}  // namespace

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
