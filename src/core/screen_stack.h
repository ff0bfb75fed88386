#pragma once
// Who owns the window: the top of a stack of screens, or the script when the
// stack is empty. Pushing and removing keep `engineMode` equal to the top
// screen's mode (ModeScript for an empty stack).

#include <algorithm>
#include <vector>

#include "core/engine_state.h"
#include "core/screen.h"

namespace kv {

class ScreenStack {
 public:
  explicit ScreenStack(EngineState& state) : state_(state) {}

  Screen* Top() const { return screens_.empty() ? nullptr : screens_.back(); }
  bool Contains(const Screen& screen) const {
    return std::find(screens_.begin(), screens_.end(), &screen) != screens_.end();
  }
  bool empty() const { return screens_.empty(); }

  // A screen already on the stack moves to the top.
  void Push(Screen& screen) {
    Erase(screen);
    screens_.push_back(&screen);
    Sync();
  }
  // Takes the screen off wherever it lies (nothing when it is not up).
  void Remove(Screen& screen) {
    if (Erase(screen)) Sync();
  }
  // Everything closes (a loaded game, the return to the title).
  void Clear() {
    screens_.clear();
    Sync();
  }

 private:
  bool Erase(Screen& screen) {
    auto it = std::find(screens_.begin(), screens_.end(), &screen);
    if (it == screens_.end()) return false;
    screens_.erase(it);
    return true;
  }
  void Sync() { state_.engineMode = screens_.empty() ? ModeScript : screens_.back()->Mode(); }

  EngineState& state_;
  std::vector<Screen*> screens_;
};

}  // namespace kv
