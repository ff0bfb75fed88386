// The developer overlay: its edits reach the running game, its watch list
// outlives the run, it jumps to labels, steps the trace, and its panel takes
// only the input meant for it.

#include <gtest/gtest.h>

#include <algorithm>

#include "ui/forms/dev_overlay_form.h"
#include "ui/panel_first.h"
#include "base/sjis.h"
#include "script_test_support.h"

namespace kv {
namespace {

using test::ScriptRun;

// Ends the click wait as a click on the game would (through the window's
// event path, the UI layer first), and runs to the next wait.
void ClickOn(ScriptRun& run) {
  PanelFirst window(&run.backend.dialogs, *run.engine);
  window.OnMouseDown(MouseButton::Left, 100, 500, {});
  window.OnMouseUp(MouseButton::Left, 100, 500, {});
  run.StepUntilWait();
}

bool Same(const Bitmap& a, const Bitmap& b) {
  return a.Width() == b.Width() && a.Height() == b.Height() &&
         std::equal(a.Data(), a.Data() + static_cast<size_t>(a.Stride()) * a.Height(), b.Data());
}

bool Logged(const DevOverlay& overlay, const std::string& part, bool problem) {
  for (const auto& line : overlay.Log())
    if (line.problem == problem && line.text.find(part) != std::string::npos) return true;
  return false;
}

TEST(DevOverlay, WatchNames) {
  struct Case { const char* typed; const char* canonical; } cases[] = {
      {"v10", "V010"},  {" s026 ", "S026"}, {"G9", "G9"},     {"f1023", "F1023"}, {"E0", "E000"},
      {"T9999", "T9999"}, {"$0", "$0"},     {"$9", "$9"},     {"V999", "V999"},
      // Outside the cells, or no cell at all.
      {"V1000", nullptr}, {"G10", nullptr}, {"F1024", nullptr}, {"T10000", nullptr}, {"$10", nullptr},
      {"V", nullptr},     {"X1", nullptr},  {"V-1", nullptr},  {"V1a", nullptr},     {"", nullptr}};
  for (const Case& c : cases) {
    const auto target = ParseWatchName(c.typed);
    if (!c.canonical) {
      EXPECT_FALSE(target) << c.typed;
      continue;
    }
    ASSERT_TRUE(target) << c.typed;
    EXPECT_EQ(WatchName(*target), c.canonical) << c.typed;
  }
}

// A value typed into the overlay is stored as the script would store it:
// the branch the script takes next follows it.
TEST(DevOverlay, EditsChangeTheRunningGame) {
  ScriptRun run({{"main", "first\n\\\n*if (V010=5) five\n*if (F028=1) flag\nother\n\\\n:five\nfive [$0]\n\\\n"
                          ":flag\nflagged\n\\\n"}});
  run.StepUntilWait();
  DevOverlay& overlay = run.engine->devOverlay;
  overlay.Open();
  EXPECT_EQ(overlay.SetValue("v10", "5"), "");
  EXPECT_EQ(run.V(10), 5);
  EXPECT_EQ(overlay.SetValue("$0", "灯台"), "");
  EXPECT_EQ(run.vars().strings[0], Utf8ToSjis("灯台"));
  EXPECT_TRUE(Logged(overlay, "main:2  V010 = 5", false));
  ClickOn(run);
  EXPECT_EQ(run.Rows()[1], "  five " + Utf8ToSjis("灯台"));

  // Refused values change nothing.
  struct Bad { const char* name; const char* value; const char* why; } bad[] = {
      {"V010", "five", "no number"}, {"V010", "", "no number"},       {"F028", "2", "0 or 1"},
      {"X010", "1", "no variable"},  {"$1", "\xF0\x9F\x98\x80", "code page"}};
  for (const Bad& b : bad)
    EXPECT_NE(overlay.SetValue(b.name, b.value).find(b.why), std::string::npos) << b.name << " " << b.value;
  EXPECT_EQ(run.V(10), 5);
  EXPECT_EQ(run.vars().strings[1], Utf8ToSjis("Kisaragi"));

  // Flags and the system cells go the same way (S000 locks the menus at once).
  EXPECT_EQ(overlay.SetValue("F028", "1"), "");
  EXPECT_TRUE(run.vars().f.Get(28));
  EXPECT_EQ(overlay.SetValue("S000", "0"), "");
  EXPECT_TRUE(run.engine->menuState()[MenuItem::LoadButton]);
  EXPECT_EQ(overlay.SetValue("S000", "2"), "");
  EXPECT_FALSE(run.engine->menuState()[MenuItem::LoadButton]);
  EXPECT_EQ(overlay.SetValue("g3", "-7"), "");
  EXPECT_EQ(run.vars().G(3), -7);
}

TEST(DevOverlay, WatchListPersistsAcrossRuns) {
  ScriptRun run({{"main", "page\n\\\n"}});
  DevOverlay& overlay = run.engine->devOverlay;
  overlay.Enable();
  EXPECT_EQ(overlay.AddWatch("v10"), "");
  EXPECT_EQ(overlay.AddWatch("f28"), "");
  EXPECT_EQ(overlay.AddWatch("$1"), "");
  EXPECT_EQ(overlay.AddWatch("t1"), "");
  EXPECT_NE(overlay.AddWatch("V010").find("already"), std::string::npos);
  EXPECT_NE(overlay.AddWatch("W1").find("no variable"), std::string::npos);
  overlay.RemoveWatch(3);
  overlay.RemoveWatch(0);
  // The values shown are the live ones.
  run.vars().f.Set(28, true);
  const auto rows = overlay.Watches();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].name, "F028");
  EXPECT_EQ(rows[0].value, "1");
  EXPECT_EQ(rows[1].value, "Kisaragi");

