#pragma once
// Entry points of the system screens still to come: staff rolls, the map
// screen, the CG viewer and gallery, the scenario tree, name entry, the scene
// replay menu and the title return, the notices, the panic screen and the
// settings. Each will open a Screen of its own on the engine's stack; until
// then these do nothing.

#include <string_view>

namespace kv {

class Bitmap;

class Screens {
 public:
  // Prepares the viewer pages and the title and map data at start-up.
  void Prepare() {}
  // A close request while a staff roll runs: a zoom roll is asked to stop,
  // a page roll paused (2), stopped (1) or resumed (3).
  void RequestRollStop() {}
  void PageRollControl(int action) {}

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

  // Settings: the configuration dialog or, with CONFIG_MODE 0, the simple
  // screen drawn on the stage.
  void OpenSettings() {}
  // Back to the title: the game is reset and "STITLE" runs.
  void ReturnToTitle() {}
  // The notice banner over the stage for `ms` milliseconds ("Saved" after a
  // save, "Loading" before a load).
  void ShowNotice(std::string_view text, int ms) {}
  // The panic screen: "panic.bmp" over the game, sound muted, until a press.
  void OpenPanic() {}

  // "rec": the scene being played can be replayed from here.
  void StartReplayableScene(std::string_view scriptName) {}
  // The end of a replayed scene: back to the viewer (1) or the replay menu (2).
  void EndReplayedScene(int replayKind) {}
};

}  // namespace kv
