// Untrusted game configurations drawn with: every number `_config` can hold
// steers positions, sizes and counts of the message window, the name plate
// and the click-wait mark. Whatever the numbers, drawing a few pages (both
// text layouts, a speaker, ruby, the mark's frames) must stay inside the
// bitmaps. One engine serves the whole run; each input replaces its
// configuration and rebuilds what the configuration sizes.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_engine.h"

namespace {

constexpr char kScript[] =
    "*win_open\n>Aoi\nfirst line of text that runs on and on past the end of a row\n\\\n"
    "!S150=1\nfull-screen text\n[ruby/word] more\n\\\n!S150=0\n>Aoi\nlast\n\\\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static kvfuzz::KeptEngine kept;
  const std::string text(reinterpret_cast<const char*>(data), size);
  kv::ConfigResult parsed = kv::ParseGameConfig(text);
  if (parsed.error) return 0;  // start-up stops there
  kv::Engine& engine = kept.Fresh();
  engine.config = parsed.config;
  engine.config.speakers[1] = {true, "Aoi", 0xFFFFFF};
  engine.messageWindow.CreateBitmaps();
  engine.messageWindow.LoadSystemPictures();
  engine.stage.windowCacheValid = false;
  engine.interpreter.stepBudget = 2000;
  engine.loader.LoadScriptText("main", std::span(reinterpret_cast<const uint8_t*>(kScript), sizeof kScript - 1));
  for (int i = 0; i < 40 && !engine.closed(); ++i) {
    engine.interpreter.StepScript();
    // A click wait shows the mark; its frames follow the timer ticks.
    for (int tick = 0; tick < 3; ++tick) engine.messageWindow.AnimateClickMark();
    kv::EngineState& s = engine.state;
    s.clickWait = s.waitTicks = s.choiceState = s.stepHold = 0;
    s.voiceWait = false;
  }
  return 0;
}
