#include "screens/map_definition.h"

#include <algorithm>
#include <cstdio>

#include "base/numbers.h"
#include "base/sjis.h"
#include "data/game_config.h"
#include "data/script_loader.h"

namespace kv {

namespace {

std::string Note(size_t index, const char* what, std::string_view line) {
  char head[48];
  std::snprintf(head, sizeof head, "mapctrl line %zu: ", index + 1);
  return std::string(head) + what + " (" + std::string(line.substr(0, 40)) + ")";
}

}  // namespace

// The search is linear, so with two sections of the same name the earlier one is found.
int MapDefinitions::Find(std::string_view name) const {
  const std::string wanted = ":" + UpperSjis(name);
  for (size_t i = 0; i < maps.size(); ++i)
    if (maps[i].name == wanted) return static_cast<int>(i);
  return -1;
}

MapDefinitions ParseMapDefinitions(std::string_view script) {
  MapDefinitions d;
  const std::vector<std::string_view> lines = ScriptLines(script);
  size_t i = 0;
  if (!lines.empty() && UpperSjis(lines[0]) == ":POS") {
    for (i = 1; i < lines.size() && (lines[i].empty() || lines[i][0] != ':'); ++i) {
      const std::string_view line = lines[i];
      if (line.empty()) continue;
      const int32_t n = ParseLooseInt(CsvField(line, 0));
      if (n < 1 || n > kMapPlaces) {
        d.diagnostics.push_back(Note(i, "place number outside 1..50 ignored", line));
        continue;
      }
      // Positions far off the stage are no places (and would overflow the
      // marker's hit area).
      auto wild = [](int32_t v) { return v < -kMapCoordinateLimit || v > kMapCoordinateLimit; };
      MapPlace p;
      p.x = ParseLooseInt(CsvField(line, 1));
      p.y = ParseLooseInt(CsvField(line, 2));
      p.px = p.py = 0;
      if (wild(p.x) || wild(p.y)) {
        d.diagnostics.push_back(Note(i, "place position far off the stage ignored", line));
        continue;
      }
      // With no pop-up fields, the pop-up sits 20 left of and 100 above the marker, each clamped
      // at 0: a marker at (100, 50) gets its pop-up at (80, 0). The wild check before this keeps
      // the subtractions from overflowing.
      if (CsvField(line, 3).empty() && CsvField(line, 4).empty()) {
        p.px = std::max(p.x - 20, 0);
        p.py = std::max(p.y - 100, 0);
      } else {
        p.px = ParseLooseInt(CsvField(line, 3));
        p.py = ParseLooseInt(CsvField(line, 4));
      }
      if (wild(p.px) || wild(p.py)) {
        d.diagnostics.push_back(Note(i, "place position far off the stage ignored", line));
        continue;
      }
      // A place number given twice keeps the later line's position.
      d.places[n] = p;
    }
  }
  // Map sections up to ":END".
  MapDefinition* map = nullptr;
  bool wantHeader = false;
  bool skipping = false;  // a map beyond the bound: its lines are passed over
  for (; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (line.empty()) continue;
    if (line[0] == ':') {
      const std::string name = UpperSjis(line);
      if (name == ":END") break;
      if (static_cast<int>(d.maps.size()) >= kMaxMaps) {
        d.diagnostics.push_back(Note(i, "more than 100 maps: map ignored", line));
        map = nullptr;
        skipping = true;
        continue;
      }
      skipping = false;
      d.maps.push_back(MapDefinition{name, 0, false, {}});
      // The pointer is taken again after every push_back, which may move the vector's elements.
      map = &d.maps.back();
      wantHeader = true;
      continue;
    }
    if (skipping) continue;
    if (map == nullptr) {
      d.diagnostics.push_back(Note(i, "line outside any map ignored", line));
      continue;
    }
    // The first non-blank line after a name line is read as the header, whatever it holds.
    if (wantHeader) {
      map->base = ParseLooseInt(CsvField(line, 0));
      map->interactive = ParseLooseInt(CsvField(line, 1)) != 0;
      wantHeader = false;
      continue;
    }
    if (static_cast<int>(map->entries.size()) >= kMaxMapEntries) {
      d.diagnostics.push_back(Note(i, "more than 20 entries: entry ignored", line));
      continue;
    }
    MapEntry entry;
    entry.place = ParseLooseInt(CsvField(line, 0));
    if (entry.place < 1 || entry.place > kMapPlaces) {
      d.diagnostics.push_back(Note(i, "entry's place outside 1..50 never shows", line));
      entry.place = 0;
    }
    entry.face = ParseLooseInt(CsvField(line, 1));
    // The condition is the rest of the line: it may hold commas of its own.
    size_t field = 0, pos = 0;
    // Skips past the first two commas: "8,2,(F003=1)" leaves pos at '(' and the condition
    // "(F003=1)". Both "7,0," and "8,2" (only one comma) give an empty condition.
    while (field < 2 && pos < line.size()) {
      if (line[pos] == ',') ++field;
      ++pos;
    }
    if (field == 2) entry.condition = std::string(line.substr(pos));
    map->entries.push_back(std::move(entry));
  }
  return d;
}

}  // namespace kv
