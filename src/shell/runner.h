#pragma once

#include <cstdint>
#include <functional>

namespace kv {

class Engine;

// The application's message loop: creates the main window (FormCreate), then
// alternates message processing with idle ticks until the window closes or,
// when `runMs` >= 0, until that much time has passed (the run then ends
// without asking). `betweenTicks`, when given, is called before each idle
// tick (the developer's live reload looks at the sources there). Returns the
// process exit code.
int RunEngine(Engine& engine, int64_t runMs = -1, const std::function<void()>& betweenTicks = {});

}  // namespace kv
