// The map screen's definitions ("mapctrl") from untrusted bytes: at most 100
// maps of at most 20 entries, every entry's place 0 (never shown) or one of
// the 50 places, every position near enough the stage for the hit tests'
// arithmetic. The input is read as it is (NUL-separated lines) and with
// its line feeds taken as line ends, so plain text seeds reach the same paths.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "screens/map_definition.h"

namespace {

void Check(const std::string& script) {
  const kv::MapDefinitions d = kv::ParseMapDefinitions(script);
  if (d.maps.size() > static_cast<size_t>(kv::kMaxMaps)) __builtin_trap();
  for (const kv::MapPlace& p : d.places)
    for (int32_t v : {p.x, p.y, p.px, p.py})
      if (v < -kv::kMapCoordinateLimit || v > kv::kMapCoordinateLimit) __builtin_trap();
  for (const kv::MapDefinition& map : d.maps) {
    if (map.entries.size() > static_cast<size_t>(kv::kMaxMapEntries)) __builtin_trap();
    for (const kv::MapEntry& e : map.entries)
      if (e.place < 0 || e.place > kv::kMapPlaces) __builtin_trap();
    if (d.Find(map.name.substr(map.name.empty() ? 0 : 1)) < 0) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string script(reinterpret_cast<const char*>(data), size);
  Check(script);
  std::replace(script.begin(), script.end(), '\n', '\0');
  Check(script);
  return 0;
}
