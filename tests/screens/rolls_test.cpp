// The staff rolls: their definitions read into steps (hostile lines left out
// with a diagnostic), and the three shows run on the virtual clock: the
// timetables, the fades at the times they are due, music changes, and what
// a press and a close request do to each.

#include <gtest/gtest.h>

#include "core/system_vars.h"
#include "screens/roll_definitions.h"
#include "screens/zoom_roll_screen.h"
#include "script_test_support.h"

namespace kv {
namespace {

using test::PixelAt;
using test::ScriptRun;
using test::Solid;
using test::NulLines;

TEST(PageRollDefinition, CommandsPagesAndAlignment) {
  const PageRollDefinition d = ParsePageRoll(NulLines({
      "*RESET", "*gra BG01,2", "@GRA BG02", "*GRA bg03,0 ignored", "*MUSIC 7", "Director", "Ren", "Aoi", "*PUT 1",
      "*WAIT 30", "*center XR", "Keeper", "", "*put 0", "*CENTER", "*ERA 1", "*HOOK", "*WIN 100,50,700,550",
      "*FANFARE 3", "Mina", "*PUT 0"}));
  ASSERT_EQ(d.steps.size(), 14u);
  EXPECT_TRUE(d.diagnostics.empty());
  using K = PageRollStep;
  const K::Kind kinds[] = {K::Reset,  K::Gra, K::Gra,   K::Gra, K::Music, K::Put, K::Wait,
                           K::Center, K::Put, K::Center, K::Era, K::Reset, K::Win, K::Put};
  for (size_t i = 0; i < std::size(kinds); ++i) EXPECT_EQ(d.steps[i].kind, kinds[i]) << i;
  // A picture's fade: 2 slow, none given 1, 0 a cut; names upper-cased and
  // ending at a blank.
  EXPECT_EQ(d.steps[1].name, "BG01");
  EXPECT_EQ(d.steps[1].value, 2);
  EXPECT_EQ(d.steps[2].value, 1);
  EXPECT_EQ(d.steps[3].name, "BG03");
  EXPECT_EQ(d.steps[3].value, 0);
  EXPECT_EQ(d.steps[4].value, 7);
  EXPECT_EQ(d.steps[5].lines, (std::vector<std::string>{"Director", "Ren", "Aoi"}));
  EXPECT_EQ(d.steps[6].value, 30);
  // "XR": the later R wins; without Y the block starts at the window's top.
  EXPECT_EQ(d.steps[7].hAlign, 2);
  EXPECT_FALSE(d.steps[7].vCentre);
  // A command line starts a new page; blank lines are credit lines.
  EXPECT_EQ(d.steps[8].lines, (std::vector<std::string>{"Keeper", ""}));
  EXPECT_EQ(d.steps[9].hAlign, 0);
  EXPECT_EQ(d.steps[12].x0, 100);
  EXPECT_EQ(d.steps[12].y1, 550);
  // An unknown command is none, but it still ends the page.
  EXPECT_EQ(d.steps.back().lines, (std::vector<std::string>{"Mina"}));
}

TEST(PageRollDefinition, HostileLinesAreLeftOutWithADiagnostic) {
  std::vector<const char*> lines = {"*WIN -10,0,400,400", "*WIN 300,300,200,400", "*WIN 0,0,801,600",
                                    "*WAIT -5",           "*WAIT 99999999",       "*WAITXXXXXXXXXXXX 5"};
  std::string script;
  for (const char* line : lines) script += std::string(line) + '\0';
  for (int i = 0; i < 70; ++i) script += std::string("line") + '\0';
  script += std::string("*PUT 0") + '\0';
  const PageRollDefinition d = ParsePageRoll(script);
  // The three windows go; the waits are bounded; the long keyword is none.
  ASSERT_EQ(d.steps.size(), 3u);
  EXPECT_EQ(d.steps[0].value, 0);
  EXPECT_EQ(d.steps[1].value, kMaxRollWait);
  EXPECT_EQ(d.steps[2].lines.size(), static_cast<size_t>(kMaxRollPageLines));
  EXPECT_EQ(d.diagnostics.size(), 6u);
  // A picture name longer than any member's is cut.
  const PageRollDefinition longName = ParsePageRoll(NulLines({("*GRA " + std::string(300, 'A')).c_str()}));
  EXPECT_EQ(longName.steps[0].name.size(), static_cast<size_t>(kMaxRollPictureName));
}

TEST(ZoomRollDefinition, BlocksWaitsAndTheEnd) {
  const ZoomRollDefinition d = ParseZoomRoll(NulLines({"@GRA Pone", "{", "Staff", "", "Ren", "}", "@MOJ 2", "@WAIT 20",
                                                     "@wait 5", "@MUSIC 3", "@WAIT -3", "@END", "@GRA after"}));
  using K = ZoomRollStep;
  ASSERT_EQ(d.steps.size(), 7u);
  const K::Kind kinds[] = {K::Gra, K::Clear, K::Block, K::Moj, K::Wait, K::Wait, K::End};
  for (size_t i = 0; i < d.steps.size(); ++i) EXPECT_EQ(d.steps[i].kind, kinds[i]) << i;
  EXPECT_EQ(d.steps[0].name, "Pone");
  EXPECT_EQ(d.steps[2].lines, (std::vector<std::string>{"Staff", "", "Ren"}));
  EXPECT_EQ(d.steps[3].value, 2);
  // Other "@" lines ("@wait 5" too: the lines are case-sensitive) are none;
  // a negative wait is no wait.
  EXPECT_EQ(d.steps[5].value, 0);
  EXPECT_EQ(d.diagnostics.size(), 1u);
  // More lines than the stage has rows for are left out.
  std::string tall = "{";
  tall += '\0';
  for (int i = 0; i < 40; ++i) tall += std::string("x") + '\0';
  tall += std::string("}") + '\0';
  const ZoomRollDefinition cut = ParseZoomRoll(tall);
  ASSERT_EQ(cut.steps.size(), 2u);
  EXPECT_EQ(cut.steps[1].lines.size(), static_cast<size_t>(kMaxZoomBlockLines));
  EXPECT_EQ(cut.diagnostics.size(), 1u);
}

TEST(CreditScrollDefinition, PeriodCuesAndLines) {
  const CreditScrollDefinition d =
      ParseCreditScroll(NulLines({"20", "pic1,40", "pic2,80", "*", "  Director", "", ("  " + std::string(200, 'x')).c_str(),
                                "*", "  after the end"}));
  EXPECT_EQ(d.periodMs, 20);
  ASSERT_EQ(d.lines.size(), 3u);
  EXPECT_EQ(d.lines[0], "  Director");
  EXPECT_EQ(d.lines[2].size(), static_cast<size_t>(kMaxCreditLineBytes));
  EXPECT_EQ(d.diagnostics.size(), 1u);
  EXPECT_EQ(ParseCreditScroll(NulLines({"-4", "*", "a"})).periodMs, 0);
  EXPECT_EQ(ParseCreditScroll(NulLines({"999999", "*"})).periodMs, kMaxCreditPeriodMs);
}

TEST(ZoomRoll, ZoomStepsGrowWithoutFallingBack) {
  EXPECT_EQ(ZoomRollScreen::ZoomSteps(0), 0);
  EXPECT_EQ(ZoomRollScreen::ZoomSteps(4000), 50);  // magnification 550/500
  EXPECT_EQ(ZoomRollScreen::ZoomSteps(15999), 199);
  EXPECT_EQ(ZoomRollScreen::ZoomSteps(16000), 200);
  EXPECT_EQ(ZoomRollScreen::ZoomSteps(60000), 200);
}

// Snapshots of what the window shows at chosen moments of virtual time.
struct Snapshots {
  Snapshots(ScriptRun& run, std::vector<int64_t> times) : wanted(std::move(times)) {
    run.backend.clock.onAdvance = [this, &run, chained = run.backend.clock.onAdvance](int64_t from, int64_t to) {
      if (chained) chained(from, to);
      for (int64_t t : wanted)
        if (from <= t && t < to && !shots.count(t)) {
          shots.emplace(t, run.backend.display.stage());
          music.emplace(t, run.vars().S(sysvar::kMusicNumber));
        }
    };
  }
  // Pixels in the rectangle brighter than 200 in every channel.
  int Bright(int64_t t, int x0, int y0, int x1, int y1) const {
    const Bitmap& b = shots.at(t);
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const uint8_t* p = b.Row(y) + 3 * x;
        n += p[0] > 200 && p[1] > 200 && p[2] > 200;
      }
    return n;
  }
  std::vector<int64_t> wanted;
  std::map<int64_t, Bitmap> shots;
  std::map<int64_t, int32_t> music;  // the music number asked for
};

const char* const kPageRoll =
    "*RESET\n*GRA BG01,0\n*MUSIC 2\nDirected by\nRen\nAoi\n*PUT 1\n*WAIT 30\n*ERA 1\n*WAIT 10\n*MUSIC 0\n";

// A page of three lines fades in over about a second, stays until the wait
// 3 s after the RESET, fades out, and the second wait ends 1 s after the
// first however long the fade took. The music changes on the timetable.
TEST(PageRoll, TimetableFadesAndMusicOnTheVirtualClock) {
  ScriptRun run({{"main", "*roll credits\nafter\n\\\n"}, {"credits", kPageRoll}}, "",
                {{"BG01", Solid(800, 600, 0x402010)}});
  const int64_t start = run.backend.clock.NowMs();
  Snapshots shots(run, {start + 20, start + 1100, start + 2900, start + 3990});
  run.Step();
  EXPECT_EQ(run.backend.clock.NowMs() - start, 4000);
  EXPECT_EQ(run.e().engineMode, ModeScript);
  EXPECT_EQ(shots.music.at(start + 20), 2);
  EXPECT_EQ(shots.music.at(start + 3990), 2);
  EXPECT_EQ(run.vars().S(sysvar::kMusicNumber), 0);  // after the last wait
  // The page (centred in the 400 x 400 window at 200, 200) is in at 1.1 s.
  const int early = shots.Bright(start + 20, 200, 200, 600, 600);
  const int full = shots.Bright(start + 1100, 200, 200, 600, 600);
  EXPECT_EQ(early, 0);
  EXPECT_GT(full, 300);
  EXPECT_EQ(shots.Bright(start + 2900, 200, 200, 600, 600), full);
  // Nothing of it outside the window, and all of it gone before the end.
  EXPECT_EQ(shots.Bright(start + 1100, 0, 0, 800, 200), 0);
  EXPECT_EQ(shots.Bright(start + 3990, 200, 200, 600, 600), 0);
  EXPECT_EQ(PixelAt(run.backend.display.stage(), 400, 400), 0x402010u);
  run.StepUntilWait();
  EXPECT_EQ(run.Rows()[1], "  after");
}

// A press does not stop the page roll; a confirmed close does, within its
// current wait.
TEST(PageRoll, PressGoesOnCloseStops) {
  ScriptRun pressed({{"main", "*roll credits\n"}, {"credits", kPageRoll}}, "", {}, "500 click 400 300\n");
  int64_t start = pressed.backend.clock.NowMs();
  pressed.Step();
  EXPECT_EQ(pressed.backend.clock.NowMs() - start, 4000);

  ScriptRun closed({{"main", "*roll credits\n"}, {"credits", kPageRoll}}, "", {}, "1500 close\n1500 dialog ok\n");
  start = closed.backend.clock.NowMs();
  closed.Step();
  EXPECT_TRUE(closed.engine->closed());
  EXPECT_LE(closed.backend.clock.NowMs() - start, 1700);
  EXPECT_FALSE(closed.engine->screens.pageRoll.running());
}

const char* const kZoomRoll = "@GRA P1\n{\nHello\n}\n@MOJ 1\n@WAIT 20\n@MOJ -1\n@WAIT 30\n@END\n@GRA P2\n";

struct ZoomRollRun : ScriptRun {
  explicit ZoomRollRun(const std::string& events = "")
      : ScriptRun({{"main", "*sroll zoom\nafter\n\\\n"}, {"zoom", kZoomRoll}}, "",
                  {{"P1", Solid(800, 600, 0x2060A0)}, {"P2", Solid(800, 600, 0xFFFFFF)}}, events) {}
};

// The picture fades in from black over 2 s with every second row black; the
// block fades in fast (0.5 s), out fast from the second wait on, and the
// roll ends 5 s after its start (20 + 30 tenths), its text gone.
TEST(ZoomRoll, AbsoluteTimetableAndFadesOnTheVirtualClock) {
  ZoomRollRun run;
  const int64_t start = run.backend.clock.NowMs();
  Snapshots shots(run, {start + 150, start + 700, start + 1900, start + 2700, start + 4900});
  run.Step();
  EXPECT_EQ(run.backend.clock.NowMs() - start, 5000);
  EXPECT_EQ(run.e().engineMode, ModeScript);
  // The text block: 36 rows in the middle of the stage, 500 wide.
  auto text = [&](int64_t t) { return shots.Bright(start + t, 150, 282, 650, 318); };
  EXPECT_EQ(text(150), 0);
  EXPECT_GT(text(700), 100);
  // Held at full strength (the picture under it still fading in).
  EXPECT_NEAR(text(1900), text(700), text(700) / 10);
  EXPECT_EQ(text(2700), 0);
  EXPECT_EQ(text(4900), 0);
  // The picture: dim at first, fully in after 2 s; odd rows stay black.
  const uint32_t early = PixelAt(shots.shots.at(start + 150), 40, 40);
  EXPECT_LT(early & 0xFF, 0x20u);
  const uint32_t late = PixelAt(shots.shots.at(start + 2700), 40, 40);
  EXPECT_NEAR(static_cast<int>(late & 0xFF), 0xA0, 1);
  EXPECT_NEAR(static_cast<int>(late >> 16), 0x20, 1);
  EXPECT_EQ(PixelAt(shots.shots.at(start + 2700), 40, 41), 0u);
  EXPECT_EQ(run.engine->screens.zoomRoll.textLevel(), 0);
  run.StepUntilWait();
  EXPECT_EQ(run.Rows()[1], "  after");
}

// A press stops the zoom roll within its wait; a refused close leaves it
// running, a confirmed one stops it.
TEST(ZoomRoll, PressAndConfirmedCloseStopRefusedCloseDoesNot) {
  ZoomRollRun pressed("1000 click 400 300\n");
  int64_t start = pressed.backend.clock.NowMs();
  pressed.Step();
  EXPECT_LE(pressed.backend.clock.NowMs() - start, 1002);
  EXPECT_EQ(pressed.e().engineMode, ModeScript);
  EXPECT_EQ(pressed.engine->screens.zoomRoll.current(), 1);  // "@GRA P2" after the end was not read

  ZoomRollRun refused("1000 close\n1000 dialog cancel\n");
  start = refused.backend.clock.NowMs();
  refused.Step();
  EXPECT_EQ(refused.backend.clock.NowMs() - start, 5000);
  EXPECT_FALSE(refused.engine->closed());

  ZoomRollRun confirmed("1000 close\n1000 dialog ok\n");
  start = confirmed.backend.clock.NowMs();
  confirmed.Step();
  EXPECT_LE(confirmed.backend.clock.NowMs() - start, 1002);
  EXPECT_TRUE(confirmed.engine->closed());
}

// Ten lines at 10 ms a step: 460 steps of two rows (the lines' 320 rows and
// the strip's 600), 4.6 s; a press does not stop it; the lines pass through
// the strip at the right edge.
TEST(CreditScroll, RunsItsStepsAndIgnoresPresses) {
  std::string endroll = "10\nAharbour,40\n*\n";
  for (int i = 0; i < 10; ++i) endroll += "        Credit line " + std::to_string(i) + "\n";
  endroll += "*\n";
  ScriptRun run({{"main", "*special 5\nafter\n\\\n"}, {"endroll", endroll}}, "", {}, "1000 click 700 300\n");
  run.engine->stage.backgroundBitmap.Fill(0x00FF00);
  const int64_t start = run.backend.clock.NowMs();
  Snapshots shots(run, {start + 2300});
  run.Step();
  EXPECT_EQ(run.engine->screens.creditScroll.steps(), 460);
  EXPECT_EQ(run.backend.clock.NowMs() - start, 4600);
  EXPECT_GT(shots.Bright(start + 2300, 544, 128, 800, 472), 50);
  EXPECT_EQ(shots.Bright(start + 2300, 0, 0, 544, 600), 0);
  EXPECT_EQ(PixelAt(shots.shots.at(start + 2300), 100, 100), 0x00FF00u);  // the background on the left
  EXPECT_FALSE(run.e().busy);
  run.StepUntilWait();
  EXPECT_EQ(run.Rows()[1], "  after");
}

}  // namespace
}  // namespace kv
