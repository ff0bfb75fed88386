#include "shell/engine.h"

#include <cstdio>

#include <chrono>

#include "base/diag.h"
#include "text/fallback_face.h"
#include "base/files.h"
#include "base/sjis.h"
#include "core/system_vars.h"
#include "save/save_location.h"

namespace kv {

namespace {
constexpr int kIdlePeriodMs = 20;
constexpr uint32_t kWhite = 0xFFFFFF;
}  // namespace

Engine::Engine(Platform& platformRef, EngineOptions engineOptions)
    : platform(platformRef),
      options(std::move(engineOptions)),
      loader(archives, state, vars),
      pictures(archives),
      frameClock(platformRef.clock, [this] { ProcessMessages(); }),
      screenStack(state),
      modeBadge(platformRef.display, ModeBadge::Peers{state, vars, settings, quickButtons}),
      stage(state, vars, config, pictures, modeBadge, platformRef.clock, frameClock, transitions),
      transitions(state, vars, settings, stage, frameClock, platformRef.clock, random),
      sound(settings, vars, state, archives, platformRef.audio, frameClock),
      quickButtons(QuickButtons::Peers{state, vars, config, settings, pictures, stage, frameClock}, messageWindow),
      messageWindow(state, vars, config, settings, pictures, stage, transitions, frameClock, glyphs, quickButtons,
                    backlog),
      globalData(vars, settings, config, platformRef.settings, messageWindow),
      animations(Animations::Peers{state, vars, settings, config, archives, pictures, stage, transitions, sound,
                                   frameClock, platformRef.clock}),
      effects(Effects::Peers{state, vars, settings, loader, pictures, stage, frameClock, platformRef.clock, random}),
      expressions(vars, random),
      choices(Choices::Peers{state, vars, config, settings, pictures, loader, expressions, stage, sound,
                             messageWindow, glyphs, frameClock, platformRef.clock, mouse, screenStack,
                             choiceScreen}),
      screens(Screens::Peers{state, vars, config, settings, pictures, loader, stage, animations, sound, messageWindow,
                             quickButtons, choices, screenStack, frameClock, platformRef.clock,
                             platformRef.dialogs, globalData.seenScenes, globalData.seenPictures,
                             globalData.playlists,
                             {options.gameDir, options.programDir}, [this] { saves.QuickLoad(); },
                             platformRef.settings, expressions, [this] { ApplySettings(); }}),
      saves(SaveSlots::Peers{state, vars, settings, config, archives, loader, pictures, stage, sound, backlog,
                             messageWindow, quickButtons, choices, globalData, screens, platformRef.clock,
                             platformRef.dialogs, platformRef.settings}),
      interpreter(Interpreter::Peers{state, vars, settings, config, loader, expressions, stage, sound,
                                     messageWindow, backlog, quickButtons, choices, animations, effects,
                                     globalData, saves, screens, platformRef.dialogs, platformRef.settings,
                                     [this] { Close(); }}),
      narrator(Narrator::Peers{state, vars, config, settings, platformRef.settings, messageWindow, choices, sound}),
      backlogScreen(BacklogScreen::Peers{state, vars, config, settings, pictures, stage, sound, backlog,
                                         quickButtons, screenStack}),
      historyScreen(HistoryScreen::Peers{state, vars, stage, sound, backlog, messageWindow, glyphs, quickButtons,
                                         animations, screenStack, platformRef.dialogs}),
      choiceScreen(state, mouse, choices, quickButtons, platformRef.display),
      windowHiddenScreen(messageWindow, expressions, screenStack),
      devOverlay(DevOverlay::Peers{state, vars, config, archives, loader, expressions, choices, screenStack,
                                   messageWindow, stage, animations, sound, platformRef.dialogs,
                                   platformRef.settings, interpreter.traceStep}),
      router_(InputRouter::Peers{state, vars, settings, bindings, mouse, screenStack, quickButtons, messageWindow,
                                 sound, animations, choices, screens, saves, backlogScreen, historyScreen,
                                 windowHiddenScreen, narrator, platformRef.display},
              InputRouter::Commands{[this] { OpenGameMenu(); }, [this] { OpenSettings(); },
                                    [this](bool save) { OpenSaveScreen(save); }, [this] { ToggleFullScreen(); },
                                    [this] { devOverlay.Toggle(); },
                                    [this](int x, int y) { RevealToolbar(x, y); }}) {
  interpreter.traceStep = options.traceStep;
  // A picture that does not fit the memory budget first takes the room of
  // standing pictures the stage keeps but does not show.
  pictures.AddReleaser([this] { return stage.ReleaseUnusedSprite(); });
  // The log listens from the start when the developer asked for the overlay.
  if (options.developer) devOverlay.Enable();
  narrator.SetSink(platform.speech);
  platform.dialogs.SetFocusListener([this](const std::string& utf8) { narrator.SayFocus(utf8); });
  // Dialogs keep the timer running into the engine, and hold `busy`, while up.
  platform.dialogs.SetHost(*this, state.busy);
  // Storing S000 or S028 re-applies which menus are enabled.
  expressions.onMenuStateChanged = [this] { UpdateMenuState(); };
  // Over every composed frame: the message window, then the date plate.
  stage.AddOverlay([this](Bitmap&) { messageWindow.PresentOnFrame(); });
  stage.AddOverlay([this](Bitmap& frame) {
    if (state.engineMode == ModeScript && vars.S(sysvar::kDatePlate) != 0 && vars.S(sysvar::kTextLayout) == 0)
      screens.DrawDatePlate(frame);
  });
  animations.paintWindowSkin = [this](Bitmap& frame) { messageWindow.PaintSkinOver(frame); };
  animations.onWindowReset = [this] {
    messageWindow.ComposeWindow();
    messageWindow.NewPage();
  };
  stage.onPresentFrame = [this] { effects.EraseEmotionMark(); };
  effects.closeMessageWindow = [this] { messageWindow.CloseWindow(); };
  effects.drawStageText = [this](std::string_view text, int right, int y, int) {
    Bitmap scratch(Bitmap::kStageWidth, 64);
    const int width = glyphs.DrawText(text, 0, 0, scratch, 0xFFFFFF);
    glyphs.DrawText(text, right - width, y, stage.screen, 0xFFFFFF);
    stage.PresentScreen({0, 0, Bitmap::kStageWidth, Bitmap::kStageHeight});
  };
  effects.creditScroll = [this] { screens.RunCreditScroll(); };
  stage.onBackgroundShown = [this](std::string_view upperName) { screens.MarkPictureSeen(upperName); };
  loader.onMainLoaded = [this](std::string_view upperName) { screens.MarkSceneSeen(upperName); };
  QuickButtons::Actions& a = quickButtons.actions;
  a.hideWindow = [this] { windowHiddenScreen.Open(); };
  a.quickSave = [this] { saves.QuickSave(); };
  a.askQuickLoad = [this] { screens.AskConfirm("Quickload?", ConfirmQuickLoad); };
  a.openBacklog = [this] { backlogScreen.Open(); };
  a.replayVoice = [this] { sound.ReplayLastVoice(); };
  a.openSettings = [this] { OpenSettings(); };
  a.openSaveScreen = [this] { saves.OpenSaveScreen(); };
  a.openLoadScreen = [this] { saves.OpenLoadScreen(); };
  a.stepHistory = [this](int step) { historyScreen.Step(step); };
  historyScreen.pageReturn = {[this](int32_t entry) { return saves.CanReturnToPage(entry); },
                              [this](int32_t entry) { saves.ReturnToPage(entry); }};
  a.playSystemSound = [this](std::string_view name) { sound.PlaySystemSound(name); };
}

void Engine::ProcessMessages() {
  // Every change of the mode, the menu lock or the screens shows on the
  // toolbar before the window is drawn again.
  UpdateMenuState();
  platform.events.PumpEvents(*this);
  narrator.Observe();
  modeBadge.Update(stage.screen);
}

void Engine::FormCreate() {
  state.exitRequested = false;
  InitEngine();
  platform.display.SetTitle(config.title.c_str());
}

void Engine::FailStartup(const std::string& text) {
  platform.dialogs.MessageBox(text, "Error!", DialogButtons::Ok, DialogIcon::Stop);
  state.exitRequested = true;
  startupFailed_ = true;
}

void Engine::InitEngine() {
  // The blending kernels are chosen when the graphics code first runs.
  random.Seed(options.seed ? *options.seed
                           : static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count()));
  for (int i = 0; i < 200; ++i) vars.S(i) = 0;
  state.hasWaveOutput = platform.audio.HasOutput();

