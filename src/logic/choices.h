#pragma once
// Choices and clickable maps.

#include <string_view>

#include "platform/input.h"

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

  // Input while a choice is open (positions are stage coordinates).
  // The pointer highlights the option under it (select and clickmap).
  void Hover(int x, int y) {}
  // A press on the stage: a left press decides the hovered option; the click
  // map and the scenario tree take right presses too.
  void Press(MouseButton button) {}
  // Up (-1) and Down (+1) in a text choice move the pointer to the previous
  // or next option row.
  void MovePointer(int direction) {}
  // Where a click goes while S056 = 57 arms the choice's cancel; empty: none.
  std::string_view CancelLabel() const { return {}; }
  // Loading a saved game drops the open choice (its options, highlight and
  // timeout) without deciding it.
  void DropOpenChoice() {}
};

}  // namespace kv
