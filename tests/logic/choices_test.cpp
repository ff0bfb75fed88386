/*
 * Tests how choices open, hover, decide and restore the picture: select plates in the window and
 * full-screen layouts, clickmap regions read from the "map" definition script, recording and
 * replay of decisions, cancel labels, skip and auto stopping, and choice sounds. Each test builds
 * a ChoiceRun, a ScriptRun with this file's layout config and generated pictures. It steps the run
 * until a choice is open, then drives the engine with mouse moves, clicks, keys and timer ticks.
 * Checks read the choice state, variables and pixels of the frame, screen and highlight bitmaps,
 * where a full byte drawn through a white mask reads 0xFE.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/system_vars.h"
#include "data/archive.h"
#include "graphics/blend.h"
#include "script_test_support.h"
#include "wady_encoder.h"

namespace kv {
namespace {

using test::PixelAt;
using test::ScriptRun;
using test::Solid;

// The window sits at y 400, 800 x 200; the TX2 values set the full-screen text rows, whose pitch
// 36 and offset 20 put full-screen row 1 at 1 * 36 + 20 = 56 in the full-screen test.
constexpr const char* kConfig =
    "TXW_OFS_X:0\nTXW_OFS_Y:400\nTXW_SIZE_X:800\nTXW_SIZE_Y:200\nFONT_SIZE:20\n"
    "TX_OFS_X:10\nTX_OFS_Y:10\nTX_PITCH_X:10\nTX_PITCH_Y:40\nMOJI_MAX_X:20\nMOJI_MAX_Y:4\n"
    "TX2_OFS_X:40\nTX2_OFS_Y:20\nTX2_PITCH_X:12\nTX2_PITCH_Y:36\nMOJI_MAX2_X:30\nMOJI_MAX2_Y:10\n";

// Colours are packed with red in the low byte, so kYellow, red plus green, is 0x00FFFF.
constexpr uint32_t kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00FF00, kYellow = 0x00FFFF, kGrey = 0x808080;

// Builds a picture twice the given height: the colour on top and a white mask below, the stacked
// layout that DrawStackedMasked draws. Example: Stacked(400, 40, kRed) is 400 x 80 with rows 40 to
// 79 white.
Bitmap Stacked(int width, int height, uint32_t colour) {
  Bitmap b = Solid(width, 2 * height, colour);
  // Three bytes per pixel; the size_t cast keeps 3 * width out of int arithmetic.
  for (int r = height; r < 2 * height; ++r) std::memset(b.Row(r), 0xFF, 3 * static_cast<size_t>(width));
  return b;
}

// Plates 400 x 40 (red, lit blue) for the window layout and 500 x 30 (green,
// lit yellow) for the full-screen one; the parts sheets of the click map: the
// first green with a yellow corner and a red patch (a colour region), the
// second grey.
std::map<std::string, Bitmap> Pictures() {
  // The sheet covers the whole 800 x 600 stage, so a region's highlight is copied from the same
  // coordinates it covers on screen.
  Bitmap parts = Solid(800, 600, kGreen);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 50; ++x) std::memcpy(parts.Row(y) + 3 * x, "\x00\xff\xff", 3);
  // This patch, x 10 to 59 and y 540 to 589, is what the "$F00" region matches: (20, 560) hovers
  // option 4, while (70, 560), just outside, hovers nothing.
  for (int y = 540; y < 590; ++y)
    for (int x = 10; x < 60; ++x) std::memcpy(parts.Row(y) + 3 * x, "\x00\x00\xf4", 3);  // F4 & F0 = F0: red
  // Every plate is Stacked, so its whole mask is white and a red plate shows as 0x0000FE on the
  // frame.
  return {{"sys_sw", Stacked(400, 40, kRed)},        {"sys_sw2", Stacked(400, 40, kBlue)},
          {"sys_sw_m1", Stacked(500, 30, kGreen)},   {"sys_sw_m1om", Stacked(500, 30, kYellow)},
          {"parts", parts},                          {"second", Solid(800, 600, kGrey)}};
}

// Sections of the definition script "map".
constexpr const char* kMap =
    ":harbour\n4\n*door,100,100,200,200\nQuay,400,300,300,200\n#sign,500,400,600,500,0,0,50,50,700,0\n$F00,3\n"
    ":harbourside\n1\nx,0,0,10,10\n";

// Runs "main" with the "map" definition script beside it, so clickmap commands can find their
// sections.
struct ChoiceRun : ScriptRun {
  explicit ChoiceRun(const std::string& main, const std::string& events = "")
      : ScriptRun({{"main", main}, {"map", kMap}}, kConfig, Pictures(), events) {}
  Choices& choices() { return engine->choices; }
  Stage& stage() { return engine->stage; }
  // Steps until a choice is open (true) or the script has ended.
  bool StepToChoice(int n = 200) {
    // Stops after n steps or as soon as choiceState turns non-zero; clickWait and waitTicks are
    // cleared before each step so text pauses and timed waits never hold up the run.
    for (int i = 0; i < n && e().choiceState == 0; ++i) {
      // Returns false once the current line is done and the read position has reached the script's
      // end, so a script that opens no choice does not spin through all n steps.
      if (e().lineDone && e().readPos >= engine->loader.scriptSize()) return false;
      e().clickWait = 0;
      e().waitTicks = 0;
      Step();
    }
    return e().choiceState != 0;
  }
  void Move(int x, int y) { engine->OnMouseMove(x, y, {}); }
  // Moves first so the hover matches the click point; clickCooldown is zeroed so clicks made in
  // quick succession within one test are not dropped.
  void Click(int x, int y) {
    Move(x, y);
    e().clickCooldown = 0;
    engine->OnMouseDown(MouseButton::Left, x, y, {});
  }
  // Returns the 1-based option under the point, or 0 when none.
  int HoverAt(int x, int y) {
    Move(x, y);
    return choices().hovered();
  }
};

// Each option sets V001, and the line after the group sets V002 to V001 + 10, so choosing "Middle"
// leaves V001 = 2 and V002 = 12.
constexpr const char* kThree = "*select\n{Left\n!V001=1\n{Middle\n!V001=2\n{Right\n!V001=3\n}\n!V002=V001+10\n";

// Compares raw 3-byte pixels row by row over [top, bottom) x [left, left + Width); an empty
// rectangle compares equal.
bool SameArea(const Bitmap& a, const Bitmap& b, const Rect& r) {
  for (int y = r.top; y < r.bottom; ++y)
    if (std::memcmp(a.Row(y) + 3 * r.left, b.Row(y) + 3 * r.left, 3 * static_cast<size_t>(r.Width())) != 0)
      return false;
  return true;
}

// --- select in the window layout --------------------------------------------

TEST(SelectWindowLayout, RowsAndTheirHoverLimits) {
  ChoiceRun run(kThree);
  ASSERT_TRUE(run.StepToChoice());
  EXPECT_EQ(run.e().choiceState, 1);
  EXPECT_EQ(run.choices().optionCount(), 3);
  // The block of 50-high rows is centred on y 234: three rows give 234 - 25 * 3 = 159, and the
  // loop below checks 1, 2 and 4 rows giving 209, 184 and 134.
  EXPECT_EQ(run.choices().rowTop(), 159);
  struct Case {
    int x, y, option;
  } cases[] = {{195, 184, 0}, {196, 184, 1}, {603, 184, 1}, {604, 184, 0}, {400, 159, 0}, {400, 160, 1},
               {400, 208, 1}, {400, 209, 2}, {400, 308, 3}, {400, 309, 0}, {400, 20, 0}};
  // The hover bounds are not the plate's 200 to 600: x from 196 to 603 counts, y 159 misses row 1
  // and 160 hits it, and 309 is past row 3.
  for (const Case& c : cases) EXPECT_EQ(run.HoverAt(c.x, c.y), c.option) << c.x << "," << c.y;

  for (auto [options, top] : {std::pair{1, 209}, std::pair{2, 184}, std::pair{4, 134}}) {
    std::string script = "*select\n";
    for (int i = 0; i < options; ++i) script += "{o\n";
    ChoiceRun other(script + "}\n");
    ASSERT_TRUE(other.StepToChoice());
    EXPECT_EQ(other.choices().rowTop(), top) << options;
  }
}

TEST(SelectWindowLayout, PlatesLabelsHoverRepaintAndTheDecision) {
  ChoiceRun run(kThree);
  // A copy, taken before the choice opens, while frame below is a reference that the plates
  // change.
  const Bitmap before = run.stage().frameBitmap;
  ASSERT_TRUE(run.StepToChoice());
  const Bitmap& frame = run.stage().frameBitmap;
  const Bitmap& lit = run.choices().highlightFrame();
  // Plates centred at x0 = 200, one per row; the lit frame has the lit plates.
  for (int row = 0; row < 3; ++row) {
    // x 201 lies just inside the plate drawn from x0 = 200.
    EXPECT_EQ(PixelAt(frame, 201, 160 + 50 * row), 0x0000FEu) << row;
    EXPECT_EQ(PixelAt(lit, 201, 160 + 50 * row), 0xFE0000u) << row;
  }
  // Over the frame as it was: the plates, and the labels centred on x = 400
  // at 40 / 2 - 20 / 2 - 5 = 5 below each row's top, in the default colour.
  Bitmap expected = before;
  // Rebuilds the expected frame by hand, plate then label per row at top 159 + 50 * row.
  const Bitmap plate = Stacked(400, 40, kRed);
  for (auto [row, label] : {std::pair{0, "Left"}, std::pair{1, "Middle"}, std::pair{2, "Right"}}) {
    DrawStackedMasked(expected, 200, plate, 159 + 50 * row);
    run.engine->glyphs.DrawStringCentred(label, 400, 159 + 50 * row + 5, expected, 0, 0xFFFFFF, 10);
  }
  EXPECT_TRUE(SameArea(frame, expected, {0, 0, 800, 600}));
  // Opening the choice leaves the previous frame untouched, and the screen shows the plated frame
  // straight away.
  EXPECT_TRUE(SameArea(run.stage().previousFrameBitmap, before, {0, 0, 800, 600}));
  EXPECT_TRUE(SameArea(run.stage().screen, frame, {0, 0, 800, 600}));

  run.Move(400, 234);  // row 2 lights up on the screen; the frame stays plain
  EXPECT_EQ(PixelAt(run.stage().screen, 201, 210), 0xFE0000u);
  EXPECT_EQ(PixelAt(run.stage().screen, 201, 160), 0x0000FEu);
  // The hovered row's repaint on screen matches the highlight frame over this whole rectangle.
  EXPECT_TRUE(SameArea(run.stage().screen, lit, {180, 209, 620, 259}));
  EXPECT_EQ(PixelAt(frame, 201, 210), 0x0000FEu);

  const int64_t start = run.backend.clock.NowMs();
  run.Click(400, 234);
  // Four blink steps 100 ms apart, then the frame as it was.
  EXPECT_EQ(run.backend.clock.NowMs() - start, 300);
  // Four blink steps 100 ms apart take three gaps, hence 300 ms; afterwards the choice is closed,
  // busy is cleared and both frame and screen are back to the picture before the choice.
  EXPECT_EQ(run.e().choiceState, 0);
  EXPECT_FALSE(run.e().busy);
  EXPECT_TRUE(SameArea(run.stage().frameBitmap, before, {0, 0, 800, 600}));
  EXPECT_TRUE(SameArea(run.stage().screen, before, {0, 0, 800, 600}));
  // Ten steps run the chosen branch and the line after the group.
  for (int i = 0; i < 10; ++i) run.Step();
  EXPECT_EQ(run.V(1), 2);
  EXPECT_EQ(run.V(2), 12) << "the branch ends at the next option and the script goes on after the group";
}

TEST(SelectWindowLayout, AClickOffTheRowsDecidesNothingAndTheWindowPageIsClearedAfter) {
  ChoiceRun run("Which way?\n*select\n{Left\n!V001=1\n{Right\n!V001=2\n}\n");
  ASSERT_TRUE(run.StepToChoice());
  // The text "Which way?" is on the window page when the choice opens.
  EXPECT_FALSE(run.Rows().empty());
  // (100, 100) lies above every row, so the choice stays open.
  run.Click(100, 100);
  EXPECT_EQ(run.e().choiceState, 1);
  // y 190 lies in row 1, which spans 160 to 208 with two options centred on 234.
  run.Click(400, 190);
  EXPECT_EQ(run.e().choiceState, 0);
  EXPECT_TRUE(run.Rows().empty()) << "the open window starts a new page";
  run.Step();
  EXPECT_EQ(run.V(1), 1);
}

TEST(SelectOptions, ConditionsDropOptionsAndTheRestAreNumberedWithoutGaps) {
  for (int flag : {0, 1}) {
    ChoiceRun run("!F001=" + std::to_string(flag) +
                  "\n*select\n{Apple\n!V001=1\n{(F001=1)Yes\n!V001=2\n{Pear\n!V001=3\n}\n");
    ASSERT_TRUE(run.StepToChoice());
    const Choices& c = run.choices();
    // option() numbers the kept options from 1 without gaps, so with the flag off "Pear" moves up
    // to number 2.
    ASSERT_EQ(c.optionCount(), flag ? 3 : 2);
    EXPECT_EQ(c.option(2)->label, flag ? "Yes" : "Pear");
    EXPECT_EQ(c.option(c.optionCount())->label, "Pear");
    // rowTop + 75 is the middle of the second 50-high row; with the flag off that row is "Pear",
    // so V001 becomes 3.
    run.Click(400, run.choices().rowTop() + 75);  // the second row
    run.Step();
    EXPECT_EQ(run.V(1), flag ? 2 : 3) << flag;
  }
}

TEST(SelectOptions, StringSlotLabelsAndTheLimits) {
  // "*string 3 North" fills slot 3; "$x" and a bare "$" fall back to slot 0, and a label not
  // starting with "$" is kept as written.
  ChoiceRun run("*string 3 North\n*select\n{$3\n{$x\n{$\n{plain $1\n}\n");
  ASSERT_TRUE(run.StepToChoice());
  const Choices& c = run.choices();
  ASSERT_EQ(c.optionCount(), 4);
  EXPECT_EQ(c.option(1)->label, "North");
  EXPECT_EQ(c.option(2)->label, "Aoi") << "not a digit: slot 0";
  EXPECT_EQ(c.option(3)->label, "Aoi");
  EXPECT_EQ(c.option(4)->label, "plain $1");
  // Numbers past optionCount() give nullptr.
  EXPECT_EQ(c.option(5), nullptr);

  // Forty options: the first 32 are read; the rows lie far off the stage.
  std::string many = "*select\n";
  // Each option sets V001 to its own number, so V001 later shows which option was decided.
  for (int i = 1; i <= 40; ++i) many += "{o" + std::to_string(i) + "\n!V001=" + std::to_string(i) + "\n";
  ChoiceRun forty(many + "}\n" + std::string(70, 'x') + "\n");
  ASSERT_TRUE(forty.StepToChoice());
  EXPECT_EQ(forty.choices().optionCount(), 32);
  // 234 - 25 * 32 = -566: the first rows lie above the stage.
  EXPECT_EQ(forty.choices().rowTop(), 234 - 25 * 32);
  // The last row lies below the stage, where the window sends no presses:
  // the stage's own handlers take it.
  forty.engine->PBMouseMove(400, 234 - 25 * 32 + 50 * 31 + 25);
  forty.e().clickCooldown = 0;
  forty.engine->PBMouseDown(MouseButton::Left, 400, 234 - 25 * 32 + 50 * 31 + 25);
  forty.Step();
  EXPECT_EQ(forty.V(1), 32);

  // An empty group: a choice no click decides.
  ChoiceRun empty("*select\n}\n!V001=1\n");
  // A group with no options still opens a choice; a click on it decides nothing and is diagnosed.
  ASSERT_TRUE(empty.StepToChoice());
  EXPECT_EQ(empty.choices().optionCount(), 0);
  empty.Click(400, 234);
  EXPECT_EQ(empty.e().choiceState, 1);
  EXPECT_TRUE(empty.Diagnosed("no options"));
}

TEST(SelectWindowLayout, UpAndDownMoveThePointerFromRowToRow) {
  ChoiceRun run(kThree);
  ASSERT_TRUE(run.StepToChoice());
  struct Step {
    int key, hovered;
  } steps[] = {{key::Down, 3}, {key::Down, 3}, {key::Up, 2}, {key::Up, 1}, {key::Up, 1}, {key::Down, 2}};
  for (const Step& s : steps) {
    run.engine->OnKeyDown(s.key, {});
    // The pointer is warped 31 below the hovered row's top, at 159 + 31 for row 1.
    const int y = 159 + 31 + 50 * (s.hovered - 1);
    EXPECT_EQ(run.choices().hovered(), s.hovered);
    // The plate's right edge (200 + 400) less 7.
    EXPECT_EQ(run.backend.display.pointerX(), 593);
    EXPECT_EQ(run.backend.display.pointerY(), y);
    // The engine's record of the last mouse position follows the warp too.
    EXPECT_EQ(run.engine->mouse.lastMouseX, 593);
    EXPECT_EQ(run.engine->mouse.lastMouseY, y);
  }
  // Enter presses where the pointer is.
  run.engine->OnChar("\r");
  EXPECT_EQ(run.e().choiceState, 0);
  run.Step();
  EXPECT_EQ(run.V(1), 2);
}

// --- select in the full-screen layout ---------------------------------------

TEST(SelectFullScreen, PlatesOnTheTextRowsFromTheCurrentOne) {
  // "*mode 1" switches to the full-screen layout, where a choice opens with state 2 and plates
  // start on the text row after the current one.
  ChoiceRun run("*mode 1\nLine one.\n*select\n{A\n!V001=1\n{B\n!V001=2\n}\n");
  ASSERT_TRUE(run.StepToChoice());
  EXPECT_EQ(run.e().choiceState, 2);
  // Row 1: y = 1 * 36 + 20; x from (800 - 500) / 2; 30 high.
  const Choices& c = run.choices();
  EXPECT_EQ(c.option(1)->rect.top, 56);
  EXPECT_EQ(c.option(1)->rect.left, 150);
  EXPECT_EQ(c.option(1)->rect.bottom, 86);
  EXPECT_EQ(PixelAt(run.stage().frameBitmap, 151, 57), 0x00FE00u);
  struct Case {
    int x, y, option;
  } cases[] = {{400, 56, 0}, {400, 57, 1}, {150, 70, 0}, {151, 70, 1}, {649, 70, 1}, {400, 100, 2}, {400, 122, 0}};
  // Top and left edges miss while the next pixel hits: y 56 and x 150 give 0, 57 and 151 give
  // option 1; row 2 spans from 92, so y 100 hits it and its bottom edge 122 misses.
  for (const Case& k : cases) EXPECT_EQ(run.HoverAt(k.x, k.y), k.option) << k.x << "," << k.y;
  run.Move(400, 100);
  // The hovered row 2 shows its lit plate, kYellow through the mask, while row 1 stays green.
  EXPECT_EQ(PixelAt(run.stage().screen, 151, 93), 0x00FEFEu);
  EXPECT_EQ(PixelAt(run.stage().screen, 151, 57), 0x00FE00u);
  // Up goes to the option above, as the pad's d-pad does.
  run.engine->OnKeyDown(key::Up, {});
  // Up warps the pointer once, onto option 1.
  EXPECT_EQ(run.backend.display.warpCount(), 1);
  EXPECT_EQ(run.choices().hovered(), 1);

  run.Click(400, 100);
  EXPECT_EQ(run.e().choiceState, 0);
  EXPECT_TRUE(run.Rows().empty());
  // After the decision the plate area of the frame is restored from the text page bitmap.
  EXPECT_EQ(PixelAt(run.stage().frameBitmap, 151, 57), PixelAt(run.stage().textPageBitmap, 151, 57));
  run.Step();
  EXPECT_EQ(run.V(1), 2);
}

// --- Recording and replay ----------------------------------------------------

constexpr const char* kThreeRounds =
    "*rec\n"
    ":round\n"
    "*select\n{a1\n!V001=V001*10+1\n{a2\n!V001=V001*10+2\n}\n"
    "*select\n{b1\n!V001=V001*10+1\n{b2\n!V001=V001*10+2\n}\n"
    "*select\n{c1\n!V001=V001*10+1\n{c2\n!V001=V001*10+2\n{c3\n!V001=V001*10+3\n}\n"
    "!V002=V002+1\n"
    "*if (V002=1) !S151=2;S153=0;V003=V001;V001=0\n"
    "*if (V002=1) round\n"
    "*select\n{d1\n!V004=1\n{d2\n!V004=2\n}\n";

TEST(ChoiceRecording, ThreeDecisionsRecordedThenReplayedAndRecordingGoesOn) {
  ChoiceRun run(kThreeRounds);
  // rowTop + 50 * row - 25 is the middle of the given 1-based row, so the first round decides rows
  // 2, 1 and 3 in turn.
  for (int row : {2, 1, 3}) {
    ASSERT_TRUE(run.StepToChoice());
    run.Click(400, run.choices().rowTop() + 50 * row - 25);
  }
  EXPECT_EQ(run.vars().S(sysvar::kRecordCount), 3);
  EXPECT_EQ(run.choices().recordList()[0], 2);
  EXPECT_EQ(run.choices().recordList()[1], 1);
  EXPECT_EQ(run.choices().recordList()[2], 3);

  // The second round decides by itself, blinking 14 steps each time.
  const int64_t start = run.backend.clock.NowMs();
  ASSERT_TRUE(run.StepToChoice());
  // Each of the three replayed decisions blinks 14 steps 100 ms apart, 13 gaps or 1300 ms, with no
  // player input.
  EXPECT_EQ(run.backend.clock.NowMs() - start, 3 * 1300);
  // V001 is built as digits, 0 * 10 + 2, then 21, then 213; V003 kept the first round's value and
  // the replay rebuilt the same number.
  EXPECT_EQ(run.V(3), 213);
  EXPECT_EQ(run.V(1), 213);
  EXPECT_EQ(run.vars().S(sysvar::kRecordState), 1);
  EXPECT_EQ(run.vars().S(sysvar::kRecordCount), 3) << "replayed decisions are not recorded again";
  EXPECT_EQ(run.vars().S(sysvar::kReplayPosition), 3);

  // The next choice waits for the player and records as entry 4.
  EXPECT_EQ(run.choices().option(1)->label, "d1");
  // The middle of row 2 decides "d2", recorded as the fourth entry.
  run.Click(400, run.choices().rowTop() + 75);
  EXPECT_EQ(run.vars().S(sysvar::kRecordCount), 4);
  EXPECT_EQ(run.choices().recordList()[3], 2);
}

// From states 0 and 1, *rec starts a fresh recording with count and position 0; in state 2 it
// keeps the recorded count of 5 and rewinds the replay position to 0.
TEST(ChoiceRecording, RecStartsARecordedRunOrRestartsTheReplay) {
  struct Case {
    int32_t state, recorded, position;
    int32_t stateAfter, recordedAfter, positionAfter;
  } cases[] = {{0, 5, 2, 1, 0, 0}, {1, 5, 2, 1, 0, 0}, {2, 5, 2, 2, 5, 0}};
  for (const Case& c : cases) {
    ChoiceRun run("*rec\n");
    run.vars().S(sysvar::kRecordState) = c.state;
    run.vars().S(sysvar::kRecordCount) = c.recorded;
    run.vars().S(sysvar::kReplayPosition) = c.position;
    run.Step();
    EXPECT_EQ(run.vars().S(sysvar::kRecordState), c.stateAfter) << c.state;
    EXPECT_EQ(run.vars().S(sysvar::kRecordCount), c.recordedAfter) << c.state;
    EXPECT_EQ(run.vars().S(sysvar::kReplayPosition), c.positionAfter) << c.state;
  }
}

// The "*go top" loop reopens the same two-option choice after each decision, so every decideB call
// adds one entry.
TEST(ChoiceRecording, TheListHolds4096EntriesAndBadPositionsEndTheReplay) {
  ChoiceRun run(":top\n*select\n{A\n!V001=1\n{B\n!V001=2\n}\n*go top\n");
  Variables& v = run.vars();
  const auto decideB = [&] {
    EXPECT_TRUE(run.StepToChoice());
    run.Click(400, run.choices().rowTop() + 75);
  };
  // Starting one short of the 4096-entry limit: the next decision fills the last slot, index 4095,
  // with 2.
  v.S(sysvar::kRecordState) = 1;
  v.S(sysvar::kRecordCount) = 4095;
  decideB();
  EXPECT_EQ(v.S(sysvar::kRecordCount), 4096);
  EXPECT_EQ(run.choices().recordList()[4095], 2);
  decideB();
  EXPECT_EQ(v.S(sysvar::kRecordCount), 4096) << "a full list takes no more";
  EXPECT_TRUE(run.Diagnosed("record list is full"));

  // The last entry replays; then recording resumes.
  v.S(sysvar::kRecordState) = 2;
  v.S(sysvar::kReplayPosition) = 4095;
  // Position 4095 replays the last entry; the replay then ends at position 4096, recording resumes
  // in state 1, and the loop stops at the next, player-decided choice.
  ASSERT_TRUE(run.StepToChoice());  // the replayed choice is decided within the step
  EXPECT_EQ(v.S(sysvar::kRecordState), 1);
  EXPECT_EQ(v.S(sysvar::kReplayPosition), 4096);
  EXPECT_EQ(run.choices().option(1)->label, "A");

  struct Case {
    int32_t recorded, position;
    int32_t recordedAfter;
  } cases[] = {{9999, 4096, 4096}, {3, 3, 3}, {3, -1, 3}};
  for (const Case& c : cases) {
    // The middle of row 1 decides the open choice so the next loop can open a fresh one.
    run.Click(400, run.choices().rowTop() + 25);  // leave the open choice
    v.S(sysvar::kRecordState) = 2;
    v.S(sysvar::kRecordCount) = c.recorded;
    v.S(sysvar::kReplayPosition) = c.position;
    ASSERT_TRUE(run.StepToChoice());
    EXPECT_EQ(run.e().choiceState, 1) << "nothing to replay: the player chooses";
    EXPECT_EQ(v.S(sysvar::kRecordState), 1);
    EXPECT_EQ(v.S(sysvar::kRecordCount), c.recordedAfter);
  }

  // An entry that names no option of this choice ends the replay there.
  ChoiceRun fresh(":top\n*select\n{A\n!V001=1\n{B\n!V001=2\n}\n*go top\n");
  fresh.vars().S(sysvar::kRecordState) = 2;
  fresh.vars().S(sysvar::kRecordCount) = 2;
  ASSERT_TRUE(fresh.StepToChoice());
  EXPECT_EQ(fresh.e().choiceState, 1);
  EXPECT_EQ(fresh.vars().S(sysvar::kRecordState), 1);
  EXPECT_EQ(fresh.vars().S(sysvar::kRecordCount), 0);
  EXPECT_TRUE(fresh.Diagnosed("recorded entry 1"));
}

// --- clickmap ----------------------------------------------------------------

constexpr const char* kHarbourGroup =
    "*clickmap harbour\n{\n!V001=1\n{Pier\n!V001=2\n{(F002=1)\n!V001=3\n{\n!V001=4\n{@5\n!V001=5\n}\n!V002=1\n";
// The parts sheet is loaded first so region highlights have a source.
const std::string kHarbour = std::string("*partsload parts\n") + kHarbourGroup;

TEST(ClickMap, RegionsFromTheDefinitionAndTheGroup) {
  for (int flag : {0, 1}) {
    ChoiceRun run("!F002=" + std::to_string(flag) + "\n" + kHarbour);
    ASSERT_TRUE(run.StepToChoice());
    EXPECT_EQ(run.e().choiceState, 4);
    const Choices& c = run.choices();
    // Five options: the four regions of "harbour" and the group's fifth head, which becomes the
    // timeout option.
    ASSERT_EQ(c.optionCount(), 5);
    EXPECT_EQ(c.option(1)->label, "*door");
    EXPECT_EQ(c.option(2)->label, "Pier") << "the head's text replaces the label";
    // "Quay" is given as 400,300,300,200, yet its left edge comes out at 300.
    EXPECT_EQ(c.option(2)->rect.left, 300) << "corners given in reverse order";
    EXPECT_TRUE(c.option(3)->secondRect);
    EXPECT_EQ(c.option(3)->destX, 700);
    EXPECT_EQ(c.option(4)->keyColour, 0xF00000u);
    EXPECT_EQ(c.timeoutOption(), 5);
    EXPECT_EQ(c.timeoutTicks(), 100);
    struct Case {
      int x, y, option, cursor;
    } cases[] = {{150, 150, 1, 0}, {100, 150, 0, 0},          {199, 199, 1, 0}, {350, 250, 2, 0},
                 {550, 450, flag ? 3 : 0, 0}, {20, 560, 4, 32}, {70, 560, 0, 0}, {900, 900, 0, 0}};
    for (const Case& k : cases) {
      EXPECT_EQ(run.HoverAt(k.x, k.y), k.option) << flag << ": " << k.x << "," << k.y;
      EXPECT_EQ(c.cursor(), k.cursor) << k.x << "," << k.y;
    }
  }
}

TEST(ClickMap, HighlightsComeFromThePartsSheetAndGoAgain) {
  ChoiceRun run("!F002=1\n" + kHarbour);
  ASSERT_TRUE(run.StepToChoice());
  // A copy, so later checks can see that hovering changes only the screen and never the frame.
  const Bitmap frame = run.stage().frameBitmap;
  const Bitmap& screen = run.stage().screen;
  run.Move(150, 150);  // "*door": its rectangle from the parts sheet
  EXPECT_EQ(PixelAt(screen, 150, 150), kGreen);
  EXPECT_TRUE(SameArea(run.stage().frameBitmap, frame, {0, 0, 800, 600}));
  run.Move(550, 450);  // "#sign": also the sheet's corner at (700, 0)
  // Moving to another region puts the previous region's screen pixels back from the frame.
  EXPECT_EQ(PixelAt(screen, 150, 150), PixelAt(frame, 150, 150));
  EXPECT_EQ(PixelAt(screen, 550, 450), kGreen);
  EXPECT_EQ(PixelAt(screen, 710, 10), kYellow);
  run.Move(350, 250);  // a plain label: a box centred in the region
  EXPECT_TRUE(SameArea(screen, frame, {500, 400, 600, 500}));
  EXPECT_TRUE(SameArea(screen, frame, {700, 0, 750, 50})) << "the second rectangle goes with its region";
  const ChoiceOption& pier = *run.choices().option(2);
  // The expected width is 4 * 8 + 32 for the four letters of "Pier"; the box is centred on the
  // region's middle (350, 250), so its left edge is 350 - 64 / 2.
  EXPECT_EQ(pier.labelWidth, 4 * 8 + 32);
  EXPECT_EQ(pier.labelX, 350 - 32);
  EXPECT_EQ(pier.labelY, 250 - 12);
  EXPECT_EQ(PixelAt(screen, pier.labelX, pier.labelY), 0xF0E0D0u);
  run.Move(20, 560);  // a colour region draws nothing
  EXPECT_TRUE(SameArea(screen, frame, {0, 0, 800, 600}));
}

TEST(ClickMap, ADecisionTakesTheBranchAndRestoresTheRegionFromTheSecondSheet) {
  for (bool second : {false, true}) {
    // With "parts,second" the second sheet is loaded as well, and the decision restores the chosen
    // region from that grey sheet instead of leaving the frame as it was.
    ChoiceRun run(std::string(second ? "*partsload parts,second\n" : "*partsload parts\n") + kHarbourGroup);
    ASSERT_TRUE(run.StepToChoice());
    EXPECT_EQ(run.vars().S(sysvar::kSecondPartsSheet), second ? 1 : 0);
    const Bitmap frame = run.stage().frameBitmap;
    run.Click(150, 150);
    EXPECT_EQ(run.e().choiceState, 0);
    // The decision clears the second-sheet flag whichever way the choice opened.
    EXPECT_EQ(run.vars().S(sysvar::kSecondPartsSheet), 0);
    EXPECT_EQ(PixelAt(run.stage().frameBitmap, 150, 150), second ? kGrey : PixelAt(frame, 150, 150));
    EXPECT_EQ(PixelAt(run.stage().screen, 150, 150), PixelAt(run.stage().frameBitmap, 150, 150));
    for (int i = 0; i < 10; ++i) run.Step();
    EXPECT_EQ(run.V(1), 1);
    EXPECT_EQ(run.V(2), 1);
  }
}

TEST(ClickMap, TheTimeoutOptionIsTakenAfterItsTicks) {
  ChoiceRun run(kHarbour);
  ASSERT_TRUE(run.StepToChoice());
  run.Move(150, 150);
  // 99 timer ticks leave one tick on the timeout; the 100th decides option 5.
  for (int i = 0; i < 99; ++i) run.engine->Timer1Timer();
  EXPECT_EQ(run.e().choiceState, 4);
  EXPECT_EQ(run.choices().timeoutTicks(), 1);
  run.engine->Timer1Timer();
  EXPECT_EQ(run.e().choiceState, 0);
  EXPECT_EQ(PixelAt(run.stage().screen, 150, 150), PixelAt(run.stage().frameBitmap, 150, 150))
      << "the highlight goes with the choice";
  for (int i = 0; i < 10; ++i) run.Step();
  EXPECT_EQ(run.V(1), 5);
  EXPECT_EQ(run.V(2), 1);
  // The timeout option's own region cannot be clicked, and a select has no timeout.
  EXPECT_EQ(run.choices().timeoutTicks(), 0);
}

// An unknown or empty section name opens no choice: the group's branches are skipped, V001 stays 0
// and the line after the group sets V002.
TEST(ClickMap, AMissingSectionOpensNoChoiceAndTheScriptGoesOn) {
  for (const char* name : {"nowhere", ""}) {
    ChoiceRun run(std::string("*clickmap ") + name + "\n{\n!V001=1\n{\n!V001=2\n}\n!V002=1\n");
    for (int i = 0; i < 10; ++i) run.Step();
    EXPECT_EQ(run.e().choiceState, 0);
    EXPECT_EQ(run.V(1), 0);
    EXPECT_EQ(run.V(2), 1);
    EXPECT_TRUE(run.Diagnosed("no choice opens")) << name;
  }
  // The name is a prefix of the section's, in any case.
  ChoiceRun prefix("*clickmap HARBOURS\n{\n!V001=1\n}\n");
  // "HARBOURS" is longer than "harbour" but a prefix of "harbourside", so that section's one
  // region, labelled "x", is used.
  ASSERT_TRUE(prefix.StepToChoice());
  EXPECT_EQ(prefix.choices().optionCount(), 1);
  EXPECT_EQ(prefix.choices().option(1)->label, "x");
}

TEST(ClickMap, MalformedDefinitionsAndGroupsOpenSafely) {
  std::string forty = ":m\n40\n";
  // Forty regions, each a 20-wide strip.
  for (int i = 0; i < 40; ++i) forty += "*r,0,0," + std::to_string(20 * i + 20) + ",600\n";
  struct Case {
    std::string map, group;
    int options;
  } cases[] = {
      {":m\n-3\n*a,1,1,9,9\n", "{\n}\n", 1},                     // no regions, one head
      {":m\n99\nx,0,0,800,600\n", "{\n}\n", 1},                  // fewer lines than counted
      {forty, "{\n}\n", 32},                                      // only 32 regions are read
      {":m\n3\n#,1\n$\n,,,,\n", "{\n{\n{\n}\n", 3},              // short fields
      {":m\n", "{\n}\n", 1},                                       // no count line
      {":m\n2\n*a,10,10,90,90\n*b,100,100,190,190\n", "{(V1=1)\n{(\n}\n", 2},  // broken conditions
      {":m\n1\n*a,10,10,90,90\n", "{@99999999999\n{@-5\n{\n", 3},  // no "}" at all
  };
  for (const Case& c : cases) {
    ScriptRun run({{"main", "*partsload parts\n*clickmap m\n" + c.group}, {"map", c.map}}, kConfig, Pictures());
    // At most five steps to open the choice; the mouse sweep, timer ticks and click that follow
    // reach coordinates off the stage and must all run through without failing.
    for (int i = 0; i < 5 && run.e().choiceState == 0; ++i) run.Step();
    Choices& choices = run.engine->choices;
    EXPECT_EQ(choices.optionCount(), c.options) << c.map;
    for (int y = -50; y < 700; y += 37)
      for (int x = -50; x < 900; x += 41) run.engine->OnMouseMove(x, y, {});
    for (int i = 0; i < 3; ++i) run.engine->Timer1Timer();
    run.e().clickCooldown = 0;
    run.engine->OnMouseDown(MouseButton::Left, 50, 50, {});
    for (int i = 0; i < 5; ++i) run.Step();
  }
}

// --- Cancel, break, sounds ---------------------------------------------------

TEST(ChoiceCancel, AnArmedClickGoesToTheCancelLabel) {
  struct Case {
    const char* command;
    int x, y;
  } cases[] = {{"*select away", 400, 234}, {"*clickmap harbour,away", 150, 150}};
  for (const Case& c : cases) {
    // If the branch or the line after the group ran, V001 would become 1 or 9; only the jump to
    // "away" sets V002 to 7.
    ChoiceRun run(std::string("*partsload parts\n") + c.command + "\n{A\n!V001=1\n}\n!V001=9\n:away\n!V002=7\n");
    ASSERT_TRUE(run.StepToChoice());
    EXPECT_EQ(run.choices().CancelLabel(), "away");
    // Arms the next click as a cancel; the click then jumps to the cancel label and the action is
    // cleared back to 0.
    run.vars().S(sysvar::kClickAction) = sysvar::kActionChoiceCancel;
    run.Click(c.x, c.y);
    EXPECT_EQ(run.e().choiceState, 0) << c.command;
    EXPECT_EQ(run.vars().S(sysvar::kClickAction), 0);
    for (int i = 0; i < 5; ++i) run.Step();
    EXPECT_EQ(run.V(1), 0) << c.command;
    EXPECT_EQ(run.V(2), 7) << c.command;
    // No highlight is left on screen after the cancel.
    EXPECT_TRUE(SameArea(run.stage().screen, run.stage().frameBitmap, {0, 0, 800, 600}));
  }
  // No such label: the click is spent and the choice stays.
  ChoiceRun run("*select nowhere\n{A\n!V001=1\n}\n");
  ASSERT_TRUE(run.StepToChoice());
  run.vars().S(sysvar::kClickAction) = sysvar::kActionChoiceCancel;
  run.Click(400, 234);
  EXPECT_EQ(run.e().choiceState, 1);
  EXPECT_TRUE(run.Diagnosed("cancel label"));
}

TEST(ChoiceSkipAndAuto, SelectStopsThemWhenBreakOnSelectIsSetAndBreakAlways) {
  struct Case {
    const char* command;
    int breakOnSelect;
    bool stopped;
  } cases[] = {{"*select\n{A\n}\n", 1, true}, {"*select\n{A\n}\n", 0, false},
               {"*clickmap harbour\n{A\n}\n", 1, true}, {"*break\n", 0, true}};
  for (const Case& c : cases) {
    ChoiceRun run(c.command);
    run.engine->settings.breakOnSelect = c.breakOnSelect;
    run.e().skipMode = 1;
    run.vars().S(sysvar::kAutoLevel) = 5;
    run.vars().S(sysvar::kSkipButton) = 2;
    run.Step();
    EXPECT_EQ(run.e().skipMode == 0, c.stopped) << c.command;
    EXPECT_EQ(run.vars().S(sysvar::kAutoLevel) == 0, c.stopped) << c.command;
    EXPECT_EQ(run.vars().S(sysvar::kSkipButton) == 0, c.stopped) << c.command;
  }
}

TEST(ChoiceSounds, OpeningHoverAndDecisionSoundsFromTheStringSlots) {
  ChoiceRun run("*select\n{A\n}\n");
  const std::string dir = run.game.path();
  std::vector<ArchiveMember> members;
  const std::vector<std::pair<std::string, double>> sounds = {
      {"SSE01", 0.1}, {"SSE02", 0.15}, {"HOV", 0.2}, {"DEC", 0.25}};
  for (const auto& [name, seconds] : sounds) {
    WavData wav;
    wav.channels = 1;
    wav.sampleRate = 22050;
    // The sounds differ only in length, 2205, 3307, 4410 and 5512 samples, so the effect channel's
    // sample count tells which one played.
    wav.samples.assign(static_cast<size_t>(seconds * 22050), 1000);
    members.push_back({name, tool::EncodeRampDelta(wav).member});
  }
  // The four sounds go into a media archive in the game directory, which is then opened so
  // PlaySoundByName can find them.
  WriteFileAtomically(dir + "/kv_se0.kvl", BuildArchive(ArchiveFormat::Media, members).value());
  Engine& e = *run.engine;
  e.archives.OpenMediaIndexes(dir, "NULL", e.config);
  Mixer& mixer = e.sound.mixer();
  std::map<std::string, size_t> size;
  // Plays each sound once to record its sample count for the checks below.
  for (const auto& sound : sounds) {
    e.sound.PlaySoundByName(sound.first);
    size[sound.first] = mixer.Samples(SoundSystem::kEffect).size();
  }
  const auto last = [&] { return mixer.Samples(SoundSystem::kEffect).size(); };

  struct Case {
    const char *slot6, *slot7, *slot8, *hover, *decide;
  } cases[] = {{"", "", "", "SSE02", "SSE01"},
               {"on", "HOV", "DEC", "HOV", "DEC"},
               {"", "HOV", "DEC", "SSE02", "DEC"},
               {"on", "", "DEC", "SSE02", "SSE01"}};
  for (const Case& c : cases) {
    // The move to (0, 0) first makes the later move onto row 1 a real change; StopAll empties the
    // effect channel, and resetting readPos and lineDone restarts the script so the same select
    // opens again.
    run.Move(0, 0);
    mixer.StopAll();
    e.vars.SetString(6, c.slot6);
    e.vars.SetString(7, c.slot7);
    e.vars.SetString(8, c.slot8);
    e.state.readPos = 0;
    e.state.lineDone = true;
    ASSERT_TRUE(run.StepToChoice());
    // Opening always plays SSE02; hover plays HOV only when slots 6 and 7 are both set, and the
    // decision plays DEC whenever slot 7 is set, else SSE01.
    EXPECT_EQ(last(), size["SSE02"]);
    run.Move(400, 234);
    EXPECT_EQ(last(), size[c.hover]) << c.slot6 << "/" << c.slot7;
    run.Click(400, 234);
    EXPECT_EQ(last(), size[c.decide]) << c.slot6 << "/" << c.slot7;
  }
}

}  // namespace
}  // namespace kv
