/*
 * Pumps engine messages and idle ticks in turn, then returns the engine's exit code.
 */
#include "shell/runner.h"

#include "shell/engine.h"

namespace kv {

int RunEngine(Engine& engine, int64_t runMs, const std::function<void()>& betweenTicks) {
  engine.FormCreate();
  Clock& clock = engine.platform.clock;
  while (!engine.closed()) {
    engine.ProcessMessages();
    // A close seen during message processing ends the loop before the time check or another tick.
    if (engine.closed()) break;
    if (runMs >= 0 && clock.NowMs() >= runMs) {
      engine.EndRun();
      break;
    }
    if (betweenTicks) betweenTicks();
    engine.AppIdle();
  }
  return engine.exitCode();
}

}  // namespace kv
