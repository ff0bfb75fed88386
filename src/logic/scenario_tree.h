#pragma once
// The scenario tree ("seltree n"): a two-level menu of the routes the player
// has reached. The trees come from the definition script "seltree":
//
//   ; a comment
//   :1                          tree 1
//   0,0,The lighthouse evening  its title (entry 0): level and flag unused
//   0,10,The harbour,prologue   LEVEL,FLAG,NAME[,TARGET]
//   1,11,The ferry,prologue:quay
//   END                         the end of the tree
//   ALLEND                      the end of the definitions
//
// An entry is listed only while its route flag T(FLAG) is set. Level 0
// entries are the left column; the deeper entries that follow one of them
// are its sub-entries, listed in the right column when it is hovered and has
// no target of its own. A TARGET is a script name, optionally ":" and a
// label: choosing the entry calls that script there.
//
// Reading is bounded: at most kMaxTreeEntries entries a tree, names of at
// most 64 bytes and targets of at most 100; lines with a level outside 0..5,
// a flag outside T0000..T9999 or fields that are not numbers are ignored
// with a diagnostic naming the line.

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace kv {

class BitArray;

inline constexpr int kMaxTreeEntries = 1000;
inline constexpr int kMaxTreeRows = 15;      // listed in each column at most
inline constexpr int kMaxTreeLevel = 5;
inline constexpr int kTreeNameSize = 64;
inline constexpr int kTreeTargetSize = 100;

struct TreeEntry {
  std::string name;    // Shift-JIS
  int level = 0;
  int flag = 0;        // the route flag T
  std::string target;  // empty: the entry only opens its sub-entries
};

struct ScenarioTree {
  int number = 0;
  std::vector<TreeEntry> entries;  // [0] is the title
};

struct TreeDefinitions {
  std::vector<ScenarioTree> trees;
  std::vector<std::string> diagnostics;
  // The tree numbered `number`, or null.
  const ScenarioTree* Find(int number) const;
};

// Reads "seltree" (NUL-terminated lines, as the script buffer holds them).
// Fails when the script defines no tree at all.
Result<TreeDefinitions> ParseTreeDefinitions(std::string_view script);

// The entries of the left column: level 0 entries after the title whose
// route flag is set, in order (at most kMaxTreeRows).
std::vector<int> ListedRows(const ScenarioTree& tree, const BitArray& routes);
// The right column of entry `entry`: the entries after it, while they lie
// deeper than level 0, that have the first one's level and a set flag (at
// most kMaxTreeRows). None when the entry has a target, or when no deeper
// entry follows it.
std::vector<int> ListedSubEntries(const ScenarioTree& tree, int entry, const BitArray& routes);

// A target split at its first ":" into script name and label.
struct TreeTarget {
  std::string script;
  std::string label;
  bool hasLabel = false;
};
TreeTarget SplitTreeTarget(std::string_view target);

}  // namespace kv
