// Rollback: returning to a page of the history loads the game as it was at
// that page, as loading a saved game does, and the story can go another way.

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "core/system_vars.h"
#include "backends/headless/headless_backend.h"
#include "backends/ini_settings_store.h"
#include "save/page_snapshots.h"
#include "shell/engine.h"
#include "shell/state_dump.h"
#include "state_dump_fields.h"
#include "test_support.h"

namespace kv {
namespace {

using test::TempDir;

// The demo from the start of chapter one (the walk counted three streets).
class DemoGame {
 public:
  DemoGame() { test::BuildDemoWithMain(dir.path(), "*gameinit\n!S028=1;S000=0;V001=3\n*chain chapter1\n"); }
  TempDir dir;
};

// One engine over the demo, driven as the message loop drives it.
class Play {
 public:
  Play(const std::string& gameDir, bool rollback)
      : backend(ParseEventScript("").value()), store(cfg / "cfg") {
    EngineOptions options;
    options.gameDir = gameDir;
    options.saveDir = save.path();
    options.seed = 7;
    engine = std::make_unique<Engine>(platform, options);
    engine->FormCreate();
    engine->settings.rollback = rollback ? 1 : 0;
  }
  void Tick() {
    engine->ProcessMessages();
    engine->AppIdle();
  }
  EngineState& s() { return engine->state; }
  void Click() {
    engine->OnMouseDown(MouseButton::Left, 10, 10, {});
    engine->OnMouseUp(MouseButton::Left, 10, 10, {});
  }
  // Runs until the script waits at a page end (`pages` times, clicking on
  // from each but the last) or a choice opens; false when neither came.
  bool ToPageWait(int pages = 1) {
    for (int n = 0; n < pages; ++n) {
      if (n > 0) Click();
      int i = 0;
      for (; i < 5000 && !IsPageEnd(s().clickWait) && s().choiceState == NoChoice; ++i) {
        if (s().clickWait != NoClickWait) Click();  // line waits
        Tick();
      }
      if (i == 5000 || s().choiceState != NoChoice) return false;
    }
    return true;
  }
  bool ToChoice() {
    for (int i = 0; i < 20000 && s().choiceState == NoChoice; ++i) {
      if (s().clickWait != NoClickWait) Click();
      Tick();
    }
    for (int i = 0; i < 50 && s().choiceState != NoChoice && s().busy; ++i) Tick();
    return s().choiceState != NoChoice;
  }
  // Takes option `n` (1-based) with the pointer: it is moved over the stage
  // until the option lights up (the choice may stand in either layout).
  void Take(int n) {
    int x = 0, y = 0;
    for (y = 0; y < Bitmap::kStageHeight && engine->choices.hovered() != n; y += 4) {
      for (x = 100; x < 700 && engine->choices.hovered() != n; x += 150) engine->OnMouseMove(x, y, {});
    }
    ASSERT_EQ(engine->choices.hovered(), n);
    x -= 150;
    y -= 4;
    engine->OnMouseDown(MouseButton::Left, x, y, {});
    engine->OnMouseUp(MouseButton::Left, x, y, {});
    for (int i = 0; i < 200 && s().choiceState != NoChoice; ++i) Tick();
    ASSERT_EQ(s().choiceState, NoChoice);
  }
  // Opens the page history and goes back to history entry `entry`.
  void ShowInHistory(int32_t entry) {
    engine->historyScreen.Open();
    ASSERT_NE(engine->historyScreen.position(), 0);
    while (engine->backlog.pageCounter() - engine->historyScreen.position() > entry) {
      const int before = engine->historyScreen.position();
      engine->historyScreen.Step(1);
      ASSERT_NE(engine->historyScreen.position(), before);
    }
    ASSERT_EQ(engine->backlog.pageCounter() - engine->historyScreen.position(), entry);
  }

