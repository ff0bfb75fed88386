#pragma once
// The screens that own the idle and timer ticks in their modes: staff rolls,
// the map screen, the CG viewer and the scene-replay menu.

namespace kv {

class Screens {
 public:
  // Prepares the viewer pages and the title and map data at start-up.
  void Prepare() {}
  bool ZoomRollRunning() const { return false; }
  void ZoomRollTick() {}
  void RequestRollStop() {}
  // 1 stop, 2 pause, 3 resume a running page roll.
  void PageRollControl(int action) {}
  void MapScreenTick() {}
  void CgViewerTick() {}
  void ReplayMenuTick() {}
};

}  // namespace kv
