// The CG viewer: the "view" definitions (hostile ones too), what the gallery
// unlocks and the percentage it shows, and the viewer on the stage: covers,
// lights that fade, full pictures that pan, scene replays that come back,
// the music player and the view tabs.

#include <gtest/gtest.h>

#include "core/system_vars.h"
#include "core/variables.h"
#include "screens/gallery.h"
#include "screens/view_definition.h"
#include "script_test_support.h"

namespace kv {
namespace {

const char* const kView =
    ":VIEW_0\n{\nM1:0,0,10,10\nM2:10,0,20,10\nm3:20,0,30,10\n}\n"
    ":view_1\n{\nTYPE:0\nGRA:pn,pl\nPLATE:cover\nPLATE2:half\nSET:2\nMUSIC:4\nTHM_SIZE:100,100\n"
    "NEXT:700,500,800,600\nPREV:600,500,700,600\nEXIT:0,500,100,600\nPER_NUM:digits\nPER_POS:300,520\n"
    "1:100,100\n2:300,100\nP1:400,500,500,600,0,0,1\nM2:10,0,20,20\n}\n"
    "{\n1:a1\n2:a2,a3,a4,a5,a6\n}\n"
    "{\nGRA:pn2,pl\n1:atall\n2:awide\n}\n"
    ":VIEW_2\n{\nTYPE:1\nGRA:pn,pl\nSET:1\nMUSIC:3\nTHM_SIZE:100,100\nCAPTION:200,300,600,340\nEXIT:0,500,100,600\n1:100,100\n2:300,100\n}\n"
    "{\n1:5,k_sc:there,the scene\n2:6,k_sc,locked\n}\n"
    ":VIEW_3\n{\nTYPE:3\nGRA:pn,pl\nSET:1\nMUSIC:0\nNEXT:700,500,800,600\nPREV:600,500,700,600\n"
    "EXIT:0,500,100,600\n1:100,100\n2:300,100\n}\n{\n}\n";

TEST(ViewDefinition, ReadsHeaderSetsAndDefaults) {
  Result<ViewDefinition> r = ParseViewDefinition(test::NulLines(kView), "View_1");
  ASSERT_TRUE(r.ok()) << r.error();
  const ViewDefinition& v = *r;
  EXPECT_TRUE(v.diagnostics.empty());
  EXPECT_EQ(v.type, ViewGallery);
  EXPECT_EQ(v.pageCount, 2);
  EXPECT_EQ(v.music, 4);
  EXPECT_EQ(v.thumbW, 100);
  // Keys are matched whole: PLATE and PLATE2, MUSIC and the M lines.
  EXPECT_EQ(v.plate, "COVER");
  EXPECT_EQ(v.plate2, "HALF");
  EXPECT_EQ(v.digits, "DIGITS");
  EXPECT_EQ(v.next, (ViewRect{700, 500, 800, 600}));
  // The view's own M2 replaces the default; M1 and M3 come from VIEW_0.
  EXPECT_EQ(v.tabs[2].rect, (ViewRect{10, 0, 20, 20}));
  EXPECT_EQ(v.tabs[1].rect, (ViewRect{0, 0, 10, 10}));
  EXPECT_EQ(v.tabs[3].rect, (ViewRect{20, 0, 30, 10}));
  EXPECT_EQ(v.pageButtons[1].target, 1);
  EXPECT_EQ(v.pageButtons[1].last, 0);
  // Page 1 has its own normal picture, the header's lit one.
  EXPECT_EQ(v.pages[0].normal, "PN");
  EXPECT_EQ(v.pages[1].normal, "PN2");
  EXPECT_EQ(v.pages[1].lit, "PL");
  // Pictures are numbered in line order across the sets.
  EXPECT_EQ(v.pictureNames, (std::vector<std::string>{"A1", "A2", "A3", "A4", "A5", "A6", "ATALL", "AWIDE"}));
  EXPECT_EQ(v.pages[0].entries[2].firstPicture, 1);
  EXPECT_EQ(v.pages[1].entries[2].firstPicture, 7);
  // Places never given stay off the stage, entry 50 too.
  EXPECT_EQ(v.entryX[3], kViewOffStage);
  EXPECT_EQ(v.entryX[50], kViewOffStage);

  Result<ViewDefinition> scenes = ParseViewDefinition(test::NulLines(kView), "VIEW_2");
  ASSERT_TRUE(scenes.ok());
  EXPECT_EQ(scenes->pages[0].entries[1].flag, 5);
  EXPECT_EQ(scenes->pages[0].entries[1].scene, "K_SC:THERE");
  EXPECT_EQ(scenes->pages[0].entries[1].caption, "THE SCENE");

  EXPECT_FALSE(ParseViewDefinition(test::NulLines(kView), "VIEW_9").ok());
  EXPECT_FALSE(ParseViewDefinition(test::NulLines(":VIEW_1\n{\nSET:1\n}\n"), "VIEW_1").ok());  // no defaults block
  EXPECT_FALSE(ParseViewDefinition("", "VIEW_1").ok());
}

TEST(ViewDefinition, HostileLinesAreIgnoredOrCut) {
  struct Case {
    const char* name;
    std::string header, set;
    std::function<void(const ViewDefinition&)> check;
  };
  std::string fifty;
  for (int n = 1; n <= 50; ++n) fifty += std::to_string(n) + ":p" + std::to_string(n) + "\n";
  const Case cases[] = {
      {"more than 18 pages", "SET:99\n", "", [](const ViewDefinition& v) { EXPECT_EQ(v.pageCount, 18); }},
      {"a negative page count", "SET:-3\n", "", [](const ViewDefinition& v) { EXPECT_EQ(v.pageCount, 0); }},
      {"entries outside 1..50 keep their numbers", "SET:1\n", "0:x\n51:y,z\n99999999999:w\n1:a\n",
       [](const ViewDefinition& v) {
         EXPECT_FALSE(v.pages[0].entries[0].present);
         EXPECT_EQ(v.pages[0].entries[1].firstPicture, 4);
       }},
      {"a place past 79", "SET:0\n80:1,1\n", "", [](const ViewDefinition& v) { EXPECT_EQ(v.entryX[79], kViewOffStage); }},
      {"a page button past P17", "SET:1\nP18:0,0,5,5\nP99:0,0,5,5\n", "",
       [](const ViewDefinition& v) { EXPECT_EQ(v.pageButtons[17].rect.x0, -1); }},
      {"a page button to a page that is not there", "SET:2\nP0:0,0,5,5,0,99,7\nP1:0,0,5,5,0,99,-1\n", "",
       [](const ViewDefinition& v) {
         EXPECT_EQ(v.pageButtons[0].rect.x0, -1);
         EXPECT_EQ(v.pageButtons[1].rect.x0, -1);
       }},
      {"numbers that are not numbers", "SET:1\nTHM_SIZE:abc,5\nNEXT:1,2,x,4\n1:,\n", "",
       [](const ViewDefinition& v) {
         EXPECT_FALSE(v.thumbW.has_value());
         EXPECT_EQ(v.next.x0, -1);
         EXPECT_EQ(v.entryX[1], kViewOffStage);
       }},
      {"coordinates far off the stage", "SET:1\nEXIT:0,0,2147483647,10\nPER_POS:-99999,0\n", "",
       [](const ViewDefinition& v) {
         EXPECT_EQ(v.exit.x0, -1);
         EXPECT_EQ(v.percentX, 0);
       }},
      {"an unknown type", "TYPE:7\nSET:1\n", "", [](const ViewDefinition& v) { EXPECT_EQ(v.type, 0); }},
      {"fifty entries and a GRA fill one set", "SET:2\n", "GRA:g,h\n" + fifty,
       [](const ViewDefinition& v) {
         EXPECT_EQ(v.pages[0].entries[50].text, "P50");
         EXPECT_EQ(v.pages[0].normal, "G");
         EXPECT_EQ(v.pages[1].entries[1].text, "NEXT");  // the second set is still the second page
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string script = ":VIEW_0\n{\n}\n:VIEW_1\n{\n" + c.header + "}\n{\n" + c.set + "}\n{\n1:next\n}\n";
    Result<ViewDefinition> r = ParseViewDefinition(test::NulLines(script), "VIEW_1");
    ASSERT_TRUE(r.ok()) << r.error();
    c.check(*r);
    if (std::string(c.name) != "fifty entries and a GRA fill one set") {
      EXPECT_FALSE(r->diagnostics.empty());
    }
  }
}

TEST(ViewDefinition, SetBlockWithoutItsCloseEndsAtTheNextBlock) {
  Result<ViewDefinition> r =
      ParseViewDefinition(test::NulLines(":VIEW_0\n{\n}\n:VIEW_1\n{\nSET:2\n}\n{\n1:a\n{\n1:b\n}\n"), "VIEW_1");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->pages[0].entries[1].text, "A");
  EXPECT_EQ(r->pages[1].entries[1].text, "B");
  EXPECT_FALSE(r->diagnostics.empty());
}

TEST(Gallery, HalfSeenEntriesAndThePercentage) {
  const ViewDefinition v = *ParseViewDefinition(test::NulLines(kView), "VIEW_1");
  BitArray seen(2048), flags(1024);
  // Two of the five pictures of entry 2.
  MarkPictureSeen(seen, 2);
  MarkPictureSeen(seen, 4);
  GalleryUnlock u = UnlockView(v, 0, false, seen, flags);
  EXPECT_EQ(u.states[0][1], EntryLocked);
  EXPECT_EQ(u.states[0][2], EntryHalf);
  EXPECT_EQ(u.states[1][1], EntryLocked);
  EXPECT_EQ(u.total, 8);
  EXPECT_EQ(u.seen, 2);
  EXPECT_FALSE(seen.Get(3));
  // Without a half cover the entry counts as seen whole, and is marked so.
  u = UnlockView(v, 0, true, seen, flags);
  EXPECT_EQ(u.states[0][2], EntryOpen);
  EXPECT_EQ(u.seen, 5);
  for (int i = 1; i <= 5; ++i) EXPECT_TRUE(seen.Get(i)) << i;

  // Numbers past the 2000 bits are never set nor seen.
  MarkPictureSeen(seen, 2000);
  EXPECT_FALSE(seen.Get(2000));
  EXPECT_FALSE(IsPictureSeen(seen, -1));

  struct Digits {
    int seen, total;
    std::array<int, 3> shown;
  };
  for (const Digits& d : {Digits{1, 20, {-1, -1, 5}}, Digits{7, 20, {-1, 3, 5}}, Digits{20, 20, {1, 0, 0}},
                          Digits{0, 0, {1, 0, 0}}, Digits{0, 7, {-1, -1, 0}}, Digits{1999, 2000, {-1, 9, 9}}})
    EXPECT_EQ(PercentDigits(d.seen, d.total), d.shown) << d.seen << "/" << d.total;
}

// --- The viewer on the stage ----------------------------------------------------------

constexpr uint32_t kNormal = 0x202020, kLit = 0xE0E0E0;

std::map<std::string, Bitmap> ViewerPictures() {
  std::map<std::string, Bitmap> p;
  p["pn"] = test::Solid(800, 600, kNormal);
  p["pn2"] = test::Solid(800, 600, 0x404040);
  p["pl"] = test::Solid(800, 600, kLit);
  // Covers: the picture on the left, its mask on the right. The half cover
  // lets half of what lies under it through.
  Bitmap cover = test::Solid(200, 100, 0xFFFFFF);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) cover.Row(y)[3 * x + 2] = 0xFF, cover.Row(y)[3 * x] = cover.Row(y)[3 * x + 1] = 0;
  p["cover"] = cover;
  Bitmap half = test::Solid(200, 100, 0x808080);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) half.Row(y)[3 * x] = 0xFF, half.Row(y)[3 * x + 1] = half.Row(y)[3 * x + 2] = 0;
  p["half"] = half;
  p["digits"] = test::Solid(16, 100, 0xFFFFFF);
  for (int i = 1; i <= 6; ++i) p["a" + std::to_string(i)] = test::Solid(800, 600, 0x010101 * (i * 30));
  // A tall picture whose every row says where it is.
  Bitmap tall(800, 1200);
  for (int y = 0; y < 1200; ++y)
    for (int x = 0; x < 800; ++x) tall.Row(y)[3 * x] = static_cast<uint8_t>(y / 5), tall.Row(y)[3 * x + 1] = y / 256;
  p["atall"] = tall;
  return p;
}

struct ViewerGame : test::ScriptRun {
  explicit ViewerGame(const std::string& main)
      : test::ScriptRun({{"main", main}, {"view", kView}, {"k_sc", "before\n\\\n:there\n*music 1\n!V001=7\nreplayed\n\\\n*end\n"}},
                        "", ViewerPictures()) {}
  CgViewerScreen& viewer() { return engine->screens.viewer; }
  uint32_t At(int x, int y) { return test::PixelAt(engine->stage.frameBitmap, x, y); }
  void StepToViewer() {
    for (int i = 0; i < 50 && e().engineMode != ModeCgViewer; ++i) Step();
  }
  void Click(int x, int y, MouseButton b = MouseButton::Left) {
    engine->PBMouseMove(x, y);
    engine->PBMouseDown(b, x, y);
    engine->PBMouseUp(b, x, y);
  }
};

TEST(CgViewer, GalleryShowsCoversLightsAndFullPictures) {
  ViewerGame run("*gra A2 0\n*bg A3\n*gra ATALL 0\n*viewer VIEW_1\nafter\n\\\n");
  run.StepToViewer();
  EXPECT_TRUE(run.engine->globalData.seenPictures.Get(1));
  ASSERT_EQ(run.e().engineMode, ModeCgViewer);
  EXPECT_EQ(run.vars().S(sysvar::kMusicNumber), 4);  // the view's music
  EXPECT_FALSE(run.e().menu.saveLoadEnabled);
  // Entry 1: the cover; entry 2: the half cover over the page; 3 of 8 seen.
  EXPECT_EQ(run.At(150, 150), 0x0000FEu);  // the red cover through its full mask
  const uint32_t halfNormal = run.At(350, 150);
  EXPECT_NE(halfNormal, kNormal);
  EXPECT_EQ(run.viewer().percentDigits(), (std::array<int, 3>{-1, 3, 7}));
  EXPECT_NE(run.At(312, 525), kNormal);  // the tens digit
  EXPECT_NE(run.At(320, 525), kNormal);  // the units
  EXPECT_EQ(run.At(304, 525), kNormal);  // no hundreds

  // Hovering lights the entry; the light fades over sixteen idle ticks.
  run.engine->PBMouseMove(350, 150);
  EXPECT_EQ(run.viewer().hovered(), 2);
  const uint32_t halfLit = run.At(350, 150);
  EXPECT_NE(halfLit, halfNormal);
  run.engine->PBMouseMove(10, 300);
  run.engine->AppIdle();
  EXPECT_NE(run.At(350, 150), halfLit);
  EXPECT_NE(run.At(350, 150), halfNormal);
  for (int i = 0; i < 15; ++i) run.engine->AppIdle();
  EXPECT_EQ(run.At(350, 150), halfNormal);
  // A locked entry cannot be hovered.
  run.engine->PBMouseMove(150, 150);
  EXPECT_EQ(run.viewer().hovered(), 0);

  // Presses on entry 2 show its seen pictures only, in turn.
  run.Click(350, 150);
  EXPECT_TRUE(run.viewer().viewing());
  EXPECT_EQ(run.At(400, 300), 0x3C3C3Cu);  // a2
  run.Click(400, 300);
  EXPECT_EQ(run.At(400, 300), 0x5A5A5Au);  // a3
  run.Click(400, 300);
  EXPECT_EQ(run.At(400, 300), 0x3C3C3Cu);
  run.Click(400, 300, MouseButton::Right);
  EXPECT_FALSE(run.viewer().viewing());
  EXPECT_EQ(run.At(350, 150), halfNormal);

  // Previous from page 0 wraps to the last page; the tall picture shows its
  // foot first, then pans up and down on alternate presses.
  run.Click(650, 550);
  EXPECT_EQ(run.viewer().page(), 1);
  run.Click(150, 150);
  EXPECT_EQ(run.At(0, 0) & 0xFF0000, static_cast<uint32_t>(600 / 5) << 16);
  run.Click(150, 150);
  EXPECT_EQ(run.At(0, 0) & 0xFF0000, 0u);
  EXPECT_EQ(run.e().engineMode, ModeCgViewer);
  run.Click(150, 150);
  EXPECT_EQ(run.At(0, 599) & 0xFF0000, static_cast<uint32_t>(1199 / 5) << 16);
  EXPECT_EQ(run.engine->stage.frameBitmap.Height(), 600);
  run.Click(1, 1, MouseButton::Middle);
  EXPECT_FALSE(run.viewer().viewing());
  // Next on the last page wraps to page 0; the page button opens page 1.
  run.Click(750, 550);
  EXPECT_EQ(run.viewer().page(), 0);
  run.Click(450, 550);
  EXPECT_EQ(run.viewer().page(), 1);

  // Leaving: the music stops and the script goes on after "viewer".
  run.Click(50, 550);
  EXPECT_EQ(run.e().engineMode, ModeScript);
  EXPECT_EQ(run.vars().S(sysvar::kMusicNumber), 0);
  EXPECT_TRUE(run.e().menu.saveLoadEnabled);
  run.StepUntilWait();
  EXPECT_EQ(run.Rows()[1], "  after");
}

TEST(CgViewer, CgfullAndTheGalleryListFromStartUp) {
  ViewerGame run("*cgfull\n*viewer VIEW_1\n");
  EXPECT_EQ(run.viewer().galleryList().size(), 8);
  EXPECT_EQ(run.viewer().galleryList().IndexOf("ATALL"), 6);
  run.StepToViewer();
  EXPECT_EQ(run.viewer().percentDigits(), (std::array<int, 3>{1, 0, 0}));
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(run.engine->globalData.seenPictures.Get(i));
  EXPECT_FALSE(run.engine->globalData.seenPictures.Get(8));
}

TEST(CgViewer, SceneListReplaysAndReturnsToThePage) {
  ViewerGame run("!E005=1\n*viewer VIEW_2\nafter\n\\\n");
  run.StepToViewer();
  ASSERT_EQ(run.e().engineMode, ModeCgViewer);
  EXPECT_EQ(run.viewer().unlock().seen, 1);
  // The locked entry takes no press; the open one plays from its label.
  run.Click(350, 150);
  EXPECT_EQ(run.e().engineMode, ModeCgViewer);
  run.Click(150, 150);
  EXPECT_EQ(run.e().engineMode, ModeScript);
  EXPECT_EQ(run.e().replayKind, 1);
  EXPECT_EQ(run.e().scriptName, "K_SC");
  EXPECT_TRUE(run.e().menu.endReplayShown);
  run.StepUntilWait();
  EXPECT_EQ(run.V(1), 7);
  EXPECT_EQ(run.Rows()[1], "  replayed");
  run.engine->PBMouseDown(MouseButton::Left, 400, 300);
  run.StepToViewer();
  // Its end comes back to the viewer, with the view's music.
  EXPECT_EQ(run.e().engineMode, ModeCgViewer);
  EXPECT_EQ(run.e().replayKind, 0);
  EXPECT_EQ(run.e().scriptName, "main");
  EXPECT_FALSE(run.e().menu.endReplayShown);
  EXPECT_EQ(run.vars().S(sysvar::kMusicNumber), 3);
  run.Click(50, 550);
  run.StepUntilWait();
  EXPECT_EQ(run.Rows()[1], "  after");
}

TEST(CgViewer, MusicPlayerAndViewTabs) {
  ViewerGame run("*viewer VIEW_1\n");
  run.StepToViewer();
  // The tab of the view shown cannot be hovered; another opens its view.
  run.engine->PBMouseMove(5, 5);
  EXPECT_EQ(run.viewer().hovered(), 0);
  run.Click(25, 5);
  EXPECT_EQ(run.viewer().view().name, "VIEW_3");
  EXPECT_EQ(run.e().engineMode, ModeCgViewer);
  // Press piece 2, stop it, play the last one again, leave.
  run.Click(350, 150);
  EXPECT_EQ(run.vars().S(sysvar::kMusicNumber), 2);
  EXPECT_EQ(run.viewer().playing(), 2);
  run.Click(650, 550);
  EXPECT_EQ(run.vars().S(sysvar::kMusicNumber), 0);
  run.Click(750, 550);
  EXPECT_EQ(run.vars().S(sysvar::kMusicNumber), 2);
  // While a piece plays, it and the play button pulse every 32 idle ticks.
  run.engine->PBMouseMove(10, 300);
  for (int i = 0; i < 32; ++i) run.engine->AppIdle();
  EXPECT_GT(run.viewer().glow(2), 0);
  run.Click(50, 550);
  EXPECT_EQ(run.e().engineMode, ModeScript);
  EXPECT_EQ(run.vars().S(sysvar::kMusicNumber), 0);
  EXPECT_EQ(run.vars().S(sysvar::kMenuLock), 1);
}

TEST(CgViewer, MissingViewOpensNothing) {
  ViewerGame run("*viewer VIEW_7\nafter\n\\\n");
  run.StepUntilWait();
  EXPECT_EQ(run.e().engineMode, ModeScript);
  EXPECT_TRUE(run.e().menu.saveLoadEnabled);
  EXPECT_TRUE(run.Diagnosed("VIEW_7"));
  EXPECT_EQ(run.Rows()[1], "  after");
}

}  // namespace
}  // namespace kv
