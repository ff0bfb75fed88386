/*
 * Reads the "seltree" definition script into numbered trees of entries and picks out which entries
 * a menu column lists for a given set of route flags. ParseTreeDefinitions walks the lines as a
 * small state machine: a ":n" line opens a tree, later lines append entries to it, "END" closes it
 * and "ALLEND" stops reading. Bad lines are skipped and described in `diagnostics` rather than
 * failing the parse. ListedRows and ListedSubEntries then filter a parsed tree by the flags, and
 * SplitTreeTarget breaks a chosen entry's target into script and label.
 */
#include "logic/scenario_tree.h"

#include <cstdio>

#include "base/numbers.h"
#include "base/sjis.h"
#include "core/variables.h"
#include "data/game_config.h"
#include "data/script_loader.h"

namespace kv {

namespace {

// Route flags are T0000 to T9999, so a flag must be below this count.
constexpr int kRouteFlags = 10000;

// Blanks and tabs are trimmed at both ends; a trailing '\r' is trimmed too, for lines ending in CR
// LF.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Accepts only an optional sign followed by at least one decimal digit, after trimming: "+", "",
// "1a" and " 1 2" all give no value.
std::optional<int> Number(std::string_view field) {
  field = Trim(field);
  size_t i = 0;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) ++i;
  if (i >= field.size()) return std::nullopt;
  for (size_t k = i; k < field.size(); ++k)
    if (field[k] < '0' || field[k] > '9') return std::nullopt;
  // Nine digits at most keeps the value well inside 32 bits (999999999), so ParseLooseInt never
  // sees an overflowing number.
  if (field.size() - i > 9) return std::nullopt;  // no route number is that long
  return ParseLooseInt(field);
}

}  // namespace

// A linear search that returns the first tree with this number, which is why a later duplicate is
// never used.
const ScenarioTree* TreeDefinitions::Find(int number) const {
  for (const ScenarioTree& t : trees)
    if (t.number == number) return &t;
  return nullptr;
}

// `tree` always points at the back of `defs.trees` or is null; it is reset after every push_back,
// so reallocation of the vector never leaves it dangling.
Result<TreeDefinitions> ParseTreeDefinitions(std::string_view script) {
  TreeDefinitions defs;
  ScenarioTree* tree = nullptr;
  int lineNumber = 0;
  auto note = [&](const char* what) {
    char text[96];
    std::snprintf(text, sizeof text, "seltree, line %d: %s", lineNumber, what);
    defs.diagnostics.push_back(text);
  };
  for (std::string_view raw : ScriptLines(script)) {
    ++lineNumber;
    const std::string_view line = Trim(raw);
    if (line.empty() || line[0] == ';') continue;
    const std::string upper = UpperSjis(line);
    // Anything after "ALLEND" is not read at all, not even for diagnostics.
    if (upper == "ALLEND") break;
    // After "END", entry lines report "outside a tree" until the next ":n" line.
    if (upper == "END") {
      tree = nullptr;
      continue;
    }
    if (line[0] == ':') {
      const std::optional<int> number = Number(line.substr(1));
      // A bad tree number also drops the current tree, so its following entries are reported
      // rather than added to the previous tree.
      if (!number) {
        note("a tree is named by its number");
        tree = nullptr;
        continue;
      }
      // The duplicate is still stored and filled; Find just never returns it.
      if (defs.Find(*number)) note("a tree of this number came before; the first is used");
      defs.trees.push_back(ScenarioTree{*number, {}});
      tree = &defs.trees.back();
      continue;
    }
    if (!tree) {
      note("an entry outside a tree");
      continue;
    }
    if (static_cast<int>(tree->entries.size()) >= kMaxTreeEntries) {
      note("too many entries in one tree");
      continue;
    }
    const std::string levelField = CsvField(line, 0), flagField = CsvField(line, 1);
    const std::optional<int> level = Number(levelField), flag = Number(flagField);
    if (!level || !flag) {
      note("an entry is LEVEL,FLAG,NAME[,TARGET]");
      continue;
    }
    // The first entry of a tree is its title: its level and flag are not range-checked, and its
    // level is stored as 0.
    const bool title = tree->entries.empty();
    if (!title && (*level < 0 || *level > kMaxTreeLevel)) {
      note("levels are 0 to 5");
      continue;
    }
    if (!title && (*flag < 0 || *flag >= kRouteFlags)) {
      note("route flags are T0000 to T9999");
      continue;
    }
    TreeEntry e;
    e.level = title ? 0 : *level;
    e.flag = *flag;
    // Name and target are cut with CutSjis to at most 64 and 100 bytes; a missing field gives an
    // empty string, so an entry without TARGET only opens sub-entries.
    e.name = std::string(CutSjis(Trim(CsvField(line, 2)), kTreeNameSize));
    e.target = std::string(CutSjis(Trim(CsvField(line, 3)), kTreeTargetSize));
    tree->entries.push_back(std::move(e));
  }
  // Trees without even a title show nothing: they are dropped.
  std::erase_if(defs.trees, [](const ScenarioTree& t) { return t.entries.empty(); });
  // Only fails when every tree was empty or none was opened; trees kept alongside diagnostics
  // still succeed.
  if (defs.trees.empty()) return Result<TreeDefinitions>::Fail("no tree defined");
  return defs;
}

std::vector<int> ListedRows(const ScenarioTree& tree, const BitArray& routes) {
  std::vector<int> rows;
  // Starts at 1 to skip the title, and stops once 15 rows are collected even if later entries
  // would qualify.
  for (int i = 1; i < static_cast<int>(tree.entries.size()) && static_cast<int>(rows.size()) < kMaxTreeRows; ++i) {
    const TreeEntry& e = tree.entries[i];
    if (e.level == 0 && routes.Get(e.flag)) rows.push_back(i);
  }
  return rows;
}

std::vector<int> ListedSubEntries(const ScenarioTree& tree, int entry, const BitArray& routes) {
  std::vector<int> subs;
  const int count = static_cast<int>(tree.entries.size());
  // Out-of-range entries, the last entry, and entries that have their own target all give an empty
  // list.
  if (entry < 0 || entry + 1 >= count || !tree.entries[entry].target.empty()) return subs;
  const int level = tree.entries[entry + 1].level;
  // An entry followed by another of the top level has no sub-entries.
  if (level <= tree.entries[entry].level || level == 0) return subs;
  // Deeper entries are skipped but do not stop the loop; the first shallower one does. With levels
  // title,0,1,2,1,0 and entry 1: level is 1, entries 2 and 4 are candidates, 3 is skipped, 5 ends
  // it.
  for (int i = entry + 1; i < count && tree.entries[i].level >= level && static_cast<int>(subs.size()) < kMaxTreeRows;
       ++i) {
    const TreeEntry& e = tree.entries[i];
    if (e.level == level && routes.Get(e.flag)) subs.push_back(i);
  }
  return subs;
}

// Splits at the first ':' only: "prologue:quay" gives "prologue" and "quay"; "prologue:" gives an
// empty label with hasLabel true; without ':' substr(0, npos) keeps the whole text as the script.
TreeTarget SplitTreeTarget(std::string_view target) {
  TreeTarget t;
  const size_t colon = target.find(':');
  t.script = std::string(target.substr(0, colon));
  if (colon != std::string_view::npos) {
    t.label = std::string(target.substr(colon + 1));
    t.hasLabel = true;
  }
  return t;
}

}  // namespace kv
