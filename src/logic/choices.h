#pragma once
// Choices and clickable maps.

namespace kv {

class Choices {
 public:
  // The timer's choice tick while a choice is open (hover, timeouts, blinking).
  void Tick() {}
};

}  // namespace kv
