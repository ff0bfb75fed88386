#pragma once
// The screens that own the engine for a while: staff rolls, the map screen,
// the CG viewer and gallery, the scenario tree, name entry and the scene
// replay menu.

#include <string_view>

namespace kv {

class Bitmap;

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

  void OpenMap(std::string_view operand) {}
  void OpenScenarioTree(int number) {}
  void Roll(std::string_view name) {}
  void ZoomRoll(std::string_view name) {}
  void OpenViewer(std::string_view page) {}
  void OpenReplayMenu() {}
  // "setname": the modal name entry.
  void NameEntry() {}
  // A background was shown: the gallery notes it when it lists the picture.
  void MarkPictureSeen(std::string_view upperName) {}
  // The date plate over the frame (while S004 is set).
  void DrawDatePlate(Bitmap& frame) {}
  // "cgfull": every picture of the gallery list counts as seen.
  void MarkAllPicturesSeen() {}
  // "rec": the scene being played can be replayed from here.
  void StartReplayableScene(std::string_view scriptName) {}
  // The end of a replayed scene: back to the viewer (1) or the replay menu (2).
  void EndReplayedScene(int replayKind) {}
};

}  // namespace kv
