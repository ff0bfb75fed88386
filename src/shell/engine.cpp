#include "shell/engine.h"

#include <chrono>

#include "base/diag.h"
#include "base/files.h"
#include "base/sjis.h"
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
      stage(*this),
      transitions(*this),
      sound(*this),
      messageWindow(*this),
      backlogViewer(*this),
      globalData(*this),
      choices(*this),
      saves(*this),
      expressions(vars, random),
      interpreter(*this) {
  interpreter.traceStep = options.traceStep;
  // Dialogs keep the timer running into the engine, and hold `busy`, while up.
  platform.dialogs.SetHost(*this, state.busy);
  // Storing S000 or S028 re-applies which menus are enabled; the menus
  // themselves arrive with the toolbar.
  expressions.onMenuStateChanged = [] {};
}

void Engine::ProcessMessages() { platform.events.PumpEvents(*this); }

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

  const bool haveData = FileExists(JoinPath(options.gameDir, "kv_data.kvl"));
  if (!haveData) FailStartup("Cannot read game data");

  // Script indexes, then the game configuration (which the settings need).
  if (haveData) archives.OpenScriptIndexes(options.gameDir);
  loader.LoadScript("_config", ScriptTarget::Aux);
  auto parsed = ParseGameConfig(std::string_view(reinterpret_cast<const char*>(loader.Aux().data()),
                                                 loader.Aux().size()));
  config = std::move(parsed.config);
  if (parsed.error) {
    FailStartup(parsed.error->Message());
    state.bootPending = true;
    return;
  }

  settings = ReadSettings(platform.settings, config, platform.display.DesktopWidth());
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
  vars.S(100) = settings.clear;
  vars.S(6) = NamesChanged(settings, config) ? 1 : 0;
  vars.S(50) = settings.datePanel;
  vars.S(51) = settings.txwStyle;
  globalData.SyncGlobalData();
  backlog.Clear();

  vars.S(0) = 3;
  vars.S(5) = 0;
  vars.S(8) = 8;
  vars.S(20) = 250;
  vars.S(21) = 550;
  vars.S(27) = 5;
  vars.S(32) = 520;
  vars.S(33) = 30;
  vars.S(37) = kWhite;
  animations.InitEffects("INIT");
  state.windowOpen = false;
  vars.S(150) = 0;
  vars.S(151) = vars.S(152) = vars.S(153) = 0;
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
      DiagnosticF("--load %d: nothing loaded from %s", options.loadSlot, saves.SlotPath(options.loadSlot).c_str());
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
  PBPaint();
  state.busy = wasBusy;
}

void Engine::ApplySettings() {
  const auto [key, section] = LocationOf(config);
  SettingsStore& store = platform.settings;
  settings.delay = store.ReadInteger(key, section, "Delay", 0);
  settings.gMode = store.ReadInteger(key, section, "GMode", 0);
  const int32_t sMode = store.ReadInteger(key, section, "SMode", settings.sMode);
  settings.sMode = sMode;
  const DisplayMode wanted = (sMode == 1 || sMode == 2) ? static_cast<DisplayMode>(sMode) : DisplayMode::Windowed;
  if (wanted != currentDisplay_) {
    SwitchDisplay(wanted);
    WriteSetting(store, config, "SMode", sMode);
  }
}

void Engine::AppIdle() {
  const int64_t start = platform.clock.NowMs();
  state.idleTicks += 1;
  if (state.clickCooldown > 0) state.clickCooldown -= 1;

  if (!state.backlogOpen && state.sysMenuOpen == 0) {
    bool runAnimation = true;
    switch (state.engineMode) {
      case ModeScript:
        if (state.bootPending) {
          Boot();
          state.bootPending = false;
          runAnimation = false;
          break;
        }
        if (state.busy) {
          runAnimation = false;
          break;
        }
        random.Next();  // the sequence advances once per script-mode tick
        if (state.exitRequested) {
          Close();
          return;
        }
        if (state.skipMode != 0) {
          if (state.clickWait == 1 || state.clickWait == 4 || state.clickWait == 5) messageWindow.NewPage();
          state.clickWait = 0;
        }
        if (state.choiceState == 0 && state.waitTicks == 0 && state.clickWait == 0 && !state.voiceWait) {
          if (state.stepHold > 0) {
            state.stepHold -= 1;
          } else if (state.stepHold == 0) {
            if (state.scriptRunning) interpreter.StepScript();
            const int32_t autoLevel = vars.S(26);
            if (autoLevel != 0) {
              // In auto mode the typing speed follows the auto level.
              platform.clock.SleepUntil(start + autoLevel * 4 + 15);
              return;
            }
          }
        }
        break;
      case ModeStaffRoll:
        if (screens.ZoomRollRunning()) screens.ZoomRollTick();
        break;
      case ModeMapScreen:
        screens.MapScreenTick();
        break;
      case ModeCgViewer:
        screens.CgViewerTick();
        break;
      default:
        break;
    }
    if (runAnimation) animations.IdleTick(state.engineMode, state.idleTicks);
  }
  platform.clock.SleepUntil(start + kIdlePeriodMs);
}

