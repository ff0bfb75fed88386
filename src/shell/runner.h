#pragma once

#include <cstdint>

namespace kv {

class Engine;

// The application's message loop: creates the main window (FormCreate), then
// alternates message processing with idle ticks until the window closes or,
// when `runMs` >= 0, until that much time has passed (the run then ends
// without asking). Returns the process exit code.
int RunEngine(Engine& engine, int64_t runMs = -1);

}  // namespace kv