  TempDir cfg, save;
  HeadlessBackend backend;
  IniSettingsStore store;
  Platform platform{backend.clock, backend.display, backend.events, backend.audio, backend.dialogs, store};
  std::unique_ptr<Engine> engine;
};

// The state dump's top-level fields by name, values as written; the clocks'
// tick counts (how long the run took) left out.
std::map<std::string, std::string> Fields(const std::string& json) {
  auto fields = test::StateDumpFields(json);
  fields.erase("idleTicks");
  fields.erase("timerTicks");
  return fields;
}

void ExpectSameFields(const std::string& got, const std::string& want) {
  const auto a = Fields(got), b = Fields(want);
  ASSERT_GT(b.size(), 30u);
  EXPECT_EQ(a.size(), b.size());
  for (const auto& [key, value] : b) {
    const auto it = a.find(key);
    ASSERT_NE(it, a.end()) << key;
    EXPECT_EQ(it->second, value) << key;
  }
}

TEST(Rollback, ThreePagesBeforeAChoiceTheOtherOptionEqualsAFreshRunThatTookIt) {
  DemoGame game;
  // A fresh run that takes the second option ("Close the book") and reads on
  // to the next page end.
  Play fresh(game.dir.path(), true);
  ASSERT_TRUE(fresh.ToChoice());
  const int32_t pagesBeforeChoice = fresh.engine->backlog.pageCounter();
  fresh.Take(2);
  ASSERT_TRUE(fresh.ToPageWait());
  const std::string want = DumpStateJson(*fresh.engine);

  // The same story taking the first option and reading on for two pages.
  Play play(game.dir.path(), true);
  ASSERT_TRUE(play.ToChoice());
  ASSERT_EQ(play.engine->backlog.pageCounter(), pagesBeforeChoice);
  play.Take(1);
  ASSERT_TRUE(play.ToPageWait(2));
  EXPECT_EQ(play.engine->vars.V(6), 1);
  // Back to the third page before the choice, with the "return to this
  // page" key of the history.
  const int32_t entry = pagesBeforeChoice - 3;
  play.ShowInHistory(entry);
  play.engine->OnKeyDown('R', {});
  EXPECT_EQ(play.engine->historyScreen.position(), 0);
  EXPECT_EQ(play.engine->backlog.pageCounter(), entry + 1);
  EXPECT_EQ(play.engine->vars.V(6), 0);
  // The pages after it are gone from the return points.
  EXPECT_TRUE(play.engine->saves.pageSnapshots().Has(entry));
  EXPECT_FALSE(play.engine->saves.pageSnapshots().Has(entry + 1));
  ASSERT_TRUE(play.ToChoice());
  EXPECT_EQ(play.engine->backlog.pageCounter(), pagesBeforeChoice);
  play.Take(2);
  ASSERT_TRUE(play.ToPageWait());
  ExpectSameFields(DumpStateJson(*play.engine), want);
  // Each return point is kept packed: a few kilobytes, not a whole slot file.
  EXPECT_LT(play.engine->saves.pageSnapshots().PackedBytes(), size_t{20} * 40000);
}

// Returning to a page leaves the engine exactly as loading a save made at
// that page does: variables, flags, text, backlog, stage and music.
TEST(Rollback, ReturningToAPageEqualsLoadingASaveMadeThere) {
  DemoGame game;
  Play play(game.dir.path(), true);
  ASSERT_TRUE(play.ToPageWait(3));
  const int32_t entry = play.engine->backlog.pageCounter() - 1;
  ASSERT_TRUE(play.engine->saves.SaveGame(1, true));
  ASSERT_TRUE(play.ToPageWait(4));
  play.ShowInHistory(entry);
  ASSERT_TRUE(play.engine->historyScreen.ReturnToPage());
  const std::string returned = DumpStateJson(*play.engine);
  const Stage& stage = play.engine->stage;
  const std::string background = stage.backgroundName, sprites = stage.spriteLine;
  const int32_t music = play.engine->vars.S(sysvar::kMusicPlaying);
  const std::vector<uint8_t> frame(stage.frameBitmap.Data(),
                                   stage.frameBitmap.Data() + stage.frameBitmap.Stride() * Bitmap::kStageHeight);
  ASSERT_TRUE(play.engine->saves.LoadGame(1, true));
  ExpectSameFields(returned, DumpStateJson(*play.engine));
  EXPECT_EQ(stage.backgroundName, background);
  EXPECT_EQ(stage.spriteLine, sprites);
  EXPECT_EQ(play.engine->vars.S(sysvar::kMusicPlaying), music);
  EXPECT_NE(music, 0);
  EXPECT_TRUE(std::equal(frame.begin(), frame.end(), stage.frameBitmap.Data()));
}

// With the setting off the history only shows: the key and the right press
// do not return, and no snapshot is taken.
TEST(Rollback, WithTheSettingOffTheHistoryOnlyShows) {
  DemoGame game;
  Play play(game.dir.path(), false);
  ASSERT_TRUE(play.ToPageWait(4));
  EXPECT_EQ(play.engine->saves.pageSnapshots().PackedBytes(), 0u);
  const std::string before = DumpStateJson(*play.engine);
  play.ShowInHistory(play.engine->backlog.pageCounter() - 3);
  EXPECT_FALSE(play.engine->historyScreen.CanReturnToPage());
  play.engine->OnKeyDown('R', {});
  EXPECT_NE(play.engine->historyScreen.position(), 0);
  play.engine->OnMouseDown(MouseButton::Right, 10, 10, {});
  EXPECT_EQ(play.engine->historyScreen.position(), 0);
  ExpectSameFields(DumpStateJson(*play.engine), before);
}

TEST(PageSnapshots, RunsPackAndUnpackAndDamageIsRefused) {
  const std::vector<std::vector<uint8_t>> inputs = {
      {}, {7}, {1, 2}, std::vector<uint8_t>(3, 9), std::vector<uint8_t>(131, 0), std::vector<uint8_t>(1000, 0x20),
      [] {
        std::vector<uint8_t> v;
        for (int i = 0; i < 700; ++i) v.push_back(static_cast<uint8_t>(i % 5 == 0 ? 0 : i * 7));
        return v;
      }()};
  for (const auto& in : inputs) {
    const auto packed = PackRuns(in);
    const auto out = UnpackRuns(packed);
    ASSERT_TRUE(out.has_value()) << in.size();
    EXPECT_EQ(*out, in);
  }
  EXPECT_LT(PackRuns(std::vector<uint8_t>(10000, 0)).size(), 200u);
  EXPECT_FALSE(UnpackRuns(std::vector<uint8_t>{5, 1, 2}).has_value());  // literal cut short
  EXPECT_FALSE(UnpackRuns(std::vector<uint8_t>{200}).has_value());      // run without its byte

  // The ring keeps an entry until the history's size has passed it.
  PageSnapshots ring;
  const std::vector<uint8_t> bytes = {1, 2, 3};
  for (int32_t entry = 0; entry < 25; ++entry) ring.Keep(entry, bytes);
  EXPECT_FALSE(ring.Has(4));
  EXPECT_TRUE(ring.Has(5));
  EXPECT_EQ(*ring.Snapshot(24), bytes);
  ring.DropFrom(20);
  EXPECT_TRUE(ring.Has(19));
  EXPECT_FALSE(ring.Has(20));
}

}  // namespace
}  // namespace kv