  // Script indexes, then the game configuration (which the settings need).
  // A kv_data.kvl that is there but cannot be read is as fatal as a missing
  // one; the start-up goes on with empty indexes and the engine closes on
  // its first tick.
  if (const std::string problem = archives.OpenScriptIndexes(options.gameDir); !problem.empty())
    FailStartup("Cannot read game data\n" + Utf8ToSjis(JoinPath(options.gameDir, "kv_data.kvl")) + ": " + problem);
  loader.LoadScript("_config", ScriptTarget::Aux);
  auto parsed = ParseGameConfig(std::string_view(reinterpret_cast<const char*>(loader.Aux().data()),
                                                 loader.Aux().size()));
  config = std::move(parsed.config);
  vars.encoding = config.encoding;
  // A number no layout can use was replaced by its key's default; the game
  // plays on, and the player (or its maker) is told which.
  for (const ConfigRefusal& refused : parsed.refused) {
    const std::string text = "_config: " + refused.Message();
    std::fprintf(stderr, "kvengine: %s\n", text.c_str());
    Diagnostic(text);
  }
  if (parsed.error) {
    FailStartup(parsed.error->Message());
    state.bootPending = true;
    return;
  }

  settings = ReadSettings(platform.settings, config, platform.display.DesktopWidth());
  bindings.Load(platform.settings);
  platform.display.SetPosition(settings.left, settings.top);
  platform.display.SetTitle(config.title.c_str());

