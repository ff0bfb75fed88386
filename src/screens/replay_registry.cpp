/*
 * Reads the replay definition into two parallel vectors (entries and labels, one slot per list
 * line), then answers lookups, sets seen bits and lays pages out against it. ParseReplayRegistry
 * runs once; FindScene, FindPage, MarkSceneSeen and LayoutReplayPage all treat an entry's index as
 * its seen-bit index, so the two vectors must stay the same length and in file order.
 */
#include "screens/replay_registry.h"

#include <algorithm>

#include "base/sjis.h"
#include "core/variables.h"
#include "data/game_config.h"
#include "data/script_loader.h"

namespace kv {

int ReplayRegistry::FindScene(std::string_view name) const {
  // The empty name is turned away first: headings, page markers and ":END" all have empty labels
  // and would otherwise match it.
  if (name.empty()) return -1;
  const std::string upper = UpperSjis(name);
  for (size_t i = 0; i < labels.size(); ++i)
    if (labels[i] == upper) return static_cast<int>(i);
  return -1;
}

// Only entries with an empty label qualify, so a scene whose shown name equals the label is never
// taken for the page marker.
int ReplayRegistry::FindPage(std::string_view label) const {
  for (size_t i = 0; i < entries.size(); ++i)
    if (labels[i].empty() && entries[i] == label) return static_cast<int>(i);
  return -1;
}

ReplayRegistry ParseReplayRegistry(std::string_view script) {
  ReplayRegistry r;
  // Before ":SETTING" plain lines are skipped; in Settings they are categories; the first other
  // ":" line, or any line once in List, is a list entry, and after that ":SETTING" is only a page
  // marker.
  enum { Before, Settings, List } section = Before;
  auto add = [&r](std::string entry, std::string label) {
    r.entries.push_back(std::move(entry));
    r.labels.push_back(std::move(label));
  };
  for (std::string_view raw : ScriptLines(script)) {
    if (raw.empty()) continue;
    const std::string line = UpperSjis(raw);
    // ":END" is kept as an entry so a page's layout stops at it, and it ends the parse in any
    // section.
    if (line == ":END") {
      add(line, {});
      break;
    }
    if (section != List && line == ":SETTING") {
      section = Settings;
      continue;
    }
    if (section != List && line[0] != ':') {
      if (section != Settings || r.categories.size() >= kMaxReplayCategories) continue;
      ReplayCategory category;
      // The field count is the commas plus one: "A1,,A2" gives three fields, the empty middle one
      // is skipped and the pages are ":A1" and ":A2"; a ninth page or ninth category is dropped.
      const int fields = 1 + static_cast<int>(std::count(line.begin(), line.end(), ','));
      for (int n = 0; n < fields && category.pages.size() < kMaxReplayPages; ++n) {
        // An empty field (a doubled or trailing comma) names no page.
        std::string name = CsvField(line, n);
        if (!name.empty()) category.pages.push_back(":" + name);
      }
      r.categories.push_back(std::move(category));
      continue;
    }
    section = List;
    if (line[0] == ':' || line[0] == '*') {
      add(line, {});
    } else {
      add(CsvField(line, 0), CsvField(line, 1));
    }
  }
  return r;
}

// After the scene's own bit, the walk goes back to the nearest named heading, passing over "*"
// alone and any page marker: with entries ":P1", "*GROUP", "A", "*", "B", marking B's label sets
// bits 4 and 1.
void MarkSceneSeen(const ReplayRegistry& registry, BitArray& seenScenes, std::string_view name) {
  const int i = registry.FindScene(name);
  if (i < 0) return;
  seenScenes.Set(i, true);
  for (int h = i - 1; h >= 0; --h) {
    const std::string& entry = registry.entries[h];
    if (!entry.empty() && entry[0] == '*' && entry != "*") {
      seenScenes.Set(h, true);
      return;
    }
  }
}

// A heading first rounds the cell up to a row start (cell 4 becomes (4+2)/3*3 = 6); a named one
// then takes that row, so the next scene lands in cell 9. Unseen scenes still advance the cell,
// leaving a blank in place. The scan stops at the next ":" entry or after 149 entries; items past
// cell 83 are not drawn, and only seen scenes go into grid.scenes.
ReplayGrid LayoutReplayPage(const ReplayRegistry& registry, const BitArray& seenScenes, std::string_view pageLabel) {
  ReplayGrid grid;
  grid.scenes.fill(-1);
  const int page = registry.FindPage(pageLabel);
  if (page < 0) return grid;
  int cell = 0;
  const int last = std::min(static_cast<int>(registry.entries.size()), page + 1 + kMaxPageElements);
  for (int i = page + 1; i < last; ++i) {
    const std::string& entry = registry.entries[i];
    if (!entry.empty() && entry[0] == ':') break;
    const bool seen = seenScenes.Get(i);
    if (!entry.empty() && entry[0] == '*') {
      cell = (cell + kGridColumns - 1) / kGridColumns * kGridColumns;
      if (entry.size() > 1) {
        if (seen && cell < kGridCells) grid.items.push_back({cell, i, true, true});
        cell += kGridColumns;
      }
      continue;
    }
    if (seen && cell < kGridCells) {
      grid.items.push_back({cell, i, false, true});
      grid.scenes[cell] = i;
    }
    cell += 1;
  }
  return grid;
}

}  // namespace kv
