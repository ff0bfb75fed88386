#pragma once
// The screens that own the engine for a while: staff rolls, the map screen,
// the CG viewer and gallery, the scenario tree, name entry and the scene
// replay menu, the confirmation bar and the panic screen, the settings.

#include <string_view>

#include "platform/input.h"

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

  // Input the engine routes here while a screen owns the stage. Positions are
  // stage coordinates.

  // Settings: the configuration dialog or, with CONFIG_MODE 0, the simple
  // screen drawn on the stage.
  void OpenSettings() {}
  // The simple configuration screen is on the stage and takes the mouse.
  bool ConfigScreenOpen() const { return false; }
  // Pointer move, press and release on the simple configuration screen.
  void ConfigScreenMove(int x, int y) {}
  void ConfigScreenPress(MouseButton button, int x, int y) {}
  void ConfigScreenRelease(MouseButton button, int x, int y) {}

  // The Yes/No bar (sysMenuOpen is its kind): a press answers it and closes
  // it (sysMenuOpen = 0); `yesChosen` answers Yes without a bar on the stage
  // (the return to the title a script armed for the next click).
  void ConfirmClick(MouseButton button, bool yesChosen = false) {}
  // Highlights Yes or No under the pointer.
  void ConfirmHover(int x, int y) {}

  // The notice banner over the stage for `ms` milliseconds ("Saved" after a
  // save, "Loading" before a load).
  void ShowNotice(std::string_view text, int ms) {}

  // The panic screen: "panic.bmp" over the game, sound muted, until a press.
  void OpenPanic() {}
  void ClosePanic() {}
  bool PanicShown() const { return false; }

  // Map screen: the pointer highlights a place, any press chooses.
  void MapHover(int x, int y) {}
  void MapChoose() {}
  // CG viewer: the pointer highlights a thumbnail or button; a press acts on it.
  void ViewHover(int x, int y) {}
  void ViewClick(MouseButton button) {}
  // Replay menu: pointer move, press (left chooses, right previews) and release.
  void ReplayMenuMove(int x, int y) {}
  void ReplayMenuPress(MouseButton button, int x, int y) {}
  void ReplayMenuRelease(MouseButton button, int x, int y) {}
  // Scenario tree (choice kind 6): the pointer selects an entry and opens its sub-entries.
  void TreeHover(int x, int y) {}
  // "rec": the scene being played can be replayed from here.
  void StartReplayableScene(std::string_view scriptName) {}
  // The end of a replayed scene: back to the viewer (1) or the replay menu (2).
  void EndReplayedScene(int replayKind) {}
};

}  // namespace kv
