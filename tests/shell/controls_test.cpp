// The player's controls: the bindings table and its settings entries, keys
// the player moved, a game controller through the event script, Escape on
// every screen that can be left, pointer jumps and the window's remembered
// place.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <vector>

#include "core/pointer_navigation.h"
#include "core/system_vars.h"
#include "backends/sdl/window_geometry.h"
#include "script_test_support.h"
#include "state_dump_fields.h"

namespace kv {
namespace {

using test::ScriptRun;

// Two pages; held at the end of the second, so the page history has one.
const char kTwoPages[] = "!S028=1\na\n\\\nb\n\\\nc\n\\\n";

std::unique_ptr<ScriptRun> AtSecondPage(const std::string& events = "", const std::string& config = "") {
  auto run = std::make_unique<ScriptRun>(std::initializer_list<std::pair<const std::string, std::string>>{
                                             {"main", kTwoPages}},
                                         config, std::map<std::string, Bitmap>{}, events);
  run->StepUntilWait();
  run->engine->PBMouseDown(MouseButton::Left, 10, 10);
  run->StepUntilWait();
  return run;
}

// A key as the window delivers it: the key-down, its character, the key-up.
void Type(Engine& e, int keyCode) {
  e.OnKeyDown(keyCode, {});
  if (keyCode >= 'A' && keyCode <= 'Z') e.OnChar(std::string(1, static_cast<char>(keyCode + 32)));
  if (keyCode == key::Escape) e.OnChar("\x1b");
  if (keyCode == key::Backspace) e.OnChar("\b");
  e.OnKeyUp(keyCode, {});
}

// The engine takes the events due by `ms` (the event script's).
void PlayUntil(ScriptRun& run, int64_t ms) {
  run.backend.clock.SleepUntil(ms);
  run.engine->ProcessMessages();
}

TEST(Bindings, DefaultsAreTheDocumentedControls) {
  const Bindings b;
  const struct {
    int key;
    Action action;
  } keys[] = {{key::Return, Action::Next},   {'Z', Action::Next},          {'X', Action::RightClick},
              {key::Tab, Action::RightClick}, {key::Ctrl, Action::Skip},   {key::Shift, Action::AutoSwitch},
              {key::Space, Action::Auto},     {'W', Action::HideWindow},    {'V', Action::ReplayVoice},
              {'Q', Action::QuickSave},       {key::Backspace, Action::Backlog}, {key::Left, Action::History},
              {'C', Action::Settings},        {'L', Action::LoadScreen},    {'S', Action::SaveScreen},
              {key::Escape, Action::Leave},   {key::F11, Action::FullScreen}, {key::F1, Action::QuickButton1},
              {key::F12, Action::QuickButton12}};
  for (const auto& k : keys) EXPECT_EQ(b.ForKey(k.key), k.action) << KeyName(k.key);
  EXPECT_FALSE(b.ForKey('A').has_value());
  const struct {
    PadButton pad;
    Action action;
  } pads[] = {{PadButton::A, Action::Next},          {PadButton::B, Action::RightClick},
              {PadButton::X, Action::HideWindow},    {PadButton::Y, Action::Backlog},
              {PadButton::LeftShoulder, Action::History}, {PadButton::RightShoulder, Action::HistoryForward},
              {PadButton::Start, Action::GameMenu},  {PadButton::LeftTrigger, Action::Skip},
              {PadButton::RightTrigger, Action::AutoSwitch}};
  for (const auto& p : pads) EXPECT_EQ(b.ForPad(p.pad), p.action) << PadButtonName(p.pad);
  EXPECT_FALSE(b.ForPad(PadButton::DpadUp).has_value()) << "the d-pad moves the pointer";
}

TEST(Bindings, KeptInTheSettingsStoreOneActionPerKey) {
  test::TempDir dir;
  IniSettingsStore store(dir.path());
  Bindings b;
  b.BindKey(Action::Next, 0, 'N');
  b.BindKey(Action::Backlog, 1, 'Z');  // taken from Next
  b.BindPad(Action::Backlog, PadButton::Start);  // taken from the menu
  b.Save(store);
  IniSettingsStore again(dir.path());  // a new start reads the file
  Bindings loaded;
  loaded.Load(again);
  EXPECT_EQ(loaded.ForKey('N'), Action::Next);
  EXPECT_EQ(loaded.ForKey('Z'), Action::Backlog);
  EXPECT_FALSE(loaded.ForKey(key::Return).has_value());
  EXPECT_EQ(loaded.ForPad(PadButton::Start), Action::Backlog);
  EXPECT_FALSE(loaded.Pad(Action::GameMenu).has_value());
  EXPECT_EQ(loaded.KeysText(Action::Backlog), "Backspace, Z");

  // Entries a player mistyped keep the default; one key named for two
  // actions stays with the later one only.
  store.Write("kvengine", "Controls", "Next", "Return Bogus");
  store.Write("kvengine", "Controls", "Next.Pad", "Trigger");
  store.Write("kvengine", "Controls", "Save", "X");
  loaded.Load(store);
  EXPECT_EQ(loaded.ForKey(key::Return), Action::Next);
  EXPECT_EQ(loaded.Pad(Action::Next), PadButton::A);
  EXPECT_EQ(loaded.ForKey('X'), Action::SaveScreen);
  EXPECT_EQ(loaded.Keys(Action::RightClick)[0], 0);
}

TEST(Controls, MovedKeysActAndTheOldOnesDoNot) {
  auto run = AtSecondPage();
  Engine& e = *run->engine;
  run->store.Write("kvengine", "Controls", "Next", "N");
  run->store.Write("kvengine", "Controls", "History", "H");
  e.bindings.Load(run->store);  // as the settings dialog's close does

  ASSERT_EQ(run->e().clickWait, 1);
  Type(e, 'Z');
  Type(e, key::Return);
  EXPECT_EQ(run->e().clickWait, 1) << "the old keys do nothing";
  Type(e, 'N');
  EXPECT_EQ(run->e().clickWait, 0);
  run->StepUntilWait();

  Type(e, key::Left);
  EXPECT_EQ(e.screenStack.Top(), nullptr);
  Type(e, 'H');
  EXPECT_EQ(e.screenStack.Top(), &e.historyScreen);
  Type(e, key::Escape);
  EXPECT_EQ(e.screenStack.Top(), nullptr);
}

TEST(EventScript, PadLines) {
  auto ok = ParseEventScript("10 pad A\n20 paddown LeftTrigger\n30 padup lefttrigger\n40 axis LeftX -32768\n");
  ASSERT_TRUE(ok.ok()) << ok.error();
  EXPECT_EQ((*ok)[1].kind, ScriptedEvent::Kind::PadDown);
  EXPECT_EQ((*ok)[2].keyCode, static_cast<int>(PadButton::LeftTrigger));
  EXPECT_EQ((*ok)[3].x, -32768);
  for (const char* bad : {"10 pad Z\n", "10 axis LeftX\n", "10 axis LeftZ 5\n", "10 axis LeftY 40000\n"})
    EXPECT_FALSE(ParseEventScript(bad).ok()) << bad;
}

// Each pad action from a page end, through the event script.
TEST(Pad, EachButtonDrivesItsAction) {
  struct Case {
    const char* name;
    std::string events;
    std::function<bool(ScriptRun&)> done;
  };
  const Case cases[] = {
      {"A ends the page", "100 pad A\n", [](ScriptRun& r) { return r.e().clickWait == 0; }},
      {"B: the right-click action (hide the window)", "100 pad B\n",
       [](ScriptRun& r) { return r.engine->screenStack.Top() == &r.engine->windowHiddenScreen; }},
      {"X hides the window", "100 pad X\n",
       [](ScriptRun& r) { return r.engine->screenStack.Top() == &r.engine->windowHiddenScreen; }},
      {"X again shows it", "100 pad X\n200 pad X\n", [](ScriptRun& r) { return r.engine->screenStack.Top() == nullptr; }},
      {"Y opens the backlog", "100 pad Y\n", [](ScriptRun& r) { return r.e().backlogOpen; }},
      {"Y again closes it", "100 pad Y\n200 pad Y\n", [](ScriptRun& r) { return !r.e().backlogOpen; }},
      {"the left shoulder opens the page history", "100 pad LeftShoulder\n",
       [](ScriptRun& r) { return r.engine->screenStack.Top() == &r.engine->historyScreen; }},
      {"the right shoulder returns from it", "100 pad LeftShoulder\n200 pad RightShoulder\n",
       [](ScriptRun& r) { return r.engine->screenStack.Top() == nullptr; }},
      {"the left trigger skips while held", "100 paddown LeftTrigger\n",
       [](ScriptRun& r) { return r.e().skipMode != 0; }},
      {"letting it go ends skipping", "100 paddown LeftTrigger\n200 padup LeftTrigger\n",
       [](ScriptRun& r) { return r.e().skipMode == 0 && r.vars().S(sysvar::kSkipButton) == 0; }},
      {"the right trigger starts auto mode", "100 pad RightTrigger\n",
       [](ScriptRun& r) { return r.vars().S(sysvar::kAutoLevel) != 0; }},
      {"Start: the right-click menu at the pointer", "100 move 100 200\n200 pad Start\n",
       [](ScriptRun& r) { return r.engine->mouse.popupX == 116; }},
      {"Back leaves the backlog", "100 pad Y\n200 pad Back\n", [](ScriptRun& r) { return !r.e().backlogOpen; }},
  };
  for (const Case& c : cases) {
    auto run = AtSecondPage(c.events, "RC_MODE:1\n");
    run->engine->settings.rcMode = 1;
    PlayUntil(*run, 300);
    EXPECT_TRUE(c.done(*run)) << c.name;
  }
}

TEST(Pad, TheDpadMovesBetweenChoiceOptionsAndFreelyOnAClickMap) {
  ScriptRun run({{"main", "q\n*select\n{one\n\\\n{two\n\\\n{three\n\\\n}\n"}}, "", {},
                "100 pad Up\n200 pad Down\n300 pad A\n");
  run.StepUntilWait();
  for (int i = 0; i < 20 && run.e().choiceState == NoChoice; ++i) run.Step();
  ASSERT_EQ(run.e().choiceState, ChoiceWindow);
  PlayUntil(run, 150);
  EXPECT_EQ(run.engine->choices.hovered(), 1);
  PlayUntil(run, 250);
  EXPECT_EQ(run.engine->choices.hovered(), 2);
  EXPECT_EQ(run.backend.display.pointerY(), run.engine->mouse.lastMouseY) << "the pointer went there";

  // A full-screen choice: the pad steps from option to option, and A takes
  // the one the pointer stands on.
  ScriptRun page({{"main", "*mode 1\nLine one.\n*select\n{A\n!V001=1\n{B\n!V001=2\n}\n"}},
                 "TX2_OFS_X:40\nTX2_OFS_Y:20\nTX2_PITCH_X:12\nTX2_PITCH_Y:36\nMOJI_MAX2_X:30\nMOJI_MAX2_Y:10\n", {},
                 "1000 pad Down\n1100 pad Down\n1200 pad Up\n1300 pad A\n");
  page.StepUntilWait();
  for (int i = 0; i < 20 && page.e().choiceState == NoChoice; ++i) page.Step();
  ASSERT_EQ(page.e().choiceState, ChoicePage);
  ASSERT_EQ(page.engine->choices.OptionTargets().size(), 2u);
  PlayUntil(page, 1050);
  EXPECT_EQ(page.engine->choices.hovered(), 1);
  PlayUntil(page, 1150);
  EXPECT_EQ(page.engine->choices.hovered(), 2);
  PlayUntil(page, 1250);
  EXPECT_EQ(page.engine->choices.hovered(), 1);
  PlayUntil(page, 1600);
  EXPECT_EQ(page.e().choiceState, NoChoice);
  page.StepUntilWait();
  EXPECT_EQ(page.V(1), 1);

  // Reading, with no quick buttons to jump to: the pointer moves by a step.
  auto reading = AtSecondPage();
  Engine& e = *reading->engine;
  e.mouse.lastMouseX = 100;
  e.mouse.lastMouseY = 100;
  e.input().NavigatePointer(1, 0, 24);
  EXPECT_EQ(e.mouse.lastMouseX, 124);
  EXPECT_EQ(reading->backend.display.pointerX(), 124);
}

// The keyboard on a screen of targets: Tab and Shift+Tab go through the
// options in turn (not the right-click action Tab is bound to), the arrows
// as the d-pad, and Space takes the option under the pointer (not auto
// mode, which Space is bound to).
TEST(Keyboard, TabArrowsAndSpaceOnAFullScreenChoice) {
  ScriptRun page({{"main", "*mode 1\nLine one.\n*select\n{A\n!V001=1\n{B\n!V001=2\n{C\n!V001=3\n}\n"}},
                 "TX2_OFS_X:40\nTX2_OFS_Y:20\nTX2_PITCH_X:12\nTX2_PITCH_Y:36\nMOJI_MAX2_X:30\nMOJI_MAX2_Y:10\n", {},
                 "1000 key Tab\n1100 key Tab\n1200 key Tab\n1300 key Tab\n1400 keydown Shift\n1410 key Tab\n"
                 "1420 keyup Shift\n1500 key Down\n1600 key Space\n");
  page.StepUntilWait();
  for (int i = 0; i < 20 && page.e().choiceState == NoChoice; ++i) page.Step();
  ASSERT_EQ(page.e().choiceState, ChoicePage);
  const struct {
    int ms, hovered;
  } steps[] = {{1050, 1}, {1150, 2}, {1250, 3}, {1350, 1}, {1450, 3}, {1550, 3}};
  for (const auto& s : steps) {
    PlayUntil(page, s.ms);
    EXPECT_EQ(page.engine->choices.hovered(), s.hovered) << s.ms;
    EXPECT_EQ(page.e().choiceState, ChoicePage) << s.ms;
  }
  EXPECT_EQ(page.vars().S(sysvar::kAutoLevel), 0);
  PlayUntil(page, 1900);
  EXPECT_EQ(page.e().choiceState, NoChoice);
  EXPECT_EQ(page.vars().S(sysvar::kAutoLevel), 0) << "Space pressed, it did not start auto mode";
  page.StepUntilWait();
  EXPECT_EQ(page.V(1), 3);
}

// Escape closes every screen the engine opens that has a way out.
TEST(Escape, ClosesEachScreenThatCanBeLeft) {
  struct Case {
    const char* name;
    std::function<void(Engine&)> open;
  };
  const Case cases[] = {
      {"backlog", [](Engine& e) { e.backlogScreen.Open(); }},
      {"page history", [](Engine& e) { e.historyScreen.Open(); }},
      {"hidden window", [](Engine& e) { e.windowHiddenScreen.Open(); }},
  };
  for (const Case& c : cases) {
    auto run = AtSecondPage();
    Engine& e = *run->engine;
    c.open(e);
    ASSERT_NE(e.screenStack.Top(), nullptr) << c.name;
    Type(e, key::Escape);
    EXPECT_EQ(e.screenStack.Top(), nullptr) << c.name;
    EXPECT_FALSE(run->e().backlogOpen) << c.name;
  }
}

TEST(PointerNavigation, NearestTargetAhead) {
  const std::vector<NavPoint> targets = {{100, 100}, {200, 100}, {200, 300}, {400, 110}};
  EXPECT_EQ(NextNavTarget(targets, 100, 100, 1, 0), (NavPoint{200, 100}));
  EXPECT_EQ(NextNavTarget(targets, 200, 100, 1, 0), (NavPoint{400, 110}));
  EXPECT_EQ(NextNavTarget(targets, 200, 100, 0, 1), (NavPoint{200, 300}));
  EXPECT_FALSE(NextNavTarget(targets, 400, 110, 1, 0).has_value());
  EXPECT_FALSE(NextNavTarget({}, 0, 0, 0, 1).has_value());

  // Left beside the controls (below a choice), any push reaches the nearest
  // one; on a control at the edge, the pointer stays.
  const std::vector<NavPoint> options = {{400, 106}, {400, 138}};
  EXPECT_EQ(NavTargetFrom(options, 601, 215, 0, 1), (NavPoint{400, 138}));
  EXPECT_EQ(NavTargetFrom(options, 400, 138, 0, -1), (NavPoint{400, 106}));
  EXPECT_FALSE(NavTargetFrom(options, 400, 138, 0, 1).has_value());
  EXPECT_FALSE(NavTargetFrom({}, 0, 0, 1, 0).has_value());
}

TEST(WindowGeometry, ClampedToADisplayThatExists) {
  const std::vector<DisplayBounds> two = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  const std::vector<DisplayBounds> one = {{0, 0, 1920, 1080}};
  struct Case {
    const char* name;
    WindowGeometry remembered;
    std::vector<DisplayBounds> displays;
    std::optional<WindowGeometry> expected;
  } cases[] = {
      {"fits: unchanged", {137, 91, 900, 700, 0}, two, WindowGeometry{137, 91, 900, 700, 0}},
      {"on the second display", {2000, 50, 800, 624, 1}, two, WindowGeometry{2000, 50, 800, 624, 1}},
      {"display gone: moved onto the first", {2000, 50, 800, 624, 1}, one, WindowGeometry{1120, 50, 800, 624, 0}},
      {"partly off: moved in", {-300, 900, 800, 624, 0}, one, WindowGeometry{0, 456, 800, 624, 0}},
      {"too large: cut to the display", {0, 0, 4000, 3000, 0}, one, WindowGeometry{0, 0, 1920, 1080, 0}},
      {"too small: the minimum", {10, 10, 20, 20, 0}, one, WindowGeometry{10, 10, 200, 156, 0}},
      {"no displays", {0, 0, 800, 624, 0}, {}, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ClampWindowGeometry(c.remembered, c.displays, 200, 156), c.expected) << c.name;

  test::TempDir dir;
  IniSettingsStore store(dir.path());
  EXPECT_FALSE(ReadWindowGeometry(store).has_value()) << "nothing kept yet: the window opens centred";
  WriteWindowGeometry(store, {-1200, 40, 1024, 792, 1});
  IniSettingsStore again(dir.path());
  EXPECT_EQ(ReadWindowGeometry(again), (WindowGeometry{-1200, 40, 1024, 792, 1}));
}

// The demo played headless from an event file of tests/shell for runMs,
// with its settings, saves and state dump in out under name.
test::CommandResult PlayDemo(const test::TempDir& out, const std::string& events, const std::string& name,
                             int runMs) {
  return test::RunCommand(std::string(KV_ENGINE_PATH) + " " + KV_DEMO_DIR + " --headless --run-ms " +
                          std::to_string(runMs) + " --events " + KV_SOURCE_DIR + "/tests/shell/" + events +
                          " --config-dir " + (out / (name + "-config")) + " --save-dir " + (out / (name + "-save")) +
                          " --dump-state " + (out / (name + ".json")));
}

// The demo with a game controller alone, as a player on the sofa plays it:
// the story, the credits, the title's extras and "Quit".
TEST(Pad, PlaysTheDemoWithoutMouseOrKeys) {
  test::TempDir out;
  const auto play = [&](const std::string& name, int runMs) { return PlayDemo(out, "demo_pad.events", name, runMs); };
  // The same events cut off in the closing credits, for the story's facts
  // (the return to the title starts the game's variables afresh).
  auto r = play("story", 140000);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const std::string state = test::ReadText(out / "story.json");
  // The title's "Start", the names kept, the harbour's first option, the
  // town map, the walk, the gate, the keeper's log turned a page (T31, in
  // its full-screen choice), the lamp room, the signal, the routes' tree
  // (the gate replayed) and the morning reached.
  for (const char* field : {"\"scriptName\":\"morning\"", "\"T\":[10,12,13,20,30,31,32,33]",
                            "\"E\":[100,101,102,103]", "\"strings\":[\"如月\",\"葵\"", "\"closedByPlayer\":false"})
    EXPECT_NE(state.find(field), std::string::npos) << field << "\n" << state.substr(0, 400);
  std::vector<int> v;
  {
    const size_t at = state.find("\"V\":[");
    ASSERT_NE(at, std::string::npos);
    std::istringstream cells(state.substr(at + 5, state.find(']', at) - at - 5));
    for (std::string cell; std::getline(cells, cell, ',');) v.push_back(std::stoi(cell));
  }
  ASSERT_GT(v.size(), 550u);
  EXPECT_EQ(v[7], 212) << "the signal sent long, short, long";
  EXPECT_EQ(v[8], 212) << "and the lamp sent it again";
  EXPECT_EQ(v[22], 1) << "the market, then";
  EXPECT_EQ(v[24], 1) << "the lighthouse, then";
  EXPECT_EQ(v[550], 1) << "the quay chosen last on the harbour map";

  // The whole run: it ends before its time is up, by the player's "Quit".
  r = play("whole", 240000);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  auto end = test::StateDumpFields(test::ReadText(out / "whole.json"));
  EXPECT_EQ(end["closedByPlayer"], "true") << "the run ended by its time limit, not by Quit";
  EXPECT_EQ(end["scriptName"], "\"stitle\"");
  EXPECT_EQ(end["seenPictures"], "[0,1,2,3,4]");
  EXPECT_EQ(end["E"], "[100,101,102,103]");
  // The extras' scene list was the last view open, and the scene replayed
  // from it is the last text read (after the morning's).
  EXPECT_NE(end["viewer"].find("\"view\":\"VIEW_2\""), std::string::npos) << end["viewer"];
  const std::string& backlog = end["backlog"];
  EXPECT_EQ(backlog.substr(backlog.size() - std::min<size_t>(backlog.size(), 17)), "\"every evening.\"]") << backlog;
  // The settings screen's music bar, pressed at its middle and nudged by the
  // d-pad a step up, up and down; its Close wrote it.
  EXPECT_NE(test::ReadText(out / "whole-config/Software/kvengine.ini").find("Vol3=-1350"), std::string::npos);
}

// The demo with the keyboard alone: the same story as the pad's, the first
// name typed in Latin letters kept full-width and used by the story, the
// settings screen by Shift+Tab and the arrows, a save by Down and Return,
// the title's "Continue", and "Quit".
TEST(Keyboard, PlaysTheDemoWithoutMouseOrPad) {
  test::TempDir out;
  const auto play = [&](const std::string& name, int runMs) { return PlayDemo(out, "demo_keys.events", name, runMs); };
  // Just after the name entry: the first name speaks on the plate.
  auto r = play("name", 12300);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  auto fields = test::StateDumpFields(test::ReadText(out / "name.json"));
  EXPECT_EQ(fields["speakerName"], "\"Ｍｉｋａ\"");

  r = play("story", 140000);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  fields = test::StateDumpFields(test::ReadText(out / "story.json"));
  EXPECT_EQ(fields["scriptName"], "\"morning\"");
  EXPECT_EQ(fields["T"], "[10,12,13,20,30,31,32,33]");
  EXPECT_EQ(fields["E"], "[100,101,102,103]");
  EXPECT_EQ(fields["strings"].rfind("[\"如月\",\"Ｍｉｋａ\"", 0), 0u) << fields["strings"];
  std::vector<int> v;
  {
    std::istringstream cells(fields["V"].substr(1, fields["V"].size() - 2));
    for (std::string cell; std::getline(cells, cell, ',');) v.push_back(std::stoi(cell));
  }
  ASSERT_GT(v.size(), 550u);
  EXPECT_EQ(v[7], 212) << "the signal sent long, short, long";
  EXPECT_EQ(v[22], 1) << "the market on the harbour map, then";
  EXPECT_EQ(v[24], 1) << "the lighthouse, then";
  EXPECT_EQ(v[550], 1) << "the quay chosen last";
  EXPECT_TRUE(std::filesystem::exists(out / "story-save/save02.dat")) << "saved by Down and Return";

  r = play("whole", 240000);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  auto end = test::StateDumpFields(test::ReadText(out / "whole.json"));
  EXPECT_EQ(end["closedByPlayer"], "true") << "the run ended by its time limit, not by Quit";
  EXPECT_EQ(end["scriptName"], "\"stitle\"");
  EXPECT_EQ(end["seenPictures"], "[0,1,2,3,4]");
  EXPECT_NE(end["viewer"].find("\"view\":\"VIEW_2\""), std::string::npos) << end["viewer"];
  const std::string config = test::ReadText(out / "whole-config/Software/kvengine.ini");
  EXPECT_NE(config.find("Vol3=-1350"), std::string::npos) << "the music bar by Return and the arrows";
  EXPECT_NE(config.find("LastSaveSlot=2"), std::string::npos);
}

}  // namespace
}  // namespace kv
