#pragma once
// Where the script stood when a screen left it for a replayed scene (the
// replay menu, the CG viewer's scene list): the scene runs as the story
// script, and its end puts the script back here.

#include <array>
#include <cstdint>
#include <string>

#include "core/engine_state.h"
#include "data/script_loader.h"

namespace kv {

struct ReturnPoint {
  std::string name;
  int32_t pos = 0, depth = 0;
  std::array<CallFrame, kMaxCallDepth> frames;

  void Keep(const EngineState& s) {
    name = s.scriptName;
    pos = s.readPos;
    depth = s.callDepth;
    frames = s.callStack;
  }
  // Loads the script again and resumes it. The whole call frames come back:
  // a call inside the replayed scene wrote over their resume positions, not
  // only their names.
  void Resume(EngineState& s, ScriptLoader& loader) const {
    loader.LoadScript(name, ScriptTarget::Main);
    s.scriptName = name;
    s.readPos = pos;
    s.lineDone = true;
    s.callDepth = depth;
    s.callStack = frames;
  }
};

}  // namespace kv
