#pragma once
// The engine's state as JSON, for tests and for game makers checking a run:
// the mode and gates, the script position, every variable, flag and string,
// and the visible text.

#include <string>

namespace kv {

class Engine;

std::string DumpStateJson(const Engine& engine);

}  // namespace kv