  // The next run (its own settings store over the same folder) reads it back.
  const std::string text = test::ReadText(run.store.FileForKey("kvdev"));
  EXPECT_NE(text.find("WatchCount=2"), std::string::npos) << text;
  // Names dropped from the list are gone from the file too.
  EXPECT_EQ(text.find("V010"), std::string::npos) << text;
  EXPECT_EQ(text.find("T0001"), std::string::npos) << text;
  HeadlessBackend backend({});
  IniSettingsStore store(run.configDir / "cfg");
  Platform platform{backend.clock, backend.display, backend.events, backend.audio, backend.dialogs, store};
  EngineOptions options;
  options.gameDir = run.game.path();
  Engine next(platform, options);
  next.FormCreate();
  next.devOverlay.Enable();
  std::vector<std::string> names;
  for (const auto& w : next.devOverlay.Watches()) names.push_back(w.name);
  EXPECT_EQ(names, (std::vector<std::string>{"F028", "$1"}));
}

TEST(DevOverlay, JumpsToAScriptAndLabel) {
  ScriptRun run({{"main", "start\n\\\n*select\n{A\n{B\n}\nafter\n\\\n"},
                 {"scene2", "top\n\\\n:Harbour\nat the harbour\n\\\n:Quay\nat the quay\n\\\n"}});
  DevOverlay& overlay = run.engine->devOverlay;
  EXPECT_EQ(overlay.Labels("SCENE2"), (std::vector<std::string>{"Harbour", "Quay"}));
  const auto scripts = overlay.Scripts();
  EXPECT_NE(std::find(scripts.begin(), scripts.end(), "SCENE2"), scripts.end());

  run.StepUntilWait();
  run.engine->OnMouseDown(MouseButton::Left, 100, 500, {});
  run.engine->OnMouseUp(MouseButton::Left, 100, 500, {});
  for (int i = 0; i < 10 && run.e().choiceState == 0; ++i) run.Step();
  // A choice is open: the jump drops it.
  ASSERT_NE(run.e().choiceState, 0);
  EXPECT_EQ(overlay.JumpTo("SCENE2", "Quay"), "");
  EXPECT_EQ(run.e().choiceState, 0);
  EXPECT_TRUE(run.engine->screenStack.empty());
  run.StepUntilWait();
  EXPECT_EQ(run.e().loadedName, "SCENE2");
  EXPECT_EQ(run.e().callDepth, 0);
  EXPECT_EQ(run.Rows()[1], "  at the quay");
  EXPECT_EQ(overlay.Position(), "SCENE2:8");

  // From its start, and refusals that leave the game where it is.
  EXPECT_NE(overlay.JumpTo("NOSUCH", "").find("no script"), std::string::npos);
  EXPECT_NE(overlay.JumpTo("SCENE2", "Lighthouse").find("no label"), std::string::npos);
  EXPECT_EQ(run.Rows()[1], "  at the quay");
  EXPECT_EQ(overlay.JumpTo("scene2", ""), "");
  run.StepUntilWait();
  EXPECT_EQ(run.Rows()[1], "  top");
  // While another screen owns the window the jump waits for it to close.
  Screen someScreen;
  run.engine->screenStack.Push(someScreen);
  EXPECT_NE(overlay.JumpTo("SCENE2", "Harbour").find("close"), std::string::npos);
  EXPECT_EQ(run.e().loadedName, "scene2");
  run.engine->screenStack.Remove(someScreen);
}

