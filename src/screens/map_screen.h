#pragma once
// The map screen ("map name"): the map's base picture with a marker at every
// place whose entry's condition holds, a pop-up picture of the place under
// the pointer, and the chosen entry's number (1-based) in V550. The places
// and maps come from the definition script "mapctrl" (map_definition.h),
// read at start-up.
//
// Pictures: "mapbase%d" (the map, 800 x 600), "map_ball" (the marker, picture
// and mask side by side), "mapp_%02d" of the place (its picture, side by
// side; the pop-up is 96 x 130), "mapf_%02d" of the entry's face (plain, at
// 3, 9 on the pop-up).
//
// A map that is interactive and shows at least one marker holds the script
// (ModeMapScreen) until the player presses on a marker; half a second later
// the script goes on after the "map" line with V550 set. Any other map is
// drawn and the script goes on at once, V550 unchanged. The map's state is
// in cells scripts reach through P: 1500 the interactive flag, 1501 the map's
// index (-1 for a name "mapctrl" lacks), 1502..1521 cleared, 1540 the
// entry count.

#include <array>
#include <cstdint>
#include <string_view>

#include "base/bitmap.h"
#include "core/screen.h"
#include "screens/map_definition.h"

namespace kv {

class Clock;
class Expressions;
class PictureLoader;
class ScreenStack;
class ScriptLoader;
class Stage;
struct Variables;

inline constexpr int kMapResult = 550;  // V550: the chosen entry

class MapScreen final : public Screen {
 public:
  struct Peers {
    EngineState& state;
    Variables& vars;
    Expressions& expressions;
    const PictureLoader& pictures;
    ScriptLoader& loader;
    Stage& stage;
    ScreenStack& screens;
    Clock& clock;
  };
  explicit MapScreen(const Peers& peers) : e_(peers) {}

  // Reads "mapctrl" (nothing defined without it).
  void LoadMapDefinitions();
  void ShowMap(std::string_view name);
  void MapHover(int x, int y);
  void MapChoose();

  int hoveredEntry() const { return hovered_; }
  bool visible(int entry) const { return entry >= 0 && entry < kMaxMapEntries && visible_[entry]; }
  const MapDefinitions& definitions() const { return defs_; }

  int32_t Mode() const override { return ModeMapScreen; }
  bool MouseDown(MouseButton button, int x, int y) override {
    MapChoose();
    return true;
  }
  bool MouseMove(int x, int y) override {
    MapHover(x, y);
    return true;
  }
  bool OnAction(Action action) override { return true; }
  bool OnActionUp(Action action) override { return true; }
  void IdleTick() override;
  // The markers shown.
  std::vector<NavPoint> NavTargets() const override;

 private:
  // The entry (0-based) whose marker is under (x, y), or -1.
  int EntryAt(int x, int y) const;
  void ShowPopUp(int entry);

  Peers e_;
  MapDefinitions defs_;
  int map_ = -1;
  std::array<bool, kMaxMapEntries> visible_{};
  int hovered_ = 0;
  // A choice was made: the script goes on at this time.
  bool choosing_ = false;
  int64_t chooseAt_ = 0;
};

}  // namespace kv