void Engine::Timer1Timer() {
  state.timerTicks += 1;
  sound.PumpMusic();
  if (animations.MovieTimerTick()) return;
  animations.EmotionMarkTick();
  if (state.engineMode == ModeStaffRoll && screens.ZoomRollRunning()) {
    screens.ZoomRollTick();
    return;
  }
  if (state.engineMode == ModeSceneReplay) {
    screens.ReplayMenuTick();
    return;
  }
  if (state.backlogOpen || state.busy || state.engineMode != ModeScript) return;
  if (state.choiceState != 0 && state.sysMenuOpen == 0) {
    choices.Tick();
    return;
  }
  const bool playing = sound.IsVoiceOrEffectPlaying();
  if (!playing) state.voiceWait = false;
  if (state.waitTicks > 0) {
    state.waitTicks -= 1;
    return;
  }
  sound.DeferredMusicTick();
  if (state.clickWait == 0 || state.busy || state.engineMode != ModeScript) return;
  if (vars.S(26) == 0) {
    if (state.clickWait != 5 && state.skipMode == 0) messageWindow.AnimateClickMark();
    return;
  }
  if (state.autoCountdown > 0) {
    state.autoCountdown -= 1;
    if (state.autoCountdown == 0 && playing) state.autoCountdown = 1;
  } else if (playing) {
    state.autoCountdown = 1;
  }
  if (state.autoCountdown != 0) return;
  if ((state.clickWait == 1 || state.clickWait == 4 || state.clickWait == 5) && state.windowOpen)
    messageWindow.NewPage();
  state.clickWait = 0;
}

void Engine::PBPaint() {
  const Bitmap& shown = state.engineMode == ModeWindowHidden ? stage.sceneBitmap : stage.frameBitmap;
  if (shown.Width() != Bitmap::kStageWidth || shown.Height() != Bitmap::kStageHeight) return;
  stage.CopyToScreen(shown);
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
  if (state.engineMode == ModeStaffRoll) screens.RequestRollStop();
  state.scriptRunning = false;
  screens.PageRollControl(2);
  DialogAnswer answer =
      platform.dialogs.MessageBox("End game?", config.title, DialogButtons::OkCancel, DialogIcon::Question);
  if (answer == DialogAnswer::Ok || answer == DialogAnswer::Yes) {
    state.interruptRequest = 1;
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
  if (closed_) return;
  if (!FormCloseQuery()) return;
  FormDestroy();
  closed_ = true;
}

void Engine::EndRun() {
  if (closed_) return;
  if (!startupFailed_) globalData.SyncGlobalData();
  FormDestroy();
  closed_ = true;
}

void Engine::OnCloseRequest() { Close(); }

void Engine::OnTerminate() {
  // A kill, a logout or a shutdown: end at once without asking. A running
  // transition is cut short; global data is written as on every close (the
  // settings are written when they change, so nothing of them is pending).
  if (closed_) return;
  state.interruptRequest = 1;
  state.exitRequested = true;
  EndRun();
}
void Engine::OnTimer() {
  if (!closed_) Timer1Timer();
}
void Engine::OnFocusChange(bool active) { sound.SetWindowActive(active); }
void Engine::OnExpose() {
  // The window lost its contents: show what the stage showed.
  stage.Repaint();
}

}  // namespace kv
