#include <gtest/gtest.h>

#include <cstring>

#include "core/system_vars.h"
#include "script_test_support.h"

namespace kv {
namespace {

using test::PixelAt;
using test::ScriptRun;
using test::Solid;

TEST(BacklogBuffer, KeepsTheNewest200RowsOldestFirstInTheStoredLayout) {
  Backlog log;
  for (int i = 0; i < 250; ++i) {
    log.Append("r" + std::to_string(i));
    log.CloseRow();
  }
  EXPECT_EQ(log.logRow(), 200);
  const auto rows = log.Rows();
  ASSERT_EQ(rows.size(), 200u);
  EXPECT_EQ(rows.front(), "r50");
  EXPECT_EQ(rows.back(), "r249");
  const auto stored = log.Stored();
  EXPECT_STREQ(stored.data(), "r50");
  EXPECT_STREQ(stored.data() + 199 * kBacklogRowSize, "r249");
  EXPECT_EQ(stored[200 * kBacklogRowSize], 0);
  // A row never runs into the next one.
  log.Append(std::string(100, 'x'));
  EXPECT_EQ(log.RowText(200).size(), static_cast<size_t>(kBacklogRowSize - 1));
}

Bitmap Stacked(int width, int height, uint32_t picture) {
  Bitmap b = Solid(width, 2 * height, picture);
  for (int r = height; r < 2 * height; ++r) std::memset(b.Row(r), 0xFF, 3 * static_cast<size_t>(width));
  return b;
}

// A backlog of `rows` text rows with a voice row after every tenth.
struct ViewerRun : ScriptRun {
  explicit ViewerRun(int rows)
      : ScriptRun({{"main", ""}}, "",
                  {{"sys_bl_cur", Stacked(16, 20, 0x0000FF)},
                   {"sys_blVR", Stacked(16, 16, 0x00FF00)},
                   {"sys_blVR2", Stacked(16, 16, 0xFF0000)},
                   {"sys_bl_bar", Solid(128, 580, 0x808080)}}) {
    Backlog& log = engine->backlog;
    for (int i = 0; i < rows; ++i) {
      log.Append("row " + std::to_string(i));
      log.CloseRow();
      if (i % 10 == 9) log.AppendRow("@V" + std::to_string(i));
    }
    vars().S(sysvar::kFunctionsOn) = 1;
  }
  BacklogScreen& viewer() { return engine->backlogScreen; }
  const Bitmap& frame() { return engine->stage.frameBitmap; }
};

TEST(BacklogViewer, ListsTheNewestRowsWithTheirVoicesAndAKnobOnlyWhenScrollable) {
  ViewerRun run(40);  // 40 text rows and 4 voice rows
  run.engine->stage.frameBitmap.Fill(0x123456);
  const Bitmap before = run.frame();
  run.viewer().Open();
  ASSERT_TRUE(run.e().backlogOpen);
  // 44 rows: the newest 29 are rows 15..43, three of them voices.
  int voices = 0;
  for (int i = 0; i < BacklogScreen::kVisibleRows; ++i) voices += !run.viewer().voiceOfRow(i).empty();
  EXPECT_EQ(voices, 3);
  EXPECT_EQ(run.viewer().voiceOfRow(28), "V39");
  EXPECT_EQ(PixelAt(run.frame(), 80 + 2, 19 * 28 + 4 + 2), 0x00FE00u);  // its icon
  // The knob at the bottom of its track (offset 0): y = 530.
  EXPECT_EQ(PixelAt(run.frame(), 688 + 2, 530 + 2), 0x0000FEu);

  // The wheel and the arrows scroll within 0..logRow - 29.
  run.viewer().Wheel(120);
  EXPECT_EQ(run.viewer().offset(), 4);
  for (int i = 0; i < 10; ++i) run.viewer().MouseDown(MouseButton::Left, 690, 20);
  EXPECT_EQ(run.viewer().offset(), 44 - 29);
  run.viewer().MouseUp(MouseButton::Left, 0, 0);
  run.viewer().MouseDown(MouseButton::Left, 690, 570);
  EXPECT_EQ(run.viewer().offset(), 13);
  // Dragging: the top of the track (y 40) is the oldest page.
  run.viewer().MouseDown(MouseButton::Left, 690, 300);
  run.viewer().MouseMove(690, 40);
  EXPECT_EQ(run.viewer().offset(), 15);
  run.viewer().MouseMove(690, 600);
  EXPECT_EQ(run.viewer().offset(), 0);
  run.viewer().MouseUp(MouseButton::Left, 0, 0);

  // A right click closes and gives the frame back.
  run.viewer().MouseDown(MouseButton::Right, 400, 300);
  EXPECT_FALSE(run.e().backlogOpen);
  EXPECT_EQ(std::memcmp(run.frame().Data(), before.Data(), before.Stride() * 600), 0);

  ViewerRun small(20);
  small.viewer().Open();
  small.viewer().Wheel(120);
  EXPECT_EQ(small.viewer().offset(), 0);
  EXPECT_NE(PixelAt(small.frame(), 688 + 2, 530 + 2), 0x0000FEu);

  ViewerRun closed(5);
  closed.vars().S(sysvar::kFunctionsOn) = 0;
  closed.viewer().Open();
  EXPECT_FALSE(closed.e().backlogOpen);
}

TEST(BacklogViewer, TheTopRowsVoiceIsNeitherShownNorPlayed) {
  ViewerRun run(0);
  Backlog& log = run.engine->backlog;
  for (int i = 0; i < 5; ++i) log.AppendRow("a" + std::to_string(i));
  log.AppendRow("@VTOP");
  for (int i = 0; i < 29; ++i) log.AppendRow("b" + std::to_string(i));
  run.viewer().Open();
  // One row back (a press on the bar at y 440): the voice row is on top.
  run.viewer().MouseDown(MouseButton::Left, 690, 440);
  run.viewer().MouseUp(MouseButton::Left, 0, 0);
  ASSERT_EQ(run.viewer().offset(), 1);
  EXPECT_TRUE(run.viewer().voiceOfRow(0).empty());
  EXPECT_NE(PixelAt(run.frame(), 80 + 2, 4 + 2), 0x00FE00u);
}

TEST(PageHistory, ShowsEarlierPagesInYellowAndReturnsToTheGame) {
  ScriptRun run({{"main", "*bg S800\n\xe3\x81\x82\n\\\n*bg S080\n\xe3\x81\x84\n=\n=\n\\\n*bg S008\n\xe3\x81\x86\n\\\n"}},
                "TXW_OFS_Y:400\nTXW_SIZE_X:800\nTXW_SIZE_Y:200\nTX_OFS_X:10\nTX_OFS_Y:10\nTX_PITCH_X:10\n"
                "TX_PITCH_Y:40\nMOJI_MAX_Y:4\n");
  run.vars().S(sysvar::kFunctionsOn) = 1;
  const auto click = [&] { run.engine->PBMouseDown(MouseButton::Left, 400, 300); };
  for (int page = 0; page < 3; ++page) {
    run.StepUntilWait();
    while (run.e().clickWait == 2) {
      click();
      run.StepUntilWait();
    }
    if (page < 2) click();
  }
  ASSERT_EQ(run.e().clickWait, 1);
  // Two line waits and a page wait on the second page: one entry for it.
  EXPECT_EQ(run.engine->backlog.pageCounter(), 3);
  const Bitmap running = run.engine->stage.frameBitmap;

  HistoryScreen& history = run.engine->historyScreen;
  history.Open();
  ASSERT_EQ(run.e().engineMode, ModeHistoryView);
  const Bitmap& frame = run.engine->stage.frameBitmap;
  // The page before: its green scene and its glyph in yellow.
  EXPECT_EQ(PixelAt(frame, 5, 5), 0x008000u);
  bool yellow = false;
  int x, y;
  run.engine->messageWindow.GridPosition(1, 2, x, y);
  for (int r = y; r < y + 35; ++r)
    for (int c = x; c < x + 32; ++c) {
      const uint32_t p = PixelAt(frame, c, r);
      yellow |= (p & 0xFF) > 0xC0 && (p >> 8 & 0xFF) > 0xC0 && (p >> 16) < 0x40;
    }
  EXPECT_TRUE(yellow);
  history.Step(1);
  EXPECT_EQ(PixelAt(frame, 5, 5), 0x000080u);
  history.Step(1);  // nothing older was recorded
  EXPECT_EQ(history.position(), 3);
  history.Step(-1);
  history.Step(-1);  // newer than the first page back: the game again
  EXPECT_EQ(run.e().engineMode, ModeScript);
  EXPECT_EQ(std::memcmp(frame.Data(), running.Data(), running.Stride() * 600), 0);
  EXPECT_EQ(run.Rows()[1], "  \x82\xa4");
}

}  // namespace
}  // namespace kv
