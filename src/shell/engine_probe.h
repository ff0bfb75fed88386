#pragma once
// What a tool driving the engine from outside may do and see: run it tick by
// tick, give it the player's input, read the state it is in, and watch the
// script lines it runs. The route explorer and the developer's live session
// (kvtool) hold an EngineProbe, never the engine's members, so the engine's
// insides can change without the tool noticing.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input.h"
#include "shell/menu_state.h"

namespace kv {

class Bitmap;
class Choices;
class MapScreen;
class TreeScreen;
struct EngineState;
struct Variables;

class EngineProbe {
 public:
  virtual ~EngineProbe() = default;

  // Running: start-up, one round of the window's messages, one idle tick,
  // and the end of a run (no question asked).
  virtual void FormCreate() = 0;
  virtual int exitCode() const = 0;
  virtual bool closed() const = 0;
  virtual void ProcessMessages() = 0;
  virtual void AppIdle() = 0;
  virtual void EndRun() = 0;

  // The player's input, on the stage (stage coordinates).
  virtual void PBMouseDown(MouseButton button, int x, int y) = 0;
  virtual void PBMouseMove(int x, int y) = 0;
  virtual void PBMouseUp(MouseButton button, int x, int y) = 0;
  virtual void FormKeyDown(int keyCode) = 0;
  virtual void FormKeyUp(int keyCode) = 0;
  virtual void FormKeyPress(char c) = 0;
  // An item of a pop-up menu; false when it is not enabled now.
  virtual bool MenuCommand(MenuItem item) = 0;

  // What the engine is doing.
  virtual const EngineState& State() const = 0;
  virtual const Variables& Vars() const = 0;
  // The open choice (its options, the one under the pointer).
  virtual const Choices& OpenChoice() const = 0;
  // The parts picture a click map's colour regions are read from.
  virtual const Bitmap& PartsPicture() const = 0;
  virtual const MapScreen& Map() const = 0;
  virtual const TreeScreen& Tree() const = 0;
  // No screen owns the window: the script does.
  virtual bool NoScreenUp() const = 0;
  // The running script's line at a byte offset, and the script's size.
  virtual std::string_view ScriptLineAt(int32_t offset) const = 0;
  virtual int32_t ScriptSize() const = 0;

  // Leaves the CG viewer or the scene replay menu at once, as the return to
  // the title does; nothing when neither is up.
  virtual void LeaveExtrasScreen() = 0;
  // Told the start of every script line as it runs; an empty function stops it.
  virtual void WatchLines(std::function<void(int32_t lineStart)> observer) = 0;

  // The developer's live reload (see Engine::ReloadGameData); the page's
  // start is then kept, since a changed script's page is typed again from it.
  virtual void TrackPageStart() = 0;
  virtual std::string ReloadGameData(const std::vector<std::string>& changedScripts) = 0;
};

}  // namespace kv
