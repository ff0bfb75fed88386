// The scene replay: the registry read from "sys_flashbak", scenes unlocked as
// the story loads them, the menu's grid and playlists, and replays that run
// and come back to the menu.

#include <gtest/gtest.h>

#include <numeric>

#include "base/sjis.h"
#include "core/system_vars.h"
#include "core/variables.h"
#include "save/save_format.h"
#include "screens/playlist_edit.h"
#include "screens/replay_registry.h"
#include "script_test_support.h"

namespace kv {
namespace {

// NUL-terminated lines, as the script buffer holds them.
std::string Buffer(std::initializer_list<const char*> lines) {
  std::string out;
  for (const char* line : lines) out += std::string(line) + '\0';
  return out;
}

const std::string kRegistry = Buffer({
    ":setting", "h1,h2", "", "l1,,l2,", ":h1", "*harbour", "Quay,prologue", "Walk,walk", "*", "Gate,gate",
    ":h2", "*", "Town,town", ":l1", "*lighthouse", "Keeper,chapter1", ":l2", ":end", "After,after"});

TEST(ReplayRegistry, ParsesSettingsHeadingsScenesAndMarkers) {
  const ReplayRegistry r = ParseReplayRegistry(kRegistry);
  ASSERT_EQ(r.categories.size(), 2u);
  EXPECT_EQ(r.categories[0].pages, (std::vector<std::string>{":H1", ":H2"}));
  // Empty fields name no page.
  EXPECT_EQ(r.categories[1].pages, (std::vector<std::string>{":L1", ":L2"}));
  const std::vector<std::string> entries = {":H1", "*HARBOUR", "QUAY", "WALK", "*", "GATE", ":H2", "*", "TOWN",
                                            ":L1", "*LIGHTHOUSE", "KEEPER", ":L2", ":END"};
  EXPECT_EQ(r.entries, entries);
  ASSERT_EQ(r.labels.size(), entries.size());
  EXPECT_EQ(r.labels[2], "PROLOGUE");
  EXPECT_EQ(r.labels[1], "");
  EXPECT_EQ(r.labels.back(), "");  // ":END" is the last marker; nothing after it
  EXPECT_EQ(r.FindScene("Walk"), 3);
  EXPECT_EQ(r.FindScene("nothing"), -1);
  EXPECT_EQ(r.FindPage(":H2"), 6);
}

TEST(ReplayRegistry, UpperCasingKeepsTwoByteCharacters) {
  // "ビ" is 0x83 0x72: its second byte is a lower-case "r" to a byte-wise upper-casing.
  const std::string name = Utf8ToSjis("ビル");
  const ReplayRegistry r = ParseReplayRegistry(Buffer({":SETTING", "A", ":A", (name + ",x").c_str(), ":END"}));
  ASSERT_GE(r.entries.size(), 2u);
  EXPECT_EQ(r.entries[1], name);
}

TEST(ReplayRegistry, MissingScriptGivesAnEmptyRegistry) {
  const ReplayRegistry r = ParseReplayRegistry("");
  EXPECT_TRUE(r.empty());
  BitArray seen(2000);
  MarkSceneSeen(r, seen, "PROLOGUE");
  EXPECT_TRUE(std::all_of(seen.Bytes().begin(), seen.Bytes().end(), [](uint8_t b) { return b == 0; }));
}

TEST(ReplayRegistry, SeenSceneUnlocksItsHeading) {
  const ReplayRegistry r = ParseReplayRegistry(kRegistry);
  BitArray seen(2000);
  // A scene after a "*" row break still belongs to the heading above it.
  MarkSceneSeen(r, seen, "GATE");
  EXPECT_TRUE(seen.Get(5));
  EXPECT_TRUE(seen.Get(1));
  EXPECT_FALSE(seen.Get(4));
  // A scene with only "*" above it on its page takes the previous page's heading.
  MarkSceneSeen(r, seen, "town");
  EXPECT_TRUE(seen.Get(8));
  MarkSceneSeen(r, seen, "UNKNOWN");
  int count = 0;
  for (int i = 0; i < 2000; ++i) count += seen.Get(i);
  EXPECT_EQ(count, 3);
}

TEST(ReplayRegistry, GridKeepsBlankCellsForLockedScenes) {
  const ReplayRegistry r = ParseReplayRegistry(kRegistry);
  BitArray seen(2000);
  ReplayGrid grid = LayoutReplayPage(r, seen, ":H1");
  EXPECT_TRUE(grid.items.empty());
  MarkSceneSeen(r, seen, "GATE");
  grid = LayoutReplayPage(r, seen, ":H1");
  // Heading row 0; QUAY and WALK locked in cells 3 and 4; "*" breaks to row 2;
  // GATE in cell 6.
  ASSERT_EQ(grid.items.size(), 2u);
  EXPECT_TRUE(grid.items[0].heading);
  EXPECT_EQ(grid.items[0].cell, 0);
  EXPECT_EQ(grid.items[1].cell, 6);
  EXPECT_EQ(grid.scenes[6], 5);
  EXPECT_EQ(grid.scenes[3], -1);
  EXPECT_EQ(grid.scenes[4], -1);
  MarkSceneSeen(r, seen, "WALK");
  grid = LayoutReplayPage(r, seen, ":H1");
  EXPECT_EQ(grid.scenes[4], 3);
  EXPECT_EQ(grid.scenes[6], 5);
}

Playlist ListOf(std::initializer_list<int> scenes) {
  Playlist list{};
  std::copy(scenes.begin(), scenes.end(), list.begin());
  return list;
}

TEST(Playlists, DragAndDrop) {
  Playlist full{};
  std::iota(full.begin(), full.begin() + kPlaylistRows, 100);  // 100..124
  struct Case {
    const char* name;
    Playlist list;
    std::function<void(Playlist&)> edit;
    Playlist expected;
  };
  Playlist pushed = full;
  for (int i = kPlaylistRows - 1; i > 3; --i) pushed[i] = pushed[i - 1];
  pushed[3] = 7;
  const Case cases[] = {
      {"a scene dropped on an empty row goes after the last", ListOf({5, 6}),
       [](Playlist& l) { DropSceneOnPlaylist(l, 9, 20); }, ListOf({5, 6, 9})},
      {"a scene dropped on row 1 goes in between", ListOf({5, 6}), [](Playlist& l) { DropSceneOnPlaylist(l, 9, 1); },
       ListOf({5, 9, 6})},
      {"row 3 of a full list: the 25th falls off", full, [](Playlist& l) { DropSceneOnPlaylist(l, 7, 3); }, pushed},
      {"a row moved up", ListOf({5, 6, 7, 8}), [](Playlist& l) { MovePlaylistRow(l, 3, 0); }, ListOf({8, 5, 6, 7})},
      {"a row moved past the end goes last", ListOf({5, 6, 7}), [](Playlist& l) { MovePlaylistRow(l, 0, 10); },
       ListOf({6, 7, 5})},
      {"a row dragged out is removed", ListOf({5, 6, 7}), [](Playlist& l) { RemovePlaylistRow(l, 1); },
       ListOf({5, 7})},
      {"compaction closes gaps", ListOf({0, 5, 0, 6}), [](Playlist& l) { CompactPlaylist(l); }, ListOf({5, 6})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Playlist list = c.list;
    c.edit(list);
    EXPECT_EQ(list, c.expected);
    EXPECT_EQ(PlaylistLength(list), PlaylistLength(c.expected));
  }
  EXPECT_EQ(pushed[kPlaylistRows - 1], 123);
}

TEST(Playlists, KaisoFileRoundTripAndDamage) {
  Playlists p;
  p.scenes[0] = ListOf({3, 4, 5});
  p.scenes[9] = ListOf({1999});
  p.titles[0] = "Mine";
  p.titles[3] = std::string(80, 'x');
  const std::vector<uint8_t> bytes = save::EncodeKaisoFile(p);
  ASSERT_EQ(bytes.size(), 2640u);
  EXPECT_EQ(bytes[4], 4);  // list 0, entry 1
  EXPECT_EQ(bytes[2000], 'M');
  Result<Playlists> back = save::DecodeKaisoFile(bytes);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->scenes, p.scenes);
  EXPECT_EQ(back->titles[0], "Mine");
  EXPECT_EQ(back->titles[3], std::string(63, 'x'));
  EXPECT_FALSE(save::DecodeKaisoFile(std::span(bytes).first(2639)).ok());
  // An index the seen bits cannot number ends its list.
  std::vector<uint8_t> bad = bytes;
  bad[4] = 0xD0, bad[5] = 0x07;  // 2000
  EXPECT_EQ(save::DecodeKaisoFile(bad)->scenes[0], ListOf({3}));
}

// A game with a replay menu: main opens it and goes on after it.
const char* const kFlashbak =
    ":SETTING\nP1\nQ1,Q2\n:P1\n*first\nAlpha,a\nBeta,b\nGamma,c\n:Q1\n*second\nDelta,d\n:Q2\nEpsilon,e\n:END\n";

struct ReplayGame : test::ScriptRun {
  ReplayGame(const std::string& events = "")
      : test::ScriptRun({{"main", "*kaisou\nafter\n\\\n"},
                         {"sys_flashbak", kFlashbak},
                         {"a", "*gra S00G 0\n*grb Bx\nseen a\n\\\n"},
                         {"k_a", "*music 2\n*seloop SEx\nreplay a\n\\\n*end\n"},
                         {"k_b", "replay b\n\\\n*exit\n"},
                         {"k_c", "*call sub\nreplay c\n\\\n*end\n"},
                         {"sub", "*end\n"}},
                        "", {}, events) {}
  ReplayMenuScreen& menu() { return engine->screens.replayMenu; }
  // Steps until the replay menu is up again (or n steps).
  void StepToMenu(int n = 200) {
    for (int i = 0; i < n && e().engineMode != ModeSceneReplay; ++i) {
      Step();
      if (e().clickWait != 0) engine->PBMouseDown(MouseButton::Left, 400, 300);
      e().clickCooldown = 0;
    }
  }
};

TEST(ReplayMenu, StoryUnlocksTheSceneAndTheMenuShowsIt) {
  ReplayGame run;
  run.engine->loader.LoadScript("a", ScriptTarget::Main);
  EXPECT_TRUE(run.engine->globalData.seenScenes.Get(2));
  EXPECT_TRUE(run.engine->globalData.seenScenes.Get(1));  // its heading
  run.engine->loader.LoadScript("main", ScriptTarget::Main);
  run.Step();
  ASSERT_EQ(run.e().engineMode, ModeSceneReplay);
  const ReplayGrid& grid = run.menu().grid();
  EXPECT_EQ(grid.scenes[3], 2);   // Alpha: row 1, column 0
  EXPECT_EQ(grid.scenes[4], -1);  // Beta locked, its cell blank
  // The leave button: the script goes on after "kaisou".
  run.engine->PBMouseDown(MouseButton::Left, 750, 10);
  EXPECT_EQ(run.e().engineMode, ModeScript);
  run.StepUntilWait();
  EXPECT_EQ(run.Rows()[1], "  after");
}

TEST(ReplayMenu, ThreeScenePlaylistSkipsToTheMenuWithItsMusic) {
  ReplayGame run;
  run.engine->globalData.playlists.scenes[0] = ListOf({2, 3, 4});
  run.Step();
  ASSERT_EQ(run.e().engineMode, ModeSceneReplay);
  const int32_t returnPos = run.e().readPos;
  run.engine->PBMouseDown(MouseButton::Left, 740, 550);  // play the playlist
  const MenuItems& items = run.e().menu;
  EXPECT_EQ(run.e().engineMode, ModeScript);
  EXPECT_EQ(run.e().replayKind, 2);
  EXPECT_EQ(run.e().scriptName, "k_A");
  EXPECT_TRUE(items.sceneSkipShown);
  EXPECT_TRUE(items.endReplayShown);
  EXPECT_FALSE(items.saveLoadEnabled);
  run.StepUntilWait();
  EXPECT_EQ(run.Rows()[1], "  replay a");
  // "Scene skip" goes on to the second scene.
  EXPECT_TRUE(run.engine->screens.MenuCommand("Scene skip"));
  EXPECT_EQ(run.e().scriptName, "k_B");
  EXPECT_TRUE(items.sceneSkipShown);
  // Its "exit" ends it: the third has no "Scene skip"; its call does not end it.
  run.StepUntilWait();
  run.engine->PBMouseDown(MouseButton::Left, 400, 300);
  run.Step();
  EXPECT_EQ(run.e().scriptName, "k_C");
  EXPECT_FALSE(items.sceneSkipShown);
  EXPECT_FALSE(run.engine->screens.MenuCommand("Scene skip"));
  run.StepToMenu();
  EXPECT_EQ(run.e().engineMode, ModeSceneReplay);
  EXPECT_EQ(run.e().replayKind, 0);
  EXPECT_EQ(run.vars().S(sysvar::kMusicNumber), 1);  // the menu's music
  EXPECT_EQ(run.e().scriptName, "main");
  EXPECT_EQ(run.e().readPos, returnPos);
  EXPECT_FALSE(items.sceneSkipShown);
  EXPECT_FALSE(items.endReplayShown);
  EXPECT_TRUE(items.saveLoadEnabled);
}

TEST(ReplayMenu, DoubleClickPlaysDragFillsThePlaylistAndEndReplayReturns) {
  ReplayGame run;
  for (int i : {2, 3}) run.engine->globalData.seenScenes.Set(i, true);
  run.Step();
  Engine& e = *run.engine;
  // Drag Beta (cell 4: x 191.., y 170..) by a point 5, 5 into its cell onto row 0.
  e.PBMouseDown(MouseButton::Left, 196, 175);
  EXPECT_TRUE(run.menu().dragging());
  e.PBMouseMove(600, 170);
  e.PBMouseUp(MouseButton::Left, 600, 170);
  EXPECT_EQ(e.globalData.playlists.scenes[0][0], 3);
  // Dropped outside, a dragged row leaves the list.
  for (int i = 0; i < 6; ++i) e.Timer1Timer();  // the double-click time runs out
  e.PBMouseDown(MouseButton::Left, 580, 165);
  e.PBMouseUp(MouseButton::Left, 100, 300);
  EXPECT_EQ(e.globalData.playlists.scenes[0][0], 0);
  // Two presses within five ticks play the scene.
  e.PBMouseDown(MouseButton::Left, 30, 175);
  e.PBMouseUp(MouseButton::Left, 30, 175);
  e.Timer1Timer();
  e.PBMouseDown(MouseButton::Left, 30, 175);
  EXPECT_EQ(run.e().scriptName, "k_A");
  EXPECT_EQ(run.e().replayKind, 2);
  // "End scene replay" returns to the menu at once.
  EXPECT_TRUE(e.screens.MenuCommand("End scene replay"));
  EXPECT_EQ(run.e().engineMode, ModeSceneReplay);
  EXPECT_EQ(run.e().replayKind, 0);
}

TEST(ReplayMenu, RightButtonPreviewsTheScenesPictures) {
  ReplayGame run;
  run.engine->globalData.seenScenes.Set(2, true);
  run.Step();
  Engine& e = *run.engine;
  const uint32_t menuPixel = test::PixelAt(e.stage.frameBitmap, 250, 60);
  e.PBMouseDown(MouseButton::Right, 30, 175);
  EXPECT_EQ(run.menu().previewLines(), (std::vector<std::string>{"*gra S00G 0", "*grb Bx"}));
  e.Timer1Timer();
  EXPECT_EQ(test::PixelAt(e.stage.frameBitmap, 250, 60), 0xFF0000u);  // the scene's blue, scaled down
  // "GRB" lines are passed over; after the last line the menu shows again.
  for (int i = 0; i < 10; ++i) e.Timer1Timer();
  EXPECT_FALSE(run.menu().previewRunning());
  EXPECT_EQ(test::PixelAt(e.stage.frameBitmap, 250, 60), menuPixel);
}

TEST(ReplayMenu, RenameKeepsThirtyBytesOrThePreviousTitle) {
  ReplayGame run("0 dialog ok abcdefghijklmnopqrstuvwxyz0123456789\n0 dialog cancel\n");
  run.Step();
  // An empty title is shown as its "Record Slot" name; playlist 3 is the fourth.
  run.engine->PBMouseDown(MouseButton::Left, 535, 30);
  EXPECT_EQ(run.engine->globalData.playlists.titles[3], "Record Slot 4");
  run.engine->PBMouseDown(MouseButton::Left, 650, 60);
  EXPECT_EQ(run.engine->globalData.playlists.titles[3], "abcdefghijklmnopqrstuvwxyz0123");
  run.engine->PBMouseDown(MouseButton::Left, 650, 60);
  EXPECT_EQ(run.engine->globalData.playlists.titles[3], "abcdefghijklmnopqrstuvwxyz0123");
}

TEST(ReplayMenu, PlaylistsComeBackFromKaisoDatOnTheNextStart) {
  test::TempDir saves;
  {
    ReplayGame run;
    run.engine->saves.SetDirectory(saves.path());
    run.engine->globalData.playlists.scenes[1] = ListOf({2, 4});
    run.engine->globalData.playlists.titles[1] = "Two";
    run.engine->globalData.SyncGlobalData();
  }
  auto bytes = ReadWholeFile(saves / "kaiso.dat");
  ASSERT_TRUE(bytes);
  ASSERT_EQ(bytes->size(), 2640u);
  EXPECT_EQ((*bytes)[200], 2);  // list 1, entry 0 at (1 * 50 + 0) * 4
  EXPECT_EQ((*bytes)[204], 4);
  EXPECT_EQ((*bytes)[2064], 'T');
  ReplayGame again;
  again.engine->saves.SetDirectory(saves.path());
  again.engine->globalData.ReadPlaylists();
  EXPECT_EQ(again.engine->globalData.playlists.scenes[1], ListOf({2, 4}));
  EXPECT_EQ(again.engine->globalData.playlists.titles[1], "Two");
}

}  // namespace
}  // namespace kv
