#pragma once
// Choices and clickable maps.

#include <string_view>

namespace kv {

class Choices {
 public:
  // The timer's choice tick while a choice is open (hover, timeouts, blinking).
  void Tick() {}
  // "select": opens the choice written on the lines that follow.
  void Select() {}
  // "clickmap ": opens the click map of the named definition.
  void ClickMap(std::string_view name) {}
  // "rec": starts a recorded run of decisions.
  void StartRecording() {}
};

}  // namespace kv