TEST(DevOverlay, ShowsWhereTheScriptIsAndWhoCalledIt) {
  ScriptRun run({{"main", "; the story\n*call sub1\nback\n\\\n"},
                 {"sub1", "!V001=1\n*call sub2\n"},
                 {"sub2", "\n\n\xe6\x9c\x80\xe5\xbe\x8c\xe3\x81\xae\xe8\xa1\x8c\n\\\n"}});
  run.engine->devOverlay.Enable();
  run.StepUntilWait();
  const DevOverlay& overlay = run.engine->devOverlay;
  EXPECT_EQ(overlay.Position(), "sub2:4");
  EXPECT_EQ(overlay.CurrentLine(), "\\");
  EXPECT_EQ(overlay.CallStack(), (std::vector<std::string>{"sub1:2", "main:2"}));
  EXPECT_TRUE(Logged(overlay, "sub1:1  V001 = 1", false));
  ClickOn(run);
  for (int i = 0; i < 10 && run.e().callDepth > 0; ++i) run.Step();
  EXPECT_EQ(overlay.CallStack(), std::vector<std::string>{});
}

// The step trace holds the script after each line until Step (or a click).
TEST(DevOverlay, StepTraceRunsOneLineAtATime) {
  ScriptRun run({{"main", "!V001=1\n!V002=2\n!V003=3\nend\n\\\n"}});
  DevOverlay& overlay = run.engine->devOverlay;
  overlay.SetTraceStep(true);
  auto idle = [&](int ticks) {
    for (int i = 0; i < ticks; ++i) run.engine->AppIdle();
  };
  idle(5);
  EXPECT_EQ(run.V(1), 1);
  EXPECT_EQ(run.V(2), 0);
  EXPECT_TRUE(overlay.StepHeld());
  overlay.Step();
  idle(5);
  EXPECT_EQ(run.V(2), 2);
  EXPECT_EQ(run.V(3), 0);
  overlay.SetTraceStep(false);
  idle(20);
  EXPECT_EQ(run.V(3), 3);
  EXPECT_FALSE(overlay.StepHeld());
  EXPECT_EQ(run.e().clickWait, 1);
}

TEST(DevOverlay, LogKeepsTheLastAssignmentsAndDiagnostics) {
  ScriptRun run({{"main", "!V001=7\n*chain nosuch\n"}});
  DevOverlay& overlay = run.engine->devOverlay;
  overlay.Enable();
  run.StepUntilWait();
  EXPECT_TRUE(Logged(overlay, "main:1  V001 = 7", false));
  EXPECT_TRUE(Logged(overlay, "no script \"nosuch\"", true));
  for (int i = 0; i < 250; ++i) Diagnostic("note " + std::to_string(i));
  const auto log = overlay.Log();
  ASSERT_EQ(log.size(), DevOverlay::kLogLines);
  EXPECT_EQ(log.front().text, "note 249");
  overlay.ClearLog();
  EXPECT_TRUE(overlay.Log().empty());
}

TEST(DevOverlay, ShowsTheStagePicturesByName) {
  Bitmap room(800, 600);
  room.Fill(0x203040);
  ScriptRun run({{"main", "*gra Aroom 0\nhere\n\\\n"}}, "", {{"AROOM", room}});
  run.StepUntilWait();
  const auto pictures = run.engine->devOverlay.Pictures();
  ASSERT_FALSE(pictures.empty());
  EXPECT_EQ(pictures[0].role, "Background");
  EXPECT_EQ(pictures[0].name, "Aroom");
}

