/*
 * Tests the headless backend against its event-script format. A script is parsed into timed
 * events, and pumping delivers those due by the fake clock's time. Timer ticks are coalesced,
 * dialogs consume scripted answers and move the clock, and Present clips to the frame.
 */
#include <gtest/gtest.h>

#include "backends/headless/event_script.h"
#include "backends/headless/headless_backend.h"
#include "platform/input.h"

namespace kv {
namespace {

TEST(EventScript, ParsesEveryEventKind) {
  // Comments, trailing comments and blank lines yield no events, so the 16 event lines give 16
  // events. The wheel delta lands in x, and a key named by a lower-case letter becomes its
  // upper-case code.
  auto r = ParseEventScript(
      "# comment\n"
      "10 click 5 6\n20 rclick 1 2 # trailing comment\n30 press 3 4\n30 release 3 4\n40 move 7 8\n"
      "50 wheel -120\n60 keydown Ctrl\n60 keyup ctrl\n70 key F12\n70 key z\n80 char あ\n90 close\n"
      "95 dialog ok\n96 rpress 9 8\n97 rrelease 9 8\n98 signal HUP\n\n");
  ASSERT_TRUE(r.ok()) << r.error();
  const auto& events = *r;
  ASSERT_EQ(events.size(), 16u);
  EXPECT_EQ(events[0].x, 5);
  EXPECT_EQ(events[5].x, -120);
  EXPECT_EQ(events[8].keyCode, key::F12);
  EXPECT_EQ(events[9].keyCode, 'Z');
  EXPECT_EQ(events[10].text, "\x82\xa0");  // Shift-JIS
  EXPECT_EQ(events[12].text, "ok");
  EXPECT_EQ(events[13].kind, ScriptedEvent::Kind::RightPress);
  EXPECT_EQ(events[14].kind, ScriptedEvent::Kind::RightRelease);
  EXPECT_EQ(events[14].y, 8);
  EXPECT_EQ(events[15].kind, ScriptedEvent::Kind::Signal);
  EXPECT_EQ(events[15].text, "HUP");
}

TEST(EventScript, ErrorsNameTheLine) {
  // Every input here must fail with a message containing "line". The fifth one puts a time before
  // the line above it.
  const char* bad[] = {"x click 1 2", "10 click 1", "10 jump", "10 key Hyper", "20 move 1 1\n10 move 1 1",
                       "10 signal KILL"};
  for (const char* text : bad) EXPECT_NE(ParseEventScript(text).error().find("line"), std::string::npos) << text;
}

// Only some callbacks log, and key-downs record whether shift was held, which shows a modifier
// staying down across pumps.
struct Recorder : InputSink {
  std::vector<std::string> log;
  void OnMouseDown(MouseButton b, int x, int y, KeyModifiers m) override { log.push_back("down"); }
  void OnMouseUp(MouseButton b, int x, int y, KeyModifiers m) override { log.push_back("up"); }
  void OnMouseMove(int x, int y, KeyModifiers m) override {}
  void OnWheel(int d, int x, int y, KeyModifiers m) override {}
  void OnKeyDown(int k, KeyModifiers m) override { log.push_back(m.shift ? "key+shift" : "key"); }
  void OnKeyUp(int k, KeyModifiers m) override {}
  void OnChar(const std::string& s) override { log.push_back("char " + s); }
  void OnCloseRequest() override { log.push_back("close"); }
  void OnTimer() override { log.push_back("timer"); }
  void OnFocusChange(bool) override {}
  void OnExpose() override {}
  void OnTerminate() override { log.push_back("terminate"); }
};

TEST(HeadlessBackend, EventsArriveWhenDueAndTheTimerCoalesces) {
  // At time 0 only the Shift key-down is due. The Shift is never released, so every later key logs
  // "key+shift".
  HeadlessBackend b(ParseEventScript("0 keydown Shift\n30 key A\n100 close\n100 key Return\n").value());
  Recorder r;
  b.events.PumpEvents(r);
  EXPECT_EQ(r.log, (std::vector<std::string>{"key+shift"}));
  b.clock.SleepUntil(60);
  // At 60 the key at 30 gives its key-down and then its character, followed by one timer tick.
  b.events.PumpEvents(r);
  // A key types its character after the key-down, as a keyboard does.
  EXPECT_EQ(r.log, (std::vector<std::string>{"key+shift", "key+shift", "char A", "timer"}));
  // Three periods late: one tick, not three.
  b.clock.SleepUntil(300);
  r.log.clear();
  // The close and the Return both fall due by 300, so both arrive in one pump.
  b.events.PumpEvents(r);
  EXPECT_EQ(r.log, (std::vector<std::string>{"close", "key+shift", "char \r", "timer"}));
  // A second pump at the same time finds no new events, and the tick has already fired.
  b.events.PumpEvents(r);
  EXPECT_EQ(r.log.size(), 4u);
}

TEST(HeadlessBackend, DialogsTakeScriptedAnswersInOrder) {
  // Each MessageBox takes the next scripted answer and moves the clock to that answer's time.
  HeadlessBackend b(ParseEventScript("500 dialog cancel\n800 dialog yes\n").value());
  EXPECT_EQ(b.dialogs.MessageBox("q", "c", DialogButtons::OkCancel, DialogIcon::Question), DialogAnswer::Cancel);
  EXPECT_EQ(b.clock.NowMs(), 500);  // the player took until then to answer
  EXPECT_EQ(b.dialogs.MessageBox("q", "c", DialogButtons::YesNo, DialogIcon::Question), DialogAnswer::Yes);
  // Without a scripted answer the default button is taken.
  EXPECT_EQ(b.dialogs.MessageBox("q", "c", DialogButtons::YesNo, DialogIcon::Question), DialogAnswer::Yes);
}

// In 0x0000FF the red byte is byte 2 of each pixel. Pixel (15, 25) lies inside {10, 20, 30, 40}
// and (5, 5) does not.
TEST(HeadlessBackend, PresentCopiesOnlyTheRectangle) {
  HeadlessBackend b({});
  Bitmap stage(800, 600);
  stage.Fill(0x0000FF);  // red
  b.display.Present(stage, Rect{10, 20, 30, 40});
  EXPECT_EQ(b.display.frame().Row(25)[15 * 3 + 2], 255);
  EXPECT_EQ(b.display.frame().Row(5)[5 * 3 + 2], 0);
  // The oversized rectangle is clipped to 800 x 600, so the last pixel is copied without any write
  // past the frame.
  b.display.Present(stage, Rect{-50, -50, 5000, 5000});  // clipped, never outside
  EXPECT_EQ(b.display.frame().Row(599)[799 * 3 + 2], 255);
}

}  // namespace
}  // namespace kv
