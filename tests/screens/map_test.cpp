// The map screen and the date plate: "mapctrl" read into places and maps
// (hostile lines left out with a diagnostic), markers by condition, the
// pop-up of the place under the pointer, the chosen entry in V550, and the
// plate's digits and icon over the frame.

#include <gtest/gtest.h>

#include "core/system_vars.h"
#include "core/variables.h"
#include "screens/map_definition.h"
#include "script_test_support.h"

namespace kv {
namespace {

using test::PixelAt;
using test::ScriptRun;
using test::Solid;
using test::NulLines;

TEST(MapDefinition, PlacesMapsAndEntries) {
  const MapDefinitions d = ParseMapDefinitions(NulLines({":pos", "7,100,200", "", "3,10,50", "8,300,220,320,60",
                                                       ":Harbour", "2,1", "7,0,", "", "8,3,(V001=1,F002=1)", "3",
                                                       ":STILL", "4,0", ":END", ":AFTER", "1,1"}));
  EXPECT_TRUE(d.diagnostics.empty());
  // Without pop-up fields the pop-up goes 20 left and 100 up, at least 0.
  EXPECT_EQ(d.places[7].px, 80);
  EXPECT_EQ(d.places[7].py, 100);
  EXPECT_EQ(d.places[3].px, 0);
  EXPECT_EQ(d.places[3].py, 0);
  EXPECT_EQ(d.places[8].px, 320);
  EXPECT_EQ(d.places[8].py, 60);
  EXPECT_EQ(d.places[1].x, kUnsetPlace);
  ASSERT_EQ(d.maps.size(), 2u);
  EXPECT_EQ(d.Find("harbour"), 0);
  EXPECT_EQ(d.Find("still"), 1);
  EXPECT_EQ(d.Find("after"), -1);  // past ":END"
  const MapDefinition& m = d.maps[0];
  EXPECT_EQ(m.base, 2);
  EXPECT_TRUE(m.interactive);
  ASSERT_EQ(m.entries.size(), 3u);
  EXPECT_EQ(m.entries[1].face, 3);
  EXPECT_EQ(m.entries[1].condition, "(V001=1,F002=1)");
  EXPECT_EQ(m.entries[2].condition, "");
  EXPECT_FALSE(d.maps[1].interactive);
}

TEST(MapDefinition, HostileLinesAreLeftOutWithADiagnostic) {
  std::string script = NulLines({":POS", "0,1,1", "51,1,1", "-3,1,1", "2,1,1", "4,-2147483648,5", "5,10,10,9,99999999",
                                  ":BIG", "1,1", "99,0,", "2,0,"});
  for (int i = 0; i < 25; ++i) script += std::string("2,0,") + '\0';
  for (int i = 0; i < 105; ++i) script += ":M" + std::to_string(i) + '\0' + "1,1" + '\0' + "2,0," + '\0';
  const MapDefinitions d = ParseMapDefinitions(script);
  // Three places outside 1..50 and two far off the stage go (their
  // arithmetic would overflow); the entry naming place 99 keeps its
  // number but never shows; entries past 20 and maps past 100 go.
  EXPECT_EQ(d.places[2].x, 1);
  ASSERT_EQ(d.maps.size(), static_cast<size_t>(kMaxMaps));
  ASSERT_EQ(d.maps[0].entries.size(), static_cast<size_t>(kMaxMapEntries));
  EXPECT_EQ(d.maps[0].entries[0].place, 0);
  EXPECT_EQ(d.maps[0].entries[1].place, 2);
  EXPECT_EQ(d.places[4].x, kUnsetPlace);
  EXPECT_EQ(d.places[5].x, kUnsetPlace);
  EXPECT_EQ(d.diagnostics.size(), 5u + 1u + 7u + 6u);
  // Without ":POS" first no place is read; the maps still are.
  const MapDefinitions noPos = ParseMapDefinitions(NulLines({"1,5,5", ":A", "1,1", "1,0,"}));
  EXPECT_EQ(noPos.places[1].x, kUnsetPlace);
  EXPECT_EQ(noPos.maps.size(), 1u);
}

// Markers 32 x 32 (red, through a white mask), the second place's pop-up
// (green) with a face (blue), on a grey map.
std::map<std::string, Bitmap> MapPictures() {
  Bitmap ball(64, 32);
  ball.Fill(0xFFFFFF);
  CopyClipped(ball, 0, 0, Solid(32, 32, 0x0000FF), 0, 0, 32, 32);
  Bitmap place(192, 130);
  place.Fill(0xFFFFFF);
  CopyClipped(place, 0, 0, Solid(96, 130, 0x00FF00), 0, 0, 96, 130);
  return {{"mapbase1", Solid(800, 600, 0x808080)},
          {"map_ball", ball},
          {"mapp_02", place},
          {"mapf_01", Solid(20, 20, 0xFF0000)}};
}

const char* const kMapCtrl =
    ":POS\n1,100,100\n2,300,100,500,300\n3,500,400\n:HARBOUR\n1,1\n1,0,\n2,1,(V001=1)\n3,0,(V001=2)\n"
    ":STILL\n1,0\n1,0,\n:END\n";

bool Red(uint32_t c) { return (c & 0xFF) >= 0xF0 && (c & 0xFFFF00) == 0; }

TEST(MapScreen, MarkersByConditionPopUpAndTheChoiceInV550) {
  ScriptRun run({{"main", "!V001=1\n*map harbour\nafter\n\\\n"}, {"mapctrl", kMapCtrl}}, "", MapPictures());
  Engine& e = *run.engine;
  run.Step();
  ASSERT_EQ(run.e().engineMode, ModeMapScreen);
  EXPECT_EQ(run.vars().cells[1500], 1);
  EXPECT_EQ(run.vars().cells[1501], 0);
  EXPECT_EQ(run.vars().cells[1540], 3);
  const Bitmap& shown = run.backend.display.stage();
  EXPECT_TRUE(Red(PixelAt(shown, 110, 110)));
  EXPECT_TRUE(Red(PixelAt(shown, 310, 110)));
  EXPECT_EQ(PixelAt(shown, 510, 410), 0x808080u);  // its condition does not hold
  // Over the second marker its pop-up shows at (500, 300) with the face.
  e.PBMouseMove(300 - 8, 100 + 31);
  EXPECT_EQ(e.screens.map.hoveredEntry(), 2);
  EXPECT_EQ(PixelAt(shown, 550, 400), 0x00FE00u);  // green through a full mask
  EXPECT_EQ(PixelAt(shown, 505, 312), 0xFF0000u);
  // Off the markers (a hidden one is none) the map shows plain again.
  e.PBMouseMove(510, 410);
  EXPECT_EQ(e.screens.map.hoveredEntry(), 0);
  EXPECT_EQ(PixelAt(shown, 550, 400), 0x808080u);
  // A press on an empty part of the map does nothing.
  e.PBMouseDown(MouseButton::Left, 700, 500);
  run.backend.clock.Advance(1000);
  e.AppIdle();
  EXPECT_EQ(run.e().engineMode, ModeMapScreen);
  // Over the first marker: V550 = 1 half a second after the press.
  e.PBMouseMove(100, 100);
  e.PBMouseDown(MouseButton::Left, 100, 100);
  const int64_t pressed = run.backend.clock.NowMs();
  while (run.e().engineMode == ModeMapScreen && run.backend.clock.NowMs() < pressed + 2000) e.AppIdle();
  EXPECT_EQ(run.V(550), 1);
  EXPECT_GE(run.backend.clock.NowMs() - pressed, 500);
  EXPECT_LT(run.backend.clock.NowMs() - pressed, 560);
  run.StepUntilWait();
  EXPECT_EQ(run.Rows()[1], "  after");
}

TEST(MapScreen, ShownOnlyMapsAndUnknownNamesGoOnAtOnce) {
  ScriptRun run({{"main", "!V550=9\n*map still\n*map nowhere\n*map harbour\nafter\n\\\n"}, {"mapctrl", kMapCtrl}},
                "", MapPictures());
  run.Step();  // "still": drawn, not entered
  EXPECT_EQ(run.e().engineMode, ModeScript);
  EXPECT_EQ(PixelAt(run.backend.display.stage(), 400, 300), 0x808080u);
  run.Step();
  EXPECT_EQ(run.vars().cells[1501], -1);
  EXPECT_TRUE(run.Diagnosed("MAP:nowhere"));
  // With V001 = 0 only the first entry of "harbour" shows: the map is entered.
  run.Step();
  EXPECT_EQ(run.e().engineMode, ModeMapScreen);
  EXPECT_FALSE(run.engine->screens.map.visible(1));
  EXPECT_EQ(run.V(550), 9);
}

TEST(DatePlate, DigitsAndIconOverTheFrame) {
  // The plate: dark grey over a white mask; digit d is grey 20 d + 20.
  Bitmap plate(200, 160);
  plate.Fill(0xFFFFFF);
  CopyClipped(plate, 0, 0, Solid(200, 80, 0x303030), 0, 0, 200, 80);
  Bitmap digits(240, 64);
  digits.Fill(0xFFFFFF);
  for (int d = 0; d < 10; ++d) {
    const uint32_t g = 20 * d + 20;
    CopyClipped(digits, 24 * d, 0, Solid(24, 32, g | g << 8 | g << 16), 0, 0, 24, 32);
  }
  ScriptRun run({{"main", "*gra Sg00 0\n"}}, "", {{"sys_plate", plate}, {"sys_daynum", digits},
                                                  {"pl01", Solid(40, 20, 0x00FF00)}});
  Engine& e = *run.engine;
  run.Step();  // a red scene
  Variables& v = run.vars();
  auto digitAt = [&](int x) {
    // A mask of 255 gives the digit's grey times 255 / 256.
    const uint32_t c = PixelAt(e.stage.frameBitmap, x + 12, 8 + 8 + 16) & 0xFF;
    return c == 0x2F ? -1 : static_cast<int>((c + 1 - 20) / 20);
  };
  v.S(sysvar::kDatePlate) = 1;
  v.V(100) = 1225;
  v.V(101) = 1;
  e.stage.ShowStage(0);
  EXPECT_EQ(digitAt(608), 1);
  EXPECT_EQ(digitAt(632), 2);
  EXPECT_EQ(digitAt(696), 2);
  EXPECT_EQ(digitAt(720), 5);
  EXPECT_EQ(PixelAt(e.stage.frameBitmap, 592 + 25, 8 + 60), 0x00FF00u);
  EXPECT_EQ(PixelAt(e.stage.frameBitmap, 592 + 190, 8 + 70), 0x2F2F2Fu);
  EXPECT_EQ(PixelAt(e.stage.frameBitmap, 592 + 100, 8 + 100), 0x0000FFu);  // below the plate: the scene
  // 3/1: the month's and the day's units only; of a negative date the
  // minus signs are no digits and draw nothing.
  v.V(100) = 301;
  e.stage.ShowStage(0);
  EXPECT_EQ(digitAt(608), -1);
  EXPECT_EQ(digitAt(632), 3);
  EXPECT_EQ(digitAt(696), -1);
  EXPECT_EQ(digitAt(720), 1);
  v.V(100) = -507;
  e.stage.ShowStage(0);
  EXPECT_EQ(digitAt(608), -1);
  EXPECT_EQ(digitAt(632), 5);
  EXPECT_EQ(digitAt(696), -1);
  EXPECT_EQ(digitAt(720), 7);
  // S004 off: no plate.
  v.S(sysvar::kDatePlate) = 0;
  e.stage.ShowStage(0);
  EXPECT_EQ(PixelAt(e.stage.frameBitmap, 592 + 190, 8 + 70), 0x0000FFu);
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// The demo's morning, played headless from its start (a copy of the demo
// whose "main" goes straight there): presses bring it to the harbour map;
// the market is chosen, its marker is gone the next time, the quay ends the
// walk, and both credit rolls run to their end and hand over to the title
// within the minute after.
TEST(DemoMorning, MapChoosesTheWayAndTheCreditsRollToTheTitle) {
  test::TempDir out, game;
  test::BuildDemoWithMain(game.path(), "*gameinit\n*chain morning\n");
  std::string events;
  for (int t = 1000; t <= 6000; t += 500) events += std::to_string(t) + " key Return\n";
  events += "9000 click 340 248\n";  // the market
  for (int t = 10000; t <= 12000; t += 500) events += std::to_string(t) + " key Return\n";
  events += "14000 click 256 416\n";  // the quay
  for (int t = 15000; t <= 18000; t += 500) events += std::to_string(t) + " key Return\n";
  test::WriteText(out / "events.txt", events);
  auto run = [&](int ms) {
    const std::string state = out / ("s" + std::to_string(ms) + ".json");
    auto r = test::RunCommand(std::string(KV_ENGINE_PATH) + " --headless " + game.path() + " --run-ms " +
                              std::to_string(ms) + " --seed 3 --events " + (out / "events.txt") + " --config-dir " +
                              out.path() + " --save-dir " + (out / "save") + " --dump-state " + state);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return test::ReadText(state);
  };
  // One cell of the dump's "V" or "S" array.
  auto cell = [](const std::string& json, const char* array, int n) {
    size_t pos = json.find(std::string("\"") + array + "\":[");
    if (pos == std::string::npos) return -999999;
    pos = json.find('[', pos) + 1;
    for (int i = 0; i < n; ++i) pos = json.find(',', pos) + 1;
    return std::atoi(json.c_str() + pos);
  };
  const std::string onMap = run(8000);
  EXPECT_NE(onMap.find("\"engineMode\":4"), std::string::npos);
  EXPECT_EQ(cell(onMap, "S", 4), 1);  // the date plate shows
  // The quay is entry 1; the market (V022) was visited before.
  const std::string chosen = run(14800);
  EXPECT_EQ(cell(chosen, "V", 550), 1);
  EXPECT_EQ(cell(chosen, "V", 22), 1);
  EXPECT_NE(chosen.find("\"engineMode\":0"), std::string::npos);
  const std::string atTitle = run(70000);
  for (const char* field : {"\"scriptName\":\"stitle\"", "The market wakes before the town", "Goodbye, Lighthouse Town"})
    EXPECT_NE(atTitle.find(field), std::string::npos) << field;
  EXPECT_EQ(cell(atTitle, "S", 4), 0);
}

}  // namespace
}  // namespace kv