// The panel takes the pointer over it and the keys while a value is typed;
// everything else goes on to the game.
TEST(DevOverlay, PanelTakesOnlyTheInputMeantForIt) {
  ScriptRun run({{"main", "one\n\\\ntwo\n\\\nthree\n\\\n"}});
  run.StepUntilWait();
  Engine& engine = *run.engine;
  // Events as the window delivers them: the UI layer sees them first.
  PanelFirst window(&run.backend.dialogs, engine);
  auto centre = [&](const std::string& label) {
    const Rect r = dynamic_cast<DevOverlayForm&>(*run.backend.dialogs.panelForm()).RectOf(label);
    EXPECT_GT(r.Width(), 0) << label;
    return std::pair{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  };
  auto click = [&](std::pair<int, int> at) {
    window.OnMouseMove(at.first, at.second, {});
    window.OnMouseDown(MouseButton::Left, at.first, at.second, {});
    window.OnMouseUp(MouseButton::Left, at.first, at.second, {});
  };
  auto type = [&](const std::string& text) {
    for (char c : text) {
      const int code = c >= 'a' && c <= 'z' ? c - 32 : c;
      window.OnKeyDown(code, {});
      window.OnChar(std::string(1, c));
      window.OnKeyUp(code, {});
    }
    window.OnKeyDown(key::Return, {});
    window.OnChar("\r");
    window.OnKeyUp(key::Return, {});
  };

  const Bitmap before = run.backend.display.frame();
  window.OnKeyDown(key::Backquote, {});
  ASSERT_TRUE(engine.devOverlay.shown());
  // Drawn over the stage, the stage itself untouched.
  EXPECT_FALSE(Same(run.backend.display.frame(), before));
  EXPECT_TRUE(Same(run.backend.display.stage(), before));

  click(centre("name"));
  type("v10");
  ASSERT_EQ(engine.devOverlay.Watches().size(), 1u);
  click(centre("value V010"));
  type("42");
  EXPECT_EQ(run.V(10), 42);
  // Neither the clicks nor Return reached the game: the first page stands.
  EXPECT_EQ(run.Rows()[1], "  one");
  EXPECT_EQ(run.e().clickWait, 1);

  // Beside the panel a click is the game's, and so are the keys.
  ClickOn(run);
  EXPECT_EQ(run.Rows()[1], "  two");
  window.OnKeyDown(key::Return, {});
  window.OnChar("\r");
  window.OnKeyUp(key::Return, {});
  run.StepUntilWait();
  EXPECT_EQ(run.Rows()[1], "  three");

  window.OnKeyDown(key::Backquote, {});
  EXPECT_FALSE(engine.devOverlay.shown());
  EXPECT_TRUE(Same(run.backend.display.frame(), run.backend.display.stage()));
}

// The overlay from the command line: on screen from the start, gone with its
// key, and the game under it plays exactly as without it.
TEST(DevOverlay, CommandLineFlagShowsThePanel) {
  test::TempDir out;
  const std::string base = std::string(KV_ENGINE_PATH) + " --headless " + KV_DEMO_DIR +
                           " --run-ms 1500 --seed 3 --config-dir " + out.path() + " --save-dir " + (out / "save");
  test::WriteText(out / "hide.events", "700 key Backquote\n");
  auto plain = test::RunCommand(base + " --dump-frame " + (out / "plain.png") + " --dump-state " + (out / "plain.json"));
  auto dev = test::RunCommand(base + " --dev --dump-frame " + (out / "dev.png"));
  auto hidden = test::RunCommand(base + " --dev --events " + (out / "hide.events") + " --dump-frame " +
                                 (out / "hidden.png") + " --dump-state " + (out / "hidden.json"));
  ASSERT_EQ(plain.exitCode, 0) << plain.output;
  ASSERT_EQ(dev.exitCode, 0) << dev.output;
  ASSERT_EQ(hidden.exitCode, 0) << hidden.output;
  EXPECT_NE(test::ReadText(out / "dev.png"), test::ReadText(out / "plain.png"));
  EXPECT_EQ(test::ReadText(out / "hidden.png"), test::ReadText(out / "plain.png"));
  EXPECT_EQ(test::ReadText(out / "hidden.json"), test::ReadText(out / "plain.json"));
}

}  // namespace
}  // namespace kv