  stage.CreateBitmaps();
  stage.SetDefaultPositions();
  // The fallback folder is a path on disk: it crosses the edge as UTF-8.
  archives.OpenMediaIndexes(options.gameDir, SjisToUtf8(settings.cdDir), config);
  messageWindow.CreateBitmaps();
  messageWindow.LoadSystemPictures();
  choices.LoadSystemPictures();

  ResetWaitState(state);
  vars.f.Clear();
  vars.e.Clear();
  vars.t.Clear();
  for (int i = 0; i < 1000; ++i) vars.V(i) = 0;
  for (int i = 0; i < 10; ++i) vars.G(i) = settings.gv[i];
  // A folder without the game's data gets no save folder of ours.
  if (!startupFailed_) saves.SetDirectory(SaveDirectoryFor(options.saveDir, options.gameDir, config.gameId));
  vars.S(sysvar::kClearCount) = settings.clear;
  vars.S(sysvar::kNamesChanged) = NamesChanged(settings, config) ? 1 : 0;
  vars.S(sysvar::kDatePanelSetting) = settings.datePanel;
  vars.S(sysvar::kWindowStyle) = settings.txwStyle;
  globalData.ReadPlaylists();
  globalData.SyncGlobalData();
  backlog.Clear();

  vars.S(sysvar::kMenuLock) = 3;
  vars.S(sysvar::kMusicPlaying) = 0;
  vars.S(sysvar::kTextDefault8) = 8;
  vars.S(sysvar::kOverlayOrder) = 250;
  vars.S(sysvar::kOverlayX) = 550;
  vars.S(sysvar::kLastAutoLevel) = 5;
  vars.S(sysvar::kArgument1) = 520;
  vars.S(sysvar::kArgument2) = 30;
  vars.S(sysvar::kTextColour) = kWhite;
  animations.InitEffects("INIT");
  state.windowOpen = false;
  vars.S(sysvar::kTextLayout) = 0;
  vars.S(sysvar::kRecordState) = vars.S(sysvar::kRecordCount) = vars.S(sysvar::kReplayPosition) = 0;
  state.sysMenuOpen = 0;
  state.backlogOpen = false;
  state.interruptible = false;
  state.interruptRequest = 0;
  backlog.ClearHistory();

