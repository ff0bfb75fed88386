/*
 * Owns the screen objects and the replay registry and wires each screen to the shared engine parts
 * it is given in Peers, routing menu items, confirmations, roll and settings commands and the
 * return to the title. The replay menu receives the registry by reference, so what
 * LoadReplayRegistry later assigns is what it reads. A replayed scene's kind in replayKind picks
 * who handles its end: 1 the CG viewer, 2 the replay menu, and 0 means no replay, so
 * EndReplayedScene, SceneSkip, EndSceneReplay and Confirmed all dispatch on it.
 */
#include "screens/screens.h"

#include "base/sjis.h"
#include "core/engine_state.h"
#include "core/screen_stack.h"
#include "core/system_vars.h"
#include "core/variables.h"
#include "data/game_config.h"
#include "data/script_loader.h"
#include "data/settings.h"
#include "graphics/animations.h"
#include "graphics/stage.h"
#include "logic/choices.h"
#include "screens/name_entry.h"
#include "platform/dialogs.h"
#include "text/font_list.h"
#include "screens/settings_model.h"
#include "sound/sound_system.h"
#include "text/message_window.h"
#include "text/quick_buttons.h"

namespace kv {

namespace {
constexpr char kTitleScript[] = "STITLE";
constexpr char kRegistryScript[] = "sys_flashbak";
}  // namespace

// The confirm screen's callback captures this, so a yes answer comes back into Confirmed; the
// simple settings screen can likewise open the full dialog through RunSettingsDialog.
Screens::Screens(Peers peers)
    : e_(std::move(peers)),
      replayMenu(ReplayMenuScreen::Peers{e_.state, e_.vars, e_.pictures, e_.loader, e_.messageWindow, e_.stage, e_.sound, e_.screens,
                                         e_.dialogs, registry, e_.seenScenes, e_.playlists, e_.config.encoding}),
      confirm(ConfirmScreen::Peers{e_.state, e_.stage, e_.quickButtons, e_.screens,
                                   [this](int kind) { Confirmed(kind); }}),
      notice(NoticeScreen::Peers{e_.state, e_.stage, e_.frameClock, e_.clock, e_.screens}),
      panic(PanicScreen::Peers{e_.state, e_.stage, e_.sound, e_.screens, e_.panicFolders}),
      viewer(CgViewerScreen::Peers{e_.state, e_.vars, e_.config, e_.settings, e_.pictures, e_.loader, e_.stage,
                                   e_.animations, e_.sound, e_.messageWindow, e_.screens, e_.frameClock,
                                   e_.seenPictures}),
      tree(TreeScreen::Peers{e_.state, e_.vars, e_.config, e_.settings, e_.pictures, e_.loader, e_.stage,
                             e_.messageWindow, e_.screens}),
      pageRoll(PageRollScreen::Peers{e_.state, e_.pictures, e_.loader, e_.stage, e_.sound, e_.screens, e_.frameClock,
                                     e_.clock, e_.config.encoding}),
      zoomRoll(ZoomRollScreen::Peers{e_.state, e_.pictures, e_.loader, e_.stage, e_.screens, e_.frameClock, e_.clock, e_.config.encoding}),
      creditScroll(CreditScroll::Peers{e_.state, e_.loader, e_.stage, e_.frameClock, e_.clock, e_.config.encoding}),
      map(MapScreen::Peers{e_.state, e_.vars, e_.expressions, e_.pictures, e_.loader, e_.stage, e_.screens, e_.clock}),
      datePlate(e_.vars, e_.pictures, e_.stage),
      simpleSettings(SimpleSettingsScreen::Peers{e_.state, e_.config, e_.settings, e_.store, e_.pictures,
                                                 e_.stage, e_.sound, e_.screens, e_.applySettings,
                                                 [this] { RunSettingsDialog(); }}) {}

std::string Screens::MessageFace() const {
  // The player's chosen font wins over the game's; its Shift-JIS name is converted to UTF-8 for
  // prompts and notices.
  return SjisToUtf8(e_.settings.fontName.empty() ? e_.config.fontName : e_.settings.fontName);
}

// --- Title and scene replay --------------------------------------------------------

void Screens::LoadReplayRegistry() {
  ScriptLoader& loader = e_.loader;
  // The registry is loaded into the Aux target so the main script stays in place; when it fails
  // the registry is emptied, which turns MarkSceneSeen into a no-op.
  if (!loader.LoadScript(kRegistryScript, ScriptTarget::Aux)) {
    registry = {};
    return;
  }
  const auto aux = loader.Aux();
  registry = ParseReplayRegistry(std::string_view(reinterpret_cast<const char*>(aux.data()), aux.size()));
}

void Screens::MarkSceneSeen(std::string_view upperName) {
  // Without a registry no seen bits are touched.
  if (!registry.empty()) kv::MarkSceneSeen(registry, e_.seenScenes, upperName);
}

void Screens::ReturnToTitle() {
  EngineState& s = e_.state;
  Variables& v = e_.vars;
  v.S(sysvar::kDatePlate) = 0;
  e_.animations.StopBgAnim();
  e_.sound.SetMusic(0);
  // Choice recording goes back to recording, keeping what was replayed.
  v.S(sysvar::kRecordState) = 1;
  // Recording resumes from the replay position, so what was already replayed stays recorded.
  v.S(sysvar::kRecordCount) = v.S(sysvar::kReplayPosition);
  s.menu.sceneSkipShown = s.menu.endReplayShown = false;
  // With replayKind 0 a later end-of-replay confirmation finds nothing to end.
  s.replayKind = 0;
  s.menu.saveLoadEnabled = true;

  s.sysMenuOpen = 0;
  if (s.choiceState == ChoiceWindow) {
    // The options drawn in the window go: the frame before them comes back.
    e_.stage.frameBitmap = e_.stage.previousFrameBitmap;
    e_.stage.CopyToScreen(e_.stage.frameBitmap);
    s.choiceState = NoChoice;
  }
  e_.choices.Drop();
  replayMenu.Reset();
  viewer.Reset();
  tree.Reset();
  e_.screens.Clear();
  e_.messageWindow.CloseWindow();
  // The title starts on an empty page: nothing of the game's text is kept.
  e_.messageWindow.TwSet(0);

  // The title script starts at call depth 0, with none of the game's calls left to return to.
  s.callDepth = 0;
  s.scriptName = kTitleScript;
  e_.loader.LoadScript(kTitleScript, ScriptTarget::Main);
  s.choiceState = NoChoice;
  s.clickWait = NoClickWait;
  // Leaving the map screen or the scenario tree needs nothing more: the
  // stack is empty, the engine in script mode.
  e_.screens.Clear();
}

void Screens::EndReplayedScene(int replayKind) {
  // Any other kind, 0 included, does nothing here.
  if (replayKind == 1) viewer.ReturnToViewer();
  if (replayKind == 2) replayMenu.AdvanceReplay();
}

void Screens::SceneSkip() {
  // Skip works only in a replay from the menu; voice and looping effect stop first so they do not
  // run on into the next scene.
  if (e_.state.replayKind != 2) return;
  e_.sound.StopVoice();
  e_.sound.StopLoopEffect();
  replayMenu.AdvanceReplay();
}

void Screens::EndSceneReplay() {
  // With replayKind 0 only the sounds are stopped.
  e_.sound.StopVoice();
  e_.sound.StopLoopEffect();
  // From the replay menu the end of the replay is the menu again, whatever
  // the queue still holds; the gallery's replays return to the gallery.
  if (e_.state.replayKind == 2) replayMenu.ReturnToMenu();
  if (e_.state.replayKind == 1) viewer.ReturnToViewer();
}

// --- Name entry ---------------------------------------------------------------------

void Screens::NameEntry() { RunNameEntry({e_.vars, e_.settings, e_.config, e_.store}, e_.dialogs); }

// --- Staff rolls, the map and the date plate ------------------------------------------

namespace {
// A roll's name runs to the end of its line, less the blanks it may end with.
std::string_view RollName(std::string_view operand) {
  while (!operand.empty() && (operand.back() == ' ' || operand.back() == '\t')) operand.remove_suffix(1);
  return operand;
}
}  // namespace

// The roll's name loses its trailing blanks and tabs: "ENDING \t" becomes "ENDING"; leading blanks
// stay.
void Screens::Roll(std::string_view name) { pageRoll.RunPageRoll(RollName(name), false); }

void Screens::ZoomRoll(std::string_view name) { zoomRoll.RunZoomRoll(RollName(name)); }

void Screens::LoadMapDefinitions() {
  map.LoadMapDefinitions();
  // The date plate is prepared after the map definitions are loaded.
  datePlate.Prepare();
}

// --- Settings -------------------------------------------------------------------------

void Screens::OpenSettings() {
  EngineState& s = e_.state;
  // A second request while the simple screen is open does nothing.
  if (simpleSettings.open()) return;
  e_.sound.PlaySystemSound("SSE07");
  s.busy = true;
  s.scriptRunning = false;
  // Without the simple screen's pictures the dialog is the only way.
  if (!HasSimpleSettings(e_.config)) e_.settings.configMode = 1;
  if (e_.settings.configMode == 0) {
    s.busy = false;
    // When the simple screen opens the function returns with busy cleared and scriptRunning still
    // false; if it cannot open, busy is set again and the dialog runs instead.
    if (simpleSettings.Open()) return;
    s.busy = true;
  }
  RunSettingsDialog();
  // The settings are applied only when an apply callback was given, and then the script runs
  // again.
  if (e_.applySettings) e_.applySettings();
  s.scriptRunning = true;
  s.busy = false;
}

void Screens::RunSettingsDialog() {
  SettingsDialogModel model({e_.config, e_.settings, e_.store, e_.vars, e_.sound});
  // The form is offered the message fonts found among the installed faces.
  model.FormShow(MessageFontNames(InstalledFaces()));
  e_.dialogs.RunForm(model);
}

// --- Prompts and notices --------------------------------------------------------------

void Screens::AskConfirm(std::string_view question, int kind) { confirm.AskConfirm(question, kind, MessageFace()); }

void Screens::Confirmed(int kind) {
  switch (kind) {
    case ConfirmQuickLoad:
      if (e_.quickLoad) e_.quickLoad();
      break;
    case ConfirmEndReplay:
      // Nothing to end when no scene is being replayed.
      if (e_.state.replayKind != 0) EndSceneReplay();
      break;
    case ConfirmReturnToTitle:
      ReturnToTitle();
      break;
    default:
      break;
  }
}

void Screens::ShowNotice(std::string_view text, int ms) { notice.ShowNotice(text, ms, MessageFace()); }

// Returns false when menus are disabled, the engine is busy, the item is not currently offered or
// is unknown, and true once acted on. Quickload and the return to the title only ask; the answer
// arrives later in Confirmed. Scene skip and the end of a replay act at once.
bool Screens::MenuCommand(std::string_view item) {
  const EngineState& s = e_.state;
  if (s.menu.disabled > 0 || s.busy) return false;
  if (item == "Return to title") {
    AskConfirm("Return to title?", ConfirmReturnToTitle);
  } else if (item == "Quickload") {
    // Quickload also needs save and load enabled and a menu lock of at most 1.
    if (!s.menu.saveLoadEnabled || e_.vars.S(sysvar::kMenuLock) > 1) return false;
    AskConfirm("Quickload?", ConfirmQuickLoad);
  } else if (item == "Scene skip") {
    if (!s.menu.sceneSkipShown) return false;
    SceneSkip();
  } else if (item == "End scene replay") {
    if (!s.menu.endReplayShown) return false;
    EndSceneReplay();
  } else {
    return false;
  }
  return true;
}

}  // namespace kv
