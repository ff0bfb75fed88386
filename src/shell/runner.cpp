#include "shell/runner.h"

#include "shell/engine.h"

namespace kv {

int RunEngine(Engine& engine, int64_t runMs) {
  engine.FormCreate();
  Clock& clock = engine.platform.clock;
  while (!engine.closed()) {
    engine.ProcessMessages();
    if (engine.closed()) break;
    if (runMs >= 0 && clock.NowMs() >= runMs) {
      engine.EndRun();
      break;
    }
    engine.AppIdle();
  }
  return engine.exitCode();
}

}  // namespace kv