  for (auto& s : vars.strings) s.clear();
  vars.SetString(0, settings.playerName);
  vars.SetString(1, settings.playerName2);

  state.bootPending = true;
  screens.Prepare();
}

void Engine::Boot() {
  if (state.exitRequested) {
    Close();
    return;
  }
  stage.sceneBitmap.Fill(0);
  stage.frameBitmap.Fill(0);
  stage.CopyToScreen(stage.frameBitmap);
  if (settings.sMode == 1 || settings.sMode == 2) SwitchDisplay(static_cast<DisplayMode>(settings.sMode));
  messageWindow.SetMessageFont();
  if (options.developer) devOverlay.Open();
  state.callDepth = 0;
  state.scriptName = "main";
  loader.LoadScript("main", ScriptTarget::Main);
  sound.Start(state.hasWaveOutput);
  if (options.loadSlot > 0) {
    if (saves.LoadGame(options.loadSlot, true)) {
      // As the load screen does when it closes: the game runs on, whatever
      // state the save was taken in (the save screen stops the script).
      state.scriptRunning = true;
    } else {
      // Asked for by name on the command line: starting a new game instead
      // would hide the mistake.
      const std::string path = saves.SlotPath(options.loadSlot);
      FailStartup(FileExists(path) ? "--load " + std::to_string(options.loadSlot) + ": the saved game " +
                                         Utf8ToSjis(path) + " was not loaded"
                                   : "--load " + std::to_string(options.loadSlot) + ": there is no saved game in slot " +
                                         std::to_string(options.loadSlot) + " (" + Utf8ToSjis(path) + ")");
      Close();
    }
  }
}

void Engine::SwitchDisplay(DisplayMode mode) {
  if (mode == currentDisplay_) return;
  const bool wasBusy = state.busy;
  state.busy = true;
  auto pause = [this] { frameClock.WaitUntil(platform.clock.NowMs() + 100); };
  if (currentDisplay_ != DisplayMode::Windowed) {
    platform.display.SetDisplayMode(DisplayMode::Windowed);
    currentDisplay_ = DisplayMode::Windowed;
    if (mode != DisplayMode::Windowed) pause();
  }
  if (mode != DisplayMode::Windowed && platform.display.SetDisplayMode(mode)) currentDisplay_ = mode;
  // The strip over the stage shows again only when the pointer comes near.
  toolbarOverStage_ = false;
  PBPaint();
  state.busy = wasBusy;
}

void Engine::ApplySettings() {
  SettingsStore& store = platform.settings;
  bindings.Load(store);
  // The setting's stored value, or `fallback`.
  const auto stored = [&](auto Settings::*member, const auto& fallback) {
    return ReadSetting(store, config, SettingOf(member), fallback);
  };
  settings.delay = stored(&Settings::delay, 0);
  settings.gMode = stored(&Settings::gMode, 0);
  const int32_t sMode = stored(&Settings::sMode, settings.sMode);
  settings.sMode = sMode;
  const DisplayMode wanted = (sMode == 1 || sMode == 2) ? static_cast<DisplayMode>(sMode) : DisplayMode::Windowed;
  if (wanted != currentDisplay_) {
    SwitchDisplay(wanted);
    WriteSetting(store, config, &Settings::sMode, sMode);
  }
  // The message font and the window's colour: rebuilt when they changed.
  Settings style = settings;
  for (auto member : {&Settings::fontBold, &Settings::fontSize, &Settings::fontAA, &Settings::txbgR,
                      &Settings::txbgG, &Settings::txbgB, &Settings::txbgA, &Settings::txbgA2})
    style.*member = stored(member, settings.*member);
  style.fontName = stored(&Settings::fontName, settings.fontName);
  const bool fontChanged = style.fontName != settings.fontName || style.fontBold != settings.fontBold ||
                           style.fontSize != settings.fontSize;
  const bool colourChanged = style.txbgR != settings.txbgR || style.txbgG != settings.txbgG ||
                             style.txbgB != settings.txbgB || style.txbgA != settings.txbgA ||
                             style.txbgA2 != settings.txbgA2;
  settings.fontAA = style.fontAA;
  if (!fontChanged && !colourChanged) return;
  settings = style;
  if (fontChanged) messageWindow.SetMessageFont();
  // The skin is coloured in place: it is loaded afresh for the new colour.
  if (colourChanged) messageWindow.LoadSystemPictures();
  if (state.windowOpen && screenStack.empty()) {
    messageWindow.ComposeWindow();
    stage.CopyToScreen(stage.frameBitmap);
  }
}

