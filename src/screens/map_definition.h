#pragma once
// The map screen's definitions, read once at start-up from the definition
// script "mapctrl" (NUL-terminated Shift-JIS lines; fields comma-separated,
// numbers decimal):
//
//   :POS                      must be the first line, else no places are read
//   7,100,200                 place 7's marker at (100, 200); its pop-up at
//                             (x - 20, y - 100), each at least 0
//   8,300,220,320,60          place 8 with its pop-up at (320, 60)
//   :HARBOUR                  a map, named by its ":" line (any case)
//   1,1                       its base picture "mapbase1" and whether the
//                             player chooses on it (1) or it is only shown (0)
//   7,0,                      entries: place, face picture (0 none), and a
//   8,2,(F003=1)              condition; entry n is V550 = n when chosen
//   :END                      the end of the file
//
// Blank lines are skipped. Places are numbered 1 to 50, maps at most 100
// with at most 20 entries each. The reader is a pure function and never fails
// as a whole: a place numbered outside 1..50, a map or entry beyond the
// bounds, and a place far off the stage (beyond 100,000 pixels) are left out
// and named in the diagnostics; an entry whose place is
// outside 1..50 keeps its number (the entries after it keep theirs) but can
// never show.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

inline constexpr int kMapPlaces = 50;
inline constexpr int kMaxMaps = 100;
inline constexpr int kMaxMapEntries = 20;
inline constexpr int kUnsetPlace = -100;
// Positions beyond this distance from the stage's corner are refused.
inline constexpr int kMapCoordinateLimit = 100000;

struct MapPlace {
  int32_t x = kUnsetPlace, y = kUnsetPlace;    // the marker
  int32_t px = kUnsetPlace, py = kUnsetPlace;  // the pop-up's corner
};

struct MapEntry {
  int32_t place = 0;  // 1..50; 0 for a place out of range (never shown)
  int32_t face = 0;   // "mapf_%02d"; 0 none
  std::string condition;
};

struct MapDefinition {
  std::string name;  // ":" and the upper-cased name
  int32_t base = 0;  // "mapbase%d"
  bool interactive = false;
  std::vector<MapEntry> entries;
};

struct MapDefinitions {
  std::array<MapPlace, kMapPlaces + 1> places;  // index 1..50; 0 unused
  std::vector<MapDefinition> maps;
  std::vector<std::string> diagnostics;
  // The index of the map named ":" + `name` (any case), or -1.
  int Find(std::string_view name) const;
};

MapDefinitions ParseMapDefinitions(std::string_view script);

}  // namespace kv
