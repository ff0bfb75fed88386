/*
 * Checks that the engine's screen stack hands presses, timer ticks and idle ticks to the topmost
 * screen only, and sets the engine mode from that screen, going back to ModeScript once the stack
 * is empty. A press the top screen takes never reaches the script's click wait. A press it
 * declines goes on to the script and ends the page wait. Pushing a screen that is already there
 * moves it to the top, and removing an absent one changes nothing. Hiding the text window is
 * itself such a screen.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/system_vars.h"
#include "script_test_support.h"

namespace kv {
namespace {

using test::ScriptRun;

// A screen that notes what reaches it and takes presses only when told to.
class NotingScreen final : public Screen {
 public:
  NotingScreen(int32_t mode, bool takesPresses) : mode_(mode), takesPresses_(takesPresses) {}
  int32_t Mode() const override { return mode_; }
  // The return value decides whether the press stops here; false lets the engine pass it on to the
  // script's bindings.
  bool MouseDown(MouseButton button, int x, int y) override {
    ++presses;
    return takesPresses_;
  }
  bool TimerTick() override {
    ++timerTicks;
    return true;
  }
  void IdleTick() override { ++idleTicks; }
  int presses = 0, timerTicks = 0, idleTicks = 0;

 private:
  int32_t mode_;
  bool takesPresses_;
};

// Steps the two-page script to its first page-end wait, so each test starts with clickWait at
// WaitPageEnd.
std::unique_ptr<ScriptRun> AtPageEnd() {
  auto run = std::make_unique<ScriptRun>(
      std::initializer_list<std::pair<const std::string, std::string>>{{"main", "a\n\\\nb\n\\\n"}});
  run->StepUntilWait();
  return run;
}

TEST(ScreenStack, APressReachesTheTopScreenOnlyAndTheScriptOnceTheStackIsEmpty) {
  auto run = AtPageEnd();
  Engine& e = *run->engine;
  ASSERT_EQ(e.state.clickWait, WaitPageEnd);
  NotingScreen below(ModeCgViewer, true), top(ModeMapScreen, true);
  e.screenStack.Push(below);
  e.screenStack.Push(top);
  EXPECT_EQ(e.state.engineMode, ModeMapScreen);

  e.OnMouseDown(MouseButton::Left, 10, 10, {});
  e.Timer1Timer();
  e.AppIdle();
  EXPECT_EQ(top.presses, 1);
  EXPECT_EQ(top.timerTicks, 1);
  EXPECT_EQ(top.idleTicks, 1);
  EXPECT_EQ(below.presses + below.timerTicks + below.idleTicks, 0);
  EXPECT_EQ(e.state.clickWait, WaitPageEnd) << "the script's wait must not see a press a screen took";

  e.screenStack.Remove(top);
  EXPECT_EQ(e.state.engineMode, ModeCgViewer);
  e.OnMouseDown(MouseButton::Left, 10, 10, {});
  EXPECT_EQ(below.presses, 1);

  // Once the stack is empty, the same press reaches the script and ends its page wait.
  e.screenStack.Remove(below);
  EXPECT_EQ(e.state.engineMode, ModeScript);
  e.OnMouseDown(MouseButton::Left, 10, 10, {});
  EXPECT_EQ(below.presses, 1);
  EXPECT_EQ(e.state.clickWait, NoClickWait);
}

TEST(ScreenStack, APressTheScreenDeclinesGoesOnToTheScriptsBindings) {
  auto run = AtPageEnd();
  Engine& e = *run->engine;
  NotingScreen passing(ModeScript, false);
  e.screenStack.Push(passing);
  e.OnMouseDown(MouseButton::Left, 10, 10, {});
  EXPECT_EQ(passing.presses, 1);
  EXPECT_EQ(e.state.clickWait, NoClickWait);
}

TEST(ScreenStack, PushingAScreenAgainMovesItToTheTopAndRemovingAnAbsentOneDoesNothing) {
  EngineState state;
  ScreenStack stack(state);
  NotingScreen a(ModeCgViewer, true), b(ModeMapScreen, true);
  stack.Push(a);
  stack.Push(b);
  // A second push keeps a single entry for a. The first Remove takes it out, the second finds
  // nothing, and b is on top again.
  stack.Push(a);
  EXPECT_EQ(stack.Top(), &a);
  EXPECT_EQ(state.engineMode, ModeCgViewer);
  stack.Remove(a);
  stack.Remove(a);
  EXPECT_EQ(stack.Top(), &b);
  stack.Clear();
  EXPECT_EQ(stack.Top(), nullptr);
  EXPECT_EQ(state.engineMode, ModeScript);
}

// The engine's own screens open and close through the stack: the mode and
// the gates follow them.
TEST(ScreenStack, HidingTheWindowIsAScreenAnyPressOrWEnds) {
  auto run = AtPageEnd();
  Engine& e = *run->engine;
  e.vars.S(sysvar::kFunctionsOn) = 1;
  e.OnChar("w");
  EXPECT_EQ(e.state.engineMode, ModeWindowHidden);
  e.OnMouseDown(MouseButton::Left, 10, 10, {});
  EXPECT_EQ(e.state.engineMode, ModeScript);
  EXPECT_EQ(e.state.clickWait, WaitPageEnd) << "the press that shows the window does not advance";
  // Either case of the key toggles: this press shows the window again, and the next one hides it
  // once more and shows it back, leaving the stack empty.
  e.OnChar("w");
  e.OnChar("W");
  EXPECT_EQ(e.state.engineMode, ModeScript);
  EXPECT_TRUE(e.screenStack.empty());
}

}  // namespace
}  // namespace kv
