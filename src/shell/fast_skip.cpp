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
  return state.skipMode != 0 && (settings.fastSkip != 0 || fastSkipChord_);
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

bool Engine::NoteSkipChord(int keyCode, bool down) {
  if (keyCode == key::Ctrl) {
    ctrlHeld_ = down;
  } else if (keyCode == key::Shift) {
    shiftHeld_ = down;
  } else {
    return false;
  }
  if (!down) fastSkipChord_ = false;
  return down && ctrlHeld_ && shiftHeld_;
}

// Ctrl and Shift held together skip fast. Shift alone toggles auto mode
// (`keyCode` is the second key, as CS_SWAP makes it): when the auto key went
// down first, the levels it changed are put back, and skip then ends auto
// mode as Ctrl's skip does.
void Engine::StartSkipChord(int keyCode) {
  if (keyCode == key::Ctrl && !fastSkipChord_) {
    vars.S(kLastAutoLevel) = lastAutoBeforeShift_;
    vars.S(kAutoLevel) = autoBeforeShift_;
  }
  fastSkipChord_ = true;
  vars.S(kAutoLevel) = 0;
  vars.S(kAutoButton) = 0;
  if (state.skipMode == 0) StartSkip();
}

}  // namespace kv
