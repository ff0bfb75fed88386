// Fast skip: read text skipped as fast as the machine allows. Skip normally
// runs one script tick per 20 ms idle tick, about fifty pages a second; fast
// skip runs tick after tick until one display refresh has passed and lets
// the window show only the frame the last of them left, so the picture is
// presented at most once per refresh. It stops where skip stops: at unread
// text, at choices and at the end of the script, and wherever the script
// waits for time, a voice or a screen.

#include <algorithm>

#include "core/system_vars.h"
#include "shell/engine.h"

namespace kv {

namespace {
using namespace sysvar;
// A bound on the ticks of one frame, for clocks that do not move while the
// engine works (the headless one).
constexpr int kMaxTicksPerFrame = 4000;
}  // namespace

bool Engine::FastSkipping() const {
  return state.skipMode != 0 && (settings.fastSkip != 0 || router_.fastSkipChord());
}

void Engine::FastSkipFrame(int64_t start) {
  Clock& clock = platform.clock;
  const int64_t frameMs = std::max(1, 1000 / std::max(1, platform.display.RefreshRate()));
  stage.HoldPresents();
  for (int tick = 0; tick < kMaxTicksPerFrame; ++tick) {
    if (tick > 0) {
      // What each idle tick of the script does first.
      if (state.busy || state.closed || state.exitRequested || !screenStack.empty() || !FastSkipping()) break;
      state.idleTicks += 1;
      random.Next();
    }
    if (IsPageEnd(state.clickWait)) messageWindow.NewPage();
    state.clickWait = NoClickWait;
    if (state.choiceState != NoChoice || state.waitTicks != 0 || state.voiceWait || state.stepHold != 0 ||
        !state.scriptRunning)
      break;
    // The end of the script: nothing is left to skip.
    if (state.lineDone && state.callDepth == 0 && state.readPos >= loader.scriptSize()) break;
    interpreter.StepScript();
    if (clock.NowMs() - start >= frameMs) break;
  }
  stage.ReleasePresents();
  animations.IdleTick(state.engineMode, state.idleTicks);
  clock.SleepUntil(start + frameMs);
}

}  // namespace kv
