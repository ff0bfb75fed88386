/*
 * Reads and writes the window's remembered place as five integers in the settings store, and fits
 * a remembered place to the displays present now. The stored display index may no longer exist;
 * ClampWindowGeometry then falls back to display 0.
 */
#include "backends/sdl/window_geometry.h"

#include <algorithm>
#include <climits>

#include "platform/settings_store.h"

namespace kv {

namespace {
constexpr const char* kStoreKey = "kvengine";
constexpr const char* kSection = "Window";
}  // namespace

std::optional<WindowGeometry> ClampWindowGeometry(const WindowGeometry& remembered,
                                                  const std::vector<DisplayBounds>& displays, int minWidth,
                                                  int minHeight) {
  int index = remembered.display >= 0 && remembered.display < static_cast<int>(displays.size()) ? remembered.display : 0;
  // The empty check comes first so displays[0] is never read from an empty list; a display with no
  // area gives no geometry either.
  if (displays.empty() || displays[index].width <= 0 || displays[index].height <= 0) return std::nullopt;
  const DisplayBounds& d = displays[index];
  WindowGeometry g = remembered;
  g.display = index;
  // std::clamp needs low <= high, so the minimum is capped at the display's size: with minWidth
  // 640 on a display 500 wide the width becomes 500.
  g.width = std::clamp(g.width, std::min(minWidth, d.width), d.width);
  g.height = std::clamp(g.height, std::min(minHeight, d.height), d.height);
  // A window from a display that is gone keeps its place relative to it
  // only when that place fits; otherwise the clamp below moves it in.
  g.x = std::clamp(g.x, d.x, d.x + d.width - g.width);
  // Size was clamped first, so this range is never empty: a window 600 high at y 900 on a display
  // at y 0, 1080 high, moves to y 480.
  g.y = std::clamp(g.y, d.y, d.y + d.height - g.height);
  return g;
}

std::optional<WindowGeometry> ReadWindowGeometry(SettingsStore& store) {
  WindowGeometry g;
  g.width = store.ReadInteger(kStoreKey, kSection, "Width", 0);
  g.height = store.ReadInteger(kStoreKey, kSection, "Height", 0);
  // Until a positive width and height were stored nothing is usable, and the other three values
  // are not read.
  if (g.width <= 0 || g.height <= 0) return std::nullopt;
  g.x = store.ReadInteger(kStoreKey, kSection, "X", 0);
  g.y = store.ReadInteger(kStoreKey, kSection, "Y", 0);
  g.display = store.ReadInteger(kStoreKey, kSection, "Display", 0);
  return g;
}

void WriteWindowGeometry(SettingsStore& store, const WindowGeometry& g) {
  store.WriteInteger(kStoreKey, kSection, "X", g.x);
  store.WriteInteger(kStoreKey, kSection, "Y", g.y);
  store.WriteInteger(kStoreKey, kSection, "Width", g.width);
  store.WriteInteger(kStoreKey, kSection, "Height", g.height);
  store.WriteInteger(kStoreKey, kSection, "Display", g.display);
}

}  // namespace kv
