#pragma once
// The system screens the engine, the scripts and the save code open: the
// title return and the scene replay (registry, menu, replays), the Yes/No
// prompts, the notices and the panic screen. Each screen is a Screen of its
// own on the engine's stack; this class holds them and answers the entry
// points.
//
// The CG viewer with its gallery, the scenario tree, name entry, the staff
// rolls (the page roll, the zoom roll and the credit scroll), the map screen,
// the date plate and the settings are screens of their own too.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "screens/cg_viewer_screen.h"
#include "screens/confirm_screen.h"
#include "screens/credit_scroll.h"
#include "screens/date_plate.h"
#include "screens/map_screen.h"
#include "screens/notice_screen.h"
#include "screens/page_roll_screen.h"
#include "screens/panic_screen.h"
#include "screens/replay_menu_screen.h"
#include "screens/replay_registry.h"
#include "screens/tree_screen.h"
#include "screens/zoom_roll_screen.h"
#include "screens/simple_settings_screen.h"

namespace kv {

class Animations;
class BitArray;
class Bitmap;
class Choices;
class Clock;
class Dialogs;
class Expressions;
class FrameClock;
class MessageWindow;
class PictureLoader;
class QuickButtons;
class ScreenStack;
class ScriptLoader;
class SettingsStore;
class SoundSystem;
class Stage;
struct EngineState;
struct GameConfig;
struct Playlists;
struct Settings;
struct Variables;

class Screens {
 public:
  struct Peers {
    EngineState& state;
    Variables& vars;
    const GameConfig& config;
    Settings& settings;
    const PictureLoader& pictures;
    ScriptLoader& loader;
    Stage& stage;
    Animations& animations;
    SoundSystem& sound;
    MessageWindow& messageWindow;
    QuickButtons& quickButtons;
    Choices& choices;
    ScreenStack& screens;
    FrameClock& frameClock;
    Clock& clock;
    Dialogs& dialogs;
    BitArray& seenScenes;
    BitArray& seenPictures;
    Playlists& playlists;
    // Where "panic.bmp" is looked for, in order.
    std::vector<std::string> panicFolders;
    // Loads the quick-save slot (a confirmed "Quickload?").
    std::function<void()> quickLoad;
    // The player's settings (the names typed in the name entry).
    SettingsStore& store;
    // The map's conditions.
    Expressions& expressions;
    // Re-reads the settings the screens changed and switches the display
    // (Engine::ApplySettings).
    std::function<void()> applySettings;
  };
  explicit Screens(Peers peers);

 private:
  Peers e_;

 public:

  // Prepares the title and replay data, the gallery list, the maps and the
  // date plate at start-up.
  void Prepare() {
    LoadReplayRegistry();
    viewer.RegisterViewPictures("VIEW_1");
    LoadMapDefinitions();
  }
  // A close request while a staff roll runs: a zoom roll is asked to stop,
  // a page roll paused (2), stopped (1) or resumed (3).
  void RequestRollStop() { zoomRoll.RequestRollStop(); }
  void PageRollControl(int action) { pageRoll.PageRollControl(action); }

  // "map": the map screen (V550 the chosen entry).
  void OpenMap(std::string_view operand) { map.ShowMap(operand); }
  void OpenScenarioTree(int number) { tree.OpenTree(number); }
  // "roll " and "sroll": the page roll and the zoom roll, run to their end.
  void Roll(std::string_view name);
  void ZoomRoll(std::string_view name);
  // "special 5": the credit scroll.
  void RunCreditScroll() { creditScroll.RunCreditScroll(); }
  // "mapctrl" and the date plate's pictures.
  void LoadMapDefinitions();
  void OpenViewer(std::string_view page) { viewer.OpenView(page); }
  // "setname": the modal name entry (screens/name_entry.h).
  void NameEntry();
  // A background was shown: the gallery notes it when it lists the picture.
  void MarkPictureSeen(std::string_view upperName) { viewer.MarkPictureSeen(upperName); }
  // The date plate over the frame (while S004 is set).
  void DrawDatePlate(Bitmap& frame) { datePlate.DrawDatePlate(frame); }
  // "cgfull": every picture of the gallery list counts as seen.
  void MarkAllPicturesSeen() { viewer.MarkAllPicturesSeen(); }
  // Settings: the configuration dialog or, with CONFIG_MODE 0, the simple
  // screen drawn on the stage (a game without its pictures always gets the
  // dialog). Both end with the settings applied and the script running.
  void OpenSettings();
  // The settings dialog, modal; the settings are applied by the caller.
  void RunSettingsDialog();
  // "rec": the scene being played can be replayed from the gallery.
  void StartReplayableScene(std::string_view scriptName) {}

  // --- Title and scene replay ---
  // Reads "sys_flashbak" into the registry (empty without it).
  void LoadReplayRegistry();
  // Every script loaded into the story buffer: a registered scene and its
  // heading count as seen.
  void MarkSceneSeen(std::string_view upperName);
  // Back to the title: the game is reset and "STITLE" runs.
  void ReturnToTitle();
  // "kaisou".
  void OpenReplayMenu() { replayMenu.OpenReplayMenu(); }
  // The end of a replayed scene: back to the viewer (1) or on with the
  // replay menu's queue (2).
  void EndReplayedScene(int replayKind);
  // The pop-up items shown while a scene is replayed.
  void SceneSkip();
  void EndSceneReplay();

  // --- Prompts and notices ---
  // The Yes/No bar (kind: a ConfirmKind).
  void AskConfirm(std::string_view question, int kind);
  // The notice banner over the stage for `ms` milliseconds ("Saved" after a
  // save, "Loading" before a load).
  void ShowNotice(std::string_view text, int ms);
  // The panic screen: "panic.bmp" over the game, sound muted, until a press.
  void OpenPanic() { panic.OpenPanic(); }

  // A pop-up menu item chosen by its text ("Return to title", "Quickload",
  // "Scene skip", "End scene replay"); nothing while the menus are away or
  // for items the system screens do not own. True when it was carried out.
  bool MenuCommand(std::string_view item);

  ReplayRegistry registry;
  ReplayMenuScreen replayMenu;
  ConfirmScreen confirm;
  NoticeScreen notice;
  PanicScreen panic;
  CgViewerScreen viewer;
  TreeScreen tree;
  PageRollScreen pageRoll;
  ZoomRollScreen zoomRoll;
  CreditScroll creditScroll;
  MapScreen map;
  DatePlate datePlate;
  SimpleSettingsScreen simpleSettings;

 private:
  // The message font's face (UTF-8): the prompts and notices use it.
  std::string MessageFace() const;
  void Confirmed(int kind);
};

}  // namespace kv