void Engine::AppIdle() {
  const int64_t start = platform.clock.NowMs();
  state.idleTicks += 1;
  if (state.clickCooldown > 0) state.clickCooldown -= 1;

  // A screen that holds the script runs its own tick instead.
  if (Screen* top = screenStack.Top(); top != nullptr && top->HoldsScript()) {
    top->IdleTick();
    if (top->ShowsAnimations()) animations.IdleTick(state.engineMode, state.idleTicks);
    platform.clock.SleepUntil(start + kIdlePeriodMs);
    return;
  }

  if (state.bootPending) {
    Boot();
    state.bootPending = false;
  } else if (!state.busy) {
    TellNotices();
    random.Next();  // the sequence advances once per script-mode tick
    if (state.exitRequested) {
      Close();
      return;
    }
    if (FastSkipping()) {
      FastSkipFrame(start);
      return;
    }
    if (state.skipMode != 0) {
      if (IsPageEnd(state.clickWait)) messageWindow.NewPage();
      state.clickWait = NoClickWait;
    }
    if (state.choiceState == NoChoice && state.waitTicks == 0 && state.clickWait == NoClickWait &&
        !state.voiceWait) {
      if (state.stepHold > 0) {
        state.stepHold -= 1;
      } else if (state.stepHold == 0) {
        if (state.scriptRunning) interpreter.StepScript();
        const int32_t autoLevel = vars.S(sysvar::kAutoLevel);
        if (autoLevel != 0) {
          // In auto mode the typing speed follows the auto level.
          platform.clock.SleepUntil(start + autoLevel * 4 + 15);
          return;
        }
      }
    }
    animations.IdleTick(state.engineMode, state.idleTicks);
  }
  platform.clock.SleepUntil(start + kIdlePeriodMs);
}

void Engine::Timer1Timer() {
  state.timerTicks += 1;
  devOverlay.TimerTick();
  sound.PumpMusic();
  if (animations.MovieTimerTick()) return;
  effects.EmotionMarkTick();
  if (Screen* top = screenStack.Top(); top != nullptr && top->TimerTick()) return;
  if (state.busy || state.engineMode != ModeScript) return;
  const bool playing = sound.IsVoiceOrEffectPlaying();
  if (!playing) state.voiceWait = false;
  if (state.waitTicks > 0) {
    state.waitTicks -= 1;
    return;
  }
  sound.DeferredMusicTick();
  if (state.clickWait == NoClickWait) return;
  if (vars.S(sysvar::kAutoLevel) == 0) {
    if (state.clickWait != WaitPageQuiet && state.skipMode == 0) messageWindow.AnimateClickMark();
    return;
  }
  // Auto mode waits for the voice, the effects and the self-voicing.
  const bool heard = playing || narrator.Speaking();
  if (state.autoCountdown > 0) {
    state.autoCountdown -= 1;
    if (state.autoCountdown == 0 && heard) state.autoCountdown = 1;
  } else if (heard) {
    state.autoCountdown = 1;
  }
  if (state.autoCountdown != 0) return;
  if (IsPageEnd(state.clickWait) && state.windowOpen) messageWindow.NewPage();
  state.clickWait = NoClickWait;
}

void Engine::PBPaint() { stage.Paint(); }

void Engine::LeaveExtrasScreen() {
  if (state.engineMode == ModeCgViewer) {
    screens.viewer.Reset();
  } else if (state.engineMode == ModeSceneReplay) {
    screens.replayMenu.Reset();
  }
}

