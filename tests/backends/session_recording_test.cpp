/*
 * Tests recording a session and replaying it. Scripted events are written with FormatScriptedEvent
 * and must parse back field for field. File directives carry the seed, the character mode,
 * settings and the end time. RecordingSettingsStore notes the settings read from the player's
 * store, and LockstepClock gives the engine a time that moves only when it sleeps or catches up.
 * The last test records a headless run through RecordingSink and replays the file with the engine
 * executable, then compares the two state dumps with and without the recorded settings.
 */
#include <gtest/gtest.h>

#include "backends/headless/headless_backend.h"
#include "backends/ini_settings_store.h"
#include "backends/session_recorder.h"
#include "shell/engine.h"
#include "shell/runner.h"
#include "shell/state_dump.h"
#include "test_support.h"

namespace kv {
namespace {

using Kind = ScriptedEvent::Kind;

// Every event kind, and characters that could be misread such as '#', control characters and
// multi-byte Shift-JIS, must survive a write and a read unchanged.
TEST(EventScriptWriter, EveryEventReadsBackAsWritten) {
  struct Case {
    Kind kind;
    int x, y, keyCode;
    std::string text;  // Shift-JIS
  } cases[] = {
      {Kind::Press, 12, 34, 0, ""},          {Kind::Release, 12, 34, 0, ""},
      {Kind::RightPress, 0, 599, 0, ""},     {Kind::RightRelease, 799, 0, 0, ""},
      {Kind::MiddlePress, 5, 6, 0, ""},      {Kind::MiddleRelease, 5, 6, 0, ""},
      {Kind::Move, -3, -20, 0, ""},          {Kind::Wheel, -240, 0, 0, ""},
      {Kind::KeyDown, 0, 0, key::Ctrl, ""},  {Kind::KeyUp, 0, 0, 'Q', ""},
      {Kind::KeyDown, 0, 0, key::F1 + 9, ""},
      {Kind::Char, 0, 0, 0, "a"},            {Kind::Char, 0, 0, 0, " "},
      {Kind::Char, 0, 0, 0, "#"},            {Kind::Char, 0, 0, 0, "\r"},
      {Kind::Char, 0, 0, 0, "\x1b"},         {Kind::Char, 0, 0, 0, "U"},
      {Kind::Char, 0, 0, 0, "\x88\x9f"},     // a kanji
      {Kind::Char, 0, 0, 0, "\xb1"},         // a half-width kana
      {Kind::Close, 0, 0, 0, ""},            {Kind::Signal, 0, 0, 0, "TERM"},
      {Kind::Focus, 0, 0, 0, ""},            {Kind::Focus, 0, 0, 1, ""},
      {Kind::Menu, 0, 0, 0, "Return to title"},
      {Kind::Toolbar, 0, 0, 0, "\x83\x5a\x81\x5b\x83\x75"},  // a Japanese caption
      {Kind::PadDown, 0, 0, static_cast<int>(PadButton::LeftTrigger), ""},
      {Kind::PadUp, 0, 0, static_cast<int>(PadButton::DpadUp), ""},
      {Kind::Axis, -32768, 0, static_cast<int>(PadAxis::RightY), ""},
  };
  int64_t time = 0;
  for (const Case& c : cases) {
    ScriptedEvent e;
    // Times rise by 17 ms each (17, 34, ...), so every formatted line carries its own distinct
    // time.
    e.timeMs = time += 17;
    e.kind = c.kind;
    e.x = c.x;
    e.y = c.y;
    e.keyCode = c.keyCode;
    e.text = c.text;
    const std::string line = FormatScriptedEvent(e);
    auto back = ParseEventScript(line + "\n");
    ASSERT_TRUE(back.ok()) << line << ": " << back.error();
    ASSERT_EQ(back.value().size(), 1u) << line;
    const ScriptedEvent& b = back.value()[0];
    EXPECT_EQ(b.timeMs, e.timeMs) << line;
    EXPECT_EQ(b.kind, e.kind) << line;
    EXPECT_EQ(b.x, e.x) << line;
    EXPECT_EQ(b.y, e.y) << line;
    EXPECT_EQ(b.keyCode, e.keyCode) << line;
    EXPECT_EQ(b.text, e.text) << line;
  }
}

TEST(EventScriptWriter, DirectivesAndTheirMistakes) {
  // Backslashes, double quotes and non-ASCII bytes in every field test the directive's quoting.
  const RecordedSetting odd{"Software\\Maker Name\\Game", "Main", "Font\"Name", "\x82\x6c\x82\x72 \\ \"x\""};
  // The seed 4000000000 fits 32 unsigned bits, and "chars separate" turns off keys typing their
  // characters. U+0023 names '#' by code point, which a bare '#' could not safely do.
  auto script = ParseEventScriptFile("# a recording\n#! seed 4000000000\n#! chars separate\n" +
                                     FormatSettingDirective(odd) + "\n10 char U+0023\n#! end 250\n");
  ASSERT_TRUE(script.ok()) << script.error();
  const EventScript& s = script.value();
  EXPECT_EQ(s.seed, 4000000000u);
  EXPECT_FALSE(s.keysTypeCharacters);
  ASSERT_EQ(s.settings.size(), 1u);
  EXPECT_EQ(s.settings[0].key, odd.key);
  EXPECT_EQ(s.settings[0].name, odd.name);
  EXPECT_EQ(s.settings[0].value, odd.value);
  EXPECT_EQ(s.endMs, 250);
  ASSERT_EQ(s.events.size(), 1u);
  EXPECT_EQ(s.events[0].text, "#");
  // An ordinary event script keeps its defaults.
  EXPECT_TRUE(ParseEventScriptFile("10 key A\n").value().keysTypeCharacters);

  // A seed past 32 bits, an unknown mode, too few or unclosed quoted fields, a negative end, an
  // unknown directive, a surrogate, a code point past U+10FFFF, a non-hex digit and events missing
  // arguments all fail.
  for (const char* bad : {"#! seed x\n", "#! seed 5000000000\n", "#! chars mixed\n", "#! setting \"a\" \"b\" \"c\"\n",
                          "#! setting \"a\" \"b\" \"c\" \"unclosed\n", "#! end -1\n", "#! replay\n",
                          "10 char U+D800\n", "10 char U+110000\n", "10 char U+12G4\n",
                          "10 mpress 5\n", "10 focus\n"}) {
    auto r = ParseEventScriptFile(bad);
    ASSERT_FALSE(r.ok()) << bad;
    EXPECT_EQ(r.error().rfind("line 1:", 0), 0u) << r.error();
  }
}

TEST(SessionRecording, SettingsAreTakenAsFirstReadAndReplayedFromMemory) {
  test::TempDir dir;
  IniSettingsStore ini(dir / "cfg");
  ini.Write("Software\\K", "Main", "Delay", "40");
  ini.Write("Software\\K", "Main", "SMode", "2");
  SessionRecorder recorder;
  std::string error;
  ASSERT_TRUE(recorder.Open(dir / "rec.txt", 7, &error)) << error;
  RecordingSettingsStore store(ini, recorder);
  // SMode is written before it is read, so it is not noted as a setting.
  store.Write("Software\\K", "Main", "SMode", "1");      // written before it is read: the replay writes it too
  // The lookup ignores case in section and name, and this first read notes Delay with its value.
  EXPECT_EQ(store.Read("Software\\K", "main", "delay"), "40");
  EXPECT_EQ(store.Read("Software\\K", "Main", "Delay"), "40");  // a second read is not noted again
  EXPECT_EQ(store.Read("Software\\K", "Main", "SMode"), "1");
  // A missing setting reads as nullopt and leaves no directive.
  EXPECT_EQ(store.Read("Software\\K", "Main", "Missing"), std::nullopt);
  recorder.Finish(99);

  auto script = ParseEventScriptFile(test::ReadText(dir / "rec.txt"));
  ASSERT_TRUE(script.ok()) << script.error();
  // Only Delay was noted: the second read was not recorded again, and SMode came from the write.
  ASSERT_EQ(script.value().settings.size(), 1u);
  EXPECT_EQ(script.value().settings[0].value, "40");
  EXPECT_EQ(script.value().seed, 7u);
  EXPECT_EQ(script.value().endMs, 99);

  MemorySettingsStore memory;
  memory.Write("Software\\K", "Main", "Delay", "40");
  // MemorySettingsStore also ignores case in key, section and name.
  EXPECT_EQ(memory.Read("software\\k", "MAIN", "delay"), "40");
  EXPECT_EQ(memory.Read("Software\\K", "Main", "SMode"), std::nullopt);
}

// A clock that moves only when told to, standing in for the real one.
class FakeRealClock final : public Clock {
 public:
  int64_t NowMs() override { return now; }
  // Sleeps are counted, and the fake time never moves backwards.
  void SleepUntil(int64_t ms) override {
    sleeps += 1;
    now = std::max(now, ms);
  }
  int64_t now = 0;
  int sleeps = 0;
};

// The lockstep clock starts at 0 whatever the real time is, and it moves only through SleepUntil
// and CatchUp.
TEST(SessionRecording, LockstepClockMovesOnlyBySleepsAndCatchUps) {
  FakeRealClock real;
  LockstepClock clock(real);
  real.now = 300;  // the window took 300 ms to open
  EXPECT_EQ(clock.NowMs(), 0);
  // The real clock is at 300, so sleeping it to 20 does not block, yet the engine sees exactly 20.
  clock.SleepUntil(20);  // behind the real time: the engine catches up without waiting...
  EXPECT_EQ(clock.NowMs(), 20);  // ...but sees exactly the time it slept to
  clock.SleepUntil(10);
  EXPECT_EQ(clock.NowMs(), 20);
  // Sleeping to 500 also sleeps the real clock to 500.
  clock.SleepUntil(500);
  EXPECT_EQ(clock.NowMs(), 500);
  EXPECT_EQ(real.now, 500);
  real.now = 530;
  clock.CatchUp(520);  // not past the next tick
  EXPECT_EQ(clock.NowMs(), 520);
  // Catching up is capped at the real time, so 600 gives 530, and an earlier target never moves it
  // back.
  clock.CatchUp(600);
  EXPECT_EQ(clock.NowMs(), 530);
  clock.CatchUp(100);  // never back
  EXPECT_EQ(clock.NowMs(), 530);
}

// The headless event source with every event it delivers going through a
// recorder, as the window's does when a session is recorded.
class RecordedEvents final : public EventSource {
 public:
  RecordedEvents(EventSource& inner, SessionRecorder& recorder, Clock& clock)
      : inner_(inner), recorder_(recorder), clock_(clock) {}
  // A RecordingSink is built for each pump and stamps every event it passes on with clock_'s time.
  void PumpEvents(InputSink& sink) override {
    RecordingSink tap(recorder_, clock_, sink);
    inner_.PumpEvents(tap);
  }

