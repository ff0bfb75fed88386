#pragma once
// Where the game window was when the player last closed it (its place, its
// size and the display it was on), kept in the settings store (key
// "kvengine", section [Window]: X, Y, Width, Height, Display) and restored at
// the next start. Full screen is the game's own setting ("SMode") and comes
// back with it.

#include <optional>
#include <vector>

namespace kv {

class SettingsStore;

struct WindowGeometry {
  int x = 0, y = 0, width = 0, height = 0;  // desktop pixels, the window's client area
  int display = 0;
  bool operator==(const WindowGeometry&) const = default;
};

struct DisplayBounds {
  int x = 0, y = 0, width = 0, height = 0;
};

// The place a remembered window takes on the displays there are now: its own
// display while it exists (else the first), its size no smaller than the
// minimum and no larger than that display, moved the least that puts it
// wholly on the display. nullopt when there is no usable display.
std::optional<WindowGeometry> ClampWindowGeometry(const WindowGeometry& remembered,
                                                  const std::vector<DisplayBounds>& displays, int minWidth,
                                                  int minHeight);

// nullopt until a geometry was written (or when what is stored is unusable).
std::optional<WindowGeometry> ReadWindowGeometry(SettingsStore& store);
void WriteWindowGeometry(SettingsStore& store, const WindowGeometry& geometry);

}  // namespace kv
