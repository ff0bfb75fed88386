// Untrusted scripts through the interpreter: whatever the bytes, stepping
// must stay inside the script buffer, the line buffer and the variable arrays.
// One engine serves the whole run, reset to its boot state before each input.

#include <cstddef>
#include <cstdint>

#include "fuzz_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static kvfuzz::KeptEngine kept;
  kv::Engine& engine = kept.Fresh();
  // Inputs that loop without a wait would otherwise draw 200,000 glyphs a step.
  engine.interpreter.stepBudget = 2000;
  engine.loader.LoadScriptText("main", std::span(data, size));
  for (int i = 0; i < 120 && !engine.closed(); ++i) {
    engine.interpreter.StepScript();
    // What clicks and timer ticks would do between steps.
    kv::EngineState& s = engine.state;
    s.clickWait = s.waitTicks = s.choiceState = s.stepHold = 0;
    s.voiceWait = false;
    if (i == 60) s.skipMode = 1;
  }
  return 0;
}
