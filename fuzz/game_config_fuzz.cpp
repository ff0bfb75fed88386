// The game configuration and event scripts from untrusted text.

#include <cstddef>
#include <cstdint>
#include <string>

#include "data/game_config.h"
#include "backends/headless/event_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  auto config = kv::ParseGameConfig(text);
  if (config.error) (void)config.error->Message();
  (void)kv::ParseEventScript(text);
  return 0;
}