 private:
  EventSource& inner_;
  SessionRecorder& recorder_;
  Clock& clock_;
};

// The demo's window and skin with pages of its own, played with clicks,
// keys and the wheel at times off the engine's ticks, and text shown at once
// by the player's settings: a recording of it replays to the same state in
// another folder with no settings, and does not without the recorded
// settings (the last page is then still being typed).
TEST(SessionRecording, RecordedSessionReplaysToTheSameState) {
  test::TempDir dir;
  const std::string game = dir / "game";
  std::string pages = "*win_open\n";
  // Eight long pages with a slow text delay keep the typing going through the whole session.
  for (int i = 1; i <= 8; ++i)
    pages += "Page " + std::to_string(i) + " of the test, long enough to be typed for a good while.\n\\\n";
  test::BuildDemoWithMain(game, pages);
  IniSettingsStore ini(dir / "cfg");
  // Delay 120 exists only in this store, so a replay reproduces the same typing speed only through
  // the recorded directive.
  ini.Write("Software\\kvengine", "demo", "Delay", "120");
  const std::string recording = dir / "session.events";
  std::string recordedState;
  {
    // The event times fall off the engine's ticks on purpose, so the replay must reproduce timing
    // exactly.
    HeadlessBackend backend(ParseEventScript("993 move 400 300\n1001 key Up\n1517 key Return\n"
                                             "2111 click 400 300\n2333 keydown Ctrl\n2600 keyup Ctrl\n"
                                             "3107 wheel 120\n3402 key Right\n3711 key Space\n4123 key Space\n"
                                             "4301 key W\n4702 click 400 300\n4890 key Backspace\n5001 key Backspace\n"
                                             "5389 key Return\n6400 click 400 300\n")
                                .value());
    SessionRecorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.Open(recording, 12345, &error)) << error;
    RecordingSettingsStore store(ini, recorder);
    RecordedEvents events(backend.events, recorder, backend.clock);
    // Events and settings pass through the recording wrappers, while the clock, display, audio and
    // dialogs come straight from the headless backend.
    Platform platform{backend.clock, backend.display, events, backend.audio, backend.dialogs, store};
    EngineOptions options;
    options.gameDir = game;
    options.seed = 12345;
    options.saveDir = dir / "save1";
    Engine engine(platform, options);
    // The run stops at 6450, after the last event at 6400.
    RunEngine(engine, 6450);
    recorder.Finish(backend.clock.NowMs());
    recordedState = DumpStateJson(engine);
  }
  EXPECT_NE(recordedState.find("Page "), std::string::npos) << recordedState.substr(0, 600);
  const std::string text = test::ReadText(recording);
  // The backslash in the key is doubled inside the quoted directive.
  EXPECT_NE(text.find("#! setting \"Software\\\\kvengine\" \"demo\" \"Delay\" \"120\""), std::string::npos) << text;

  // Each replay runs the engine executable headless with its own empty config and save folders, so
  // the only settings it has are those in the script.
  auto replay = [&](const std::string& events, const std::string& name) {
    test::WriteText(dir / (name + ".events"), events);
    auto r = test::RunCommand(std::string(KV_ENGINE_PATH) + " " + game + " --headless --events " +
                              (dir / (name + ".events")) + " --config-dir " + (dir / (name + "-cfg")) +
                              " --save-dir " + (dir / (name + "-save")) + " --dump-state " + (dir / (name + ".json")));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return test::ReadText(dir / (name + ".json"));
  };
  EXPECT_EQ(replay(text, "replay"), recordedState);

  std::string withoutSettings;
  std::istringstream lines(text);
  // Dropping every setting directive loses Delay 120, so the replayed state must differ.
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("#! setting", 0) != 0) withoutSettings += line + "\n";
  EXPECT_NE(replay(withoutSettings, "plain"), recordedState);
}

}  // namespace
}  // namespace kv