void Engine::TellNotices() {
  for (const std::string& text : globalData.TakeNotices())
    platform.dialogs.MessageBox(text, "Error!", DialogButtons::Ok, DialogIcon::Stop);
  // No face at all: the built-in one draws the text, and the window says
  // what to install. Asked at the first tick after the boot (the face's
  // search began there), so every run shows it at the same time.
  if (!fontChecked_) {
    fontChecked_ = true;
    if (glyphs.usingFallback()) screens.ShowNotice(std::string("No font: install ") + kFontPackage, 3000);
  }
}

bool Engine::FormCloseQuery() {
  if (state.exitRequested) return true;
  globalData.SyncGlobalData();
  if (state.interruptible) {
    // The running transition ends early and its command asks the question.
    state.interruptRequest = 2;
    return false;
  }
  if (state.busy) return false;
  state.scriptRunning = false;
  screens.PageRollControl(2);
  DialogAnswer answer =
      platform.dialogs.MessageBox("End game?", config.title, DialogButtons::OkCancel, DialogIcon::Question);
  if (answer == DialogAnswer::Ok || answer == DialogAnswer::Yes) {
    state.interruptRequest = 1;
    // A zoom roll is stopped only once the close goes ahead: a refused close
    // leaves the credits running.
    if (state.engineMode == ModeStaffRoll) screens.RequestRollStop();
    screens.PageRollControl(1);
    return true;
  }
  screens.PageRollControl(3);
  state.scriptRunning = true;
  return false;
}

void Engine::FormDestroy() {
  sound.Shutdown();
  if (currentDisplay_ != DisplayMode::Windowed) {
    platform.display.SetDisplayMode(DisplayMode::Windowed);
    currentDisplay_ = DisplayMode::Windowed;
  }
}

void Engine::Close() {
  if (state.closed) return;
  if (!FormCloseQuery()) return;
  FormDestroy();
  state.closed = true;
  closedByPlayer_ = !startupFailed_;
}

void Engine::EndRun() {
  if (state.closed) return;
  if (!startupFailed_) globalData.SyncGlobalData();
  FormDestroy();
  state.closed = true;
}

void Engine::OnCloseRequest() { Close(); }

void Engine::OnTerminate() {
  // A kill, a logout or a shutdown: end at once without asking. A running
  // transition is cut short; global data is written as on every close (the
  // settings are written when they change, so nothing of them is pending).
  if (state.closed) return;
  state.interruptRequest = 1;
  state.exitRequested = true;
  EndRun();
}
void Engine::OnTimer() {
  if (!state.closed) Timer1Timer();
  if (!state.closed) router_.TimerTick();
}
void Engine::OnFocusChange(bool active) { sound.SetWindowActive(active); }
void Engine::OnExpose() {
  // The window lost its contents: show what the stage showed.
  stage.Repaint();
}


// Input goes to the router; the developer panel and the dialogs have had
// their look at it already (the backends offer each event to the UI layer
// before it reaches the engine).
void Engine::OnMouseDown(MouseButton button, int x, int y, KeyModifiers) { router_.OnMouseDown(button, x, y); }
void Engine::OnMouseUp(MouseButton button, int x, int y, KeyModifiers) { router_.OnMouseUp(button, x, y); }
void Engine::OnMouseMove(int x, int y, KeyModifiers) { router_.OnMouseMove(x, y); }
void Engine::OnWheel(int delta, int, int, KeyModifiers) { router_.OnWheel(delta); }
void Engine::OnKeyDown(int keyCode, KeyModifiers mods) { router_.OnKeyDown(keyCode, mods); }
void Engine::OnKeyUp(int keyCode, KeyModifiers) { router_.OnKeyUp(keyCode); }
void Engine::OnChar(const std::string& sjis) { router_.OnChar(sjis); }
void Engine::OnPadButton(PadButton button, bool down) { router_.OnPadButton(button, down); }
void Engine::OnPadAxis(PadAxis axis, int value) { router_.OnPadAxis(axis, value); }

}  // namespace kv
