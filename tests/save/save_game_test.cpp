// Saving and loading games in a running engine: the round trip, files made
// by another writer, where the game resumes, what a load restarts, and the
// files it refuses.

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <cstring>
#include <filesystem>

#include "base/files.h"
#include "base/wav.h"
#include "core/system_vars.h"
#include "data/settings.h"
#include "save/save_format.h"
#include "script_test_support.h"

namespace kv {
namespace {

using test::ScriptRun;

save::SlotFile ReadSlot(const std::string& path) {
  // Failures are recorded without stopping the test. On any failure an empty SlotFile is returned,
  // so the caller's checks fail on its values.
  auto bytes = ReadWholeFile(path);
  EXPECT_TRUE(bytes) << path;
  auto decoded = save::DecodeSlotFile(bytes ? *bytes : std::vector<uint8_t>{});
  EXPECT_TRUE(decoded.ok()) << decoded.error();
  return decoded.ok() ? *decoded : save::SlotFile{};
}

// Everything a saved game keeps, as the engine holds it.
struct Observed {
  std::vector<int32_t> v, s;
  std::vector<uint8_t> f, t, readMarks;
  std::array<std::string, 10> strings;
  std::vector<std::string> textRows, backlogRows;
  TextGrid colours{};
  bool pageEmpty = false, wideSpacing = false;
  int32_t colourIndex = 0;
  std::string speaker;
  int logRow = 0, logPos = 0, pageCounter = 0;
  int32_t readPos = 0, lineStart = 0, column = 0, callDepth = 0, textRow = 0, textCol = 0;
  int32_t clickWait = 0, waitTicks = 0, charDelay = 0, engineMode = 0;
  bool lineDone = false, windowOpen = false, scriptRunning = false;
  std::string lineBuf, scriptName, loadedName;
  std::vector<std::pair<std::string, int32_t>> frames;
  std::string background, sprites, overlay;
  // Each page is kept as grid, scene, layout, overlay and voices, in the order Observe builds it.
  std::vector<std::tuple<TextGrid, std::string, int32_t, int32_t, std::string>> pages;
};

Observed Observe(Engine& e) {
  Observed o;
  const EngineState& s = e.state;
  // The first 1000 cells are taken as V and the 200 from kSBase as S, the same counts as the slot
  // file's v and s arrays.
  o.v.assign(e.vars.cells.begin(), e.vars.cells.begin() + 1000);
  o.s.assign(e.vars.cells.begin() + kSBase, e.vars.cells.begin() + kSBase + 200);
  o.f = e.vars.f.Bytes();
  o.t = e.vars.t.Bytes();
  o.readMarks = e.messageWindow.readMarks();
  o.strings = e.vars.strings;
  o.textRows = e.messageWindow.TextRows();
  o.backlogRows = e.backlog.Rows();
  o.colours = e.messageWindow.colourGrid();
  o.pageEmpty = e.messageWindow.pageEmpty();
  o.wideSpacing = e.messageWindow.wideSpacing();
  o.colourIndex = e.messageWindow.colourIndex();
  o.speaker = e.messageWindow.speakerName();
  o.logRow = e.backlog.logRow();
  o.logPos = e.backlog.logPos();
  o.pageCounter = e.backlog.pageCounter();
  o.readPos = s.readPos;
  o.lineStart = s.lineStart;
  o.column = s.column;
  o.callDepth = s.callDepth;
  o.textRow = s.textRow;
  o.textCol = s.textCol;
  o.clickWait = s.clickWait;
  o.waitTicks = s.waitTicks;
  o.charDelay = s.charDelay;
  o.engineMode = s.engineMode;
  o.lineDone = s.lineDone;
  o.windowOpen = s.windowOpen;
  o.scriptRunning = s.scriptRunning;
  o.lineBuf = s.lineBuf;
  o.scriptName = s.scriptName;
  o.loadedName = s.loadedName;
  // Only frames below callDepth are taken, so entries above the depth never make two states
  // differ.
  for (int i = 0; i < s.callDepth; ++i) o.frames.emplace_back(s.callStack[i].name, s.callStack[i].resumePos);
  o.background = e.stage.backgroundName;
  o.sprites = e.stage.spriteLine;
  o.overlay = e.stage.overlayName;
  for (int i = 0; i < kHistoryPages; ++i) {
    const PageRecord& p = e.backlog.page(i);
    o.pages.emplace_back(p.grid, p.scene, p.layout, p.overlay, p.voices);
  }
  return o;
}

void ExpectSame(const Observed& a, const Observed& b) {
// Each failure message names the field that differs.
#define SAME(field) EXPECT_EQ(a.field, b.field) << #field
  SAME(v); SAME(s); SAME(f); SAME(t); SAME(readMarks); SAME(strings); SAME(textRows); SAME(backlogRows);
  SAME(colours); SAME(pageEmpty); SAME(wideSpacing); SAME(colourIndex); SAME(speaker); SAME(logRow); SAME(logPos);
  SAME(pageCounter); SAME(readPos); SAME(lineStart); SAME(column); SAME(callDepth); SAME(textRow); SAME(textCol);
  SAME(clickWait); SAME(waitTicks); SAME(charDelay); SAME(engineMode); SAME(lineDone); SAME(windowOpen);
  SAME(scriptRunning); SAME(lineBuf); SAME(scriptName); SAME(loadedName); SAME(frames); SAME(background);
  SAME(sprites); SAME(overlay); SAME(pages);
#undef SAME
}

// A game that sets variables, flags and strings, calls a second script,
// names a speaker, marks its text as read and is saved in the middle of
// typing a line, with rows in the backlog and a page recorded.
const char* kMain =
    "!V010=5;V999=-7;F003=1;T9999=1\n"
    "*string 4 hello\n"
    "*call sub\n"
    "back in main\n";
// The test saves while "third line" is being typed and expects colour index 3 and wide spacing at
// that point. "*cv V01" gives the first recorded page the voices "V01 ".
const char* kSub =
    ">Aoi\n"
    "*mark 12\n"
    "first line\n"
    "*cv V01\n"
    "second line\n"
    "\\\n"
    "[col 3][2]third line\n"
    "fourth\n";

void EndClickWait(ScriptRun& run) {
  // A wait of kind 1 turns the page in the message window before the wait is cleared; any other
  // kind is only cleared.
  if (run.e().clickWait == 1) run.engine->messageWindow.NewPage();
  run.e().clickWait = 0;
}

TEST(SaveGame, LoadGivesBackTheStateThatWasSaved) {
  ScriptRun run({{"main", kMain}, {"sub", kSub}});
  run.StepUntilWait();
  ASSERT_EQ(run.e().clickWait, 1);
  EndClickWait(run);
  // Six steps type the six characters of "third ", so the save falls inside a line, in "sub",
  // after one page was recorded.
  for (int i = 0; i < 6; ++i) run.Step();  // "third " typed
  ASSERT_FALSE(run.e().lineDone);
  ASSERT_EQ(run.e().callDepth, 1);
  ASSERT_EQ(run.engine->backlog.pageCounter(), 1);
  ASSERT_EQ(std::get<4>(Observe(*run.engine).pages[0]), "V01 ");
  const Observed before = Observe(*run.engine);
  ASSERT_TRUE(run.engine->saves.SaveGame(3, true));

  // The game goes on and changes everything.
  run.vars().V(10) = 99;
  run.vars().f.Set(3, false);
  run.vars().SetString(4, "changed");
  run.engine->backlog.page(0) = PageRecord{};
  run.engine->backlog.SetPageCounter(5);
  run.StepUntilWait();
  // Chaining into "main" moves the script away, so the load must bring back the script itself, not
  // just its offset.
  run.engine->interpreter.Chain({.name = "main"});
  run.StepUntilWait();
  ASSERT_NE(Observe(*run.engine).readPos, before.readPos);

  ASSERT_TRUE(run.engine->saves.LoadGame(3, true));
  ExpectSame(Observe(*run.engine), before);
  // After the load the engine is not busy, ready to step.
  EXPECT_FALSE(run.e().busy);

  EXPECT_TRUE(before.wideSpacing);
  EXPECT_EQ(before.colourIndex, 3);

  // And it resumes in the middle of the line, then returns to the caller.
  run.StepUntilWait();
  run.Step();  // the end of "sub"
  run.StepUntilWait();
  const auto log = run.engine->backlog.Rows();
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
            (std::vector<std::string>{"third line", "fourth", "back in main"}));
  EXPECT_EQ(run.e().callDepth, 0);
}

TEST(SaveGame, SavedFileHasTheLayoutsSizeAndFields) {
  ScriptRun run({{"main", "!S000=0;V123=456\n*stitle Chapter 1\nHello\n\\\n"}});
  run.StepUntilWait();
  run.engine->saves.SaveGame(5, true);
  const std::string path = run.engine->saves.SlotPath(5);
  // Slot numbers are written with two digits under the game's save folder.
  EXPECT_EQ(path, run.game / "save/save05.dat");
  auto bytes = ReadWholeFile(path);
  ASSERT_TRUE(bytes);
  ASSERT_EQ(bytes->size(), 144978u);
  const std::string date(bytes->begin(), bytes->begin() + 19);
  // The header starts with a 19-byte date in the form YYYY/MM/DD HH:MM:SS.
  EXPECT_TRUE(std::isdigit(date[0]) && date[4] == '/' && date[7] == '/' && date[10] == ' ' && date[13] == ':' &&
              date[16] == ':')
      << date;
  // Two spaces follow the date, then the title from *stitle, then NULs.
  EXPECT_EQ(std::string(bytes->begin() + 19, bytes->begin() + 32), std::string("  Chapter 1\0\0", 13));
  const save::SlotFile f = ReadSlot(path);
  EXPECT_EQ(f.v[123], 456);
  // The save was made during a wait of kind 1, and resumePos is the engine's current readPos.
  EXPECT_EQ(f.record[save::kClickWait], 1);
  EXPECT_EQ(f.record[save::kResumePos], run.e().readPos);
  EXPECT_EQ(f.record[save::kScriptSize], run.engine->loader.scriptSize());
  EXPECT_EQ(f.names.loadedName, "main");
  EXPECT_EQ(f.header.comment, "");
  EXPECT_EQ(save::BacklogRows(f.backlog), std::vector<std::string>{"Hello"});
  // No temporary file is left beside it.
  for (const auto& entry : std::filesystem::directory_iterator(run.game / "save"))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

// Another writer's file, put together from the layout byte by byte.
TEST(SaveGame, FileWrittenByAnotherProgramLoads) {
  // "sub": "alpha" at 0, "beta" at 6; "main": "one" at 0, "two" at 4.
  ScriptRun run({{"main", "one\ntwo\n"}, {"sub", "alpha\nbeta\n"}});
  // Every byte not written below stays zero.
  std::vector<uint8_t> b(144978, 0);
  auto put32 = [&](size_t at, int32_t value) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
  };
  auto text = [&](size_t at, const std::string& s) { std::memcpy(b.data() + at, s.data(), s.size()); };
  text(0, "2001/02/03 04:05:06  Old title");
  text(96, "by hand");
  // Flags are bit-packed from the low bit: F003 is bit 3 of the first byte.
  b[128] = 0x08;                 // F003
  put32(1280 + 5 * 4, 42);       // V005
  put32(5280 + 25 * 4, 100);     // S025: the last mark
  // Byte 12, bit 4: 12 * 8 + 4 = 100.
  b[6080 + 12] = 0x10;           // read mark 100
  // Byte 1249, bit 7: 1249 * 8 + 7 = 9999.
  b[16320 + 1249] = 0x80;        // T9999
  put32(17570 + 0 * 4, 1);       // callDepth
  put32(17570 + 1 * 4, 4);       // frame 1 resumes at "two"
  put32(17570 + 10 * 4, 1);      // windowOpen
  put32(17570 + 12 * 4, 1);      // charDelay
  put32(17570 + 18 * 4, 2);      // textRow
  put32(17570 + 21 * 4, 1);      // logRow
  // With 70 positions to a row, 70 is the start of row 1, the row that logRow names.
  put32(17570 + 22 * 4, 70);     // logPos
  put32(17570 + 23 * 4, 1);      // scriptRunning
  put32(17570 + 24 * 4, 1);      // lineDone
  put32(17570 + 26 * 4, 6);      // resume at "beta"
  text(17826, "alpha");          // backlog row 0
  text(31826, "alpha");          // lineBuf
  text(33874, "main");           // frame 1's script
  text(33874 + 270, "sub");      // scriptName
  text(33874 + 300, "sub");      // loadedName
  text(34898 + 4 * 64, "abc");   // string 4
  // Text grid rows are 100 bytes wide, so row 1 starts 100 bytes in.
  text(35538 + 100, "Hi");       // text grid row 1
  const std::string path = run.engine->saves.SlotPath(12);
  ASSERT_TRUE(MakeDirectories(run.engine->saves.directory()));
  ASSERT_TRUE(WriteFileAtomically(path, b));

  ASSERT_TRUE(run.engine->saves.LoadGame(12, true));
  Engine& e = *run.engine;
  EXPECT_EQ(e.vars.V(5), 42);
  EXPECT_TRUE(e.vars.f.Get(3));
  EXPECT_TRUE(e.vars.t.Get(9999));
  EXPECT_TRUE(e.messageWindow.ReadMarkSet(100));
  EXPECT_TRUE(e.messageWindow.textAlreadyRead());  // S025's mark is set
  EXPECT_EQ(e.vars.strings[4], "abc");
  // The file leaves string 0 empty; the load fills it from the player's current name.
  EXPECT_EQ(e.vars.strings[0], "Aoi");  // the player's names of today
  EXPECT_EQ(e.state.callDepth, 1);
  EXPECT_EQ(e.state.callStack[0].name, "main");
  EXPECT_EQ(e.state.scriptName, "sub");
  EXPECT_EQ(e.state.readPos, 6);
  // Row 0 of the grid is empty, and row 1 holds the "Hi" placed 100 bytes in.
  EXPECT_EQ(run.Rows(), (std::vector<std::string>{"", "Hi"}));
  EXPECT_EQ(e.backlog.Rows(), std::vector<std::string>{"alpha"});

  run.StepUntilWait();
  run.Step();  // the end of "sub"
  run.StepUntilWait();
  // "alpha" comes from the file's backlog, and "beta" is typed from resume position 6. "two"
  // follows the return to frame 1's position 4 in "main".
  EXPECT_EQ(e.backlog.Rows(), (std::vector<std::string>{"alpha", "beta", "two"}));
  EXPECT_EQ(e.state.scriptName, "main");
  EXPECT_EQ(e.state.callDepth, 0);
}

// Where a saved game starts again: a choice is not saved, so its command
// line (or the "backto" point) is; the map screen starts again at its line.
TEST(SaveGame, ResumePositionRules) {
  const char* script = "first\n*backto\nsecond\n*select\n";
  struct Case {
    const char* what;
    int32_t choiceState;
    bool backto;
    int32_t mode;
    enum { ReadPos, LineStart, Backto } resume;
    const char* title;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"plain", 0, true, ModeScript, Case::ReadPos, "T"},
           {"choice", 1, false, ModeScript, Case::LineStart, "T"},
           {"choice after backto", 1, true, ModeScript, Case::Backto, "T"},
           {"map screen", 0, true, ModeMapScreen, Case::LineStart, "T(Map)"}}) {
    ScriptRun run({{"main", script}});
    run.engine->saves.SetSaveTitle("T");
    // Steps until the "*select" line is in the line buffer, at most 100 steps. By then *backto has
    // stored the start of "second" in kChoiceReturn.
    for (int i = 0; i < 100 && run.e().lineBuf != "*select"; ++i) run.Step();
    ASSERT_EQ(run.e().lineBuf, "*select") << c.what;
    const int32_t backtoLine = 6;  // "first\0" is 6 bytes
    ASSERT_EQ(run.vars().S(sysvar::kChoiceReturn), backtoLine) << c.what;
    // Zero in kChoiceReturn means no backto point, so a choice falls back to its own line start.
    if (!c.backto) run.vars().S(sysvar::kChoiceReturn) = 0;
    run.e().choiceState = c.choiceState;
    run.e().engineMode = c.mode;
    ASSERT_TRUE(run.engine->saves.SaveGame(8, true)) << c.what;
    const save::SlotFile f = ReadSlot(run.engine->saves.SlotPath(8));
    // The expected resume position for each case: plain resumes at readPos; a choice without
    // backto at the lineStart of the *select line; a choice with backto at 6. The map screen
    // resumes at lineStart, with "(Map)" added to the title.
    const int32_t expected = c.resume == Case::ReadPos ? run.e().readPos
                             : c.resume == Case::LineStart ? run.e().lineStart
                                                           : backtoLine;
    EXPECT_EQ(f.record[save::kResumePos], expected) << c.what;
    // The mode saved is ModeScript in every case, the map screen included.
    EXPECT_EQ(f.record[save::kEngineMode], ModeScript) << c.what;
    EXPECT_EQ(f.header.title, c.title) << c.what;

    // Loaded, the choice is gone and the script runs from there again.
    ASSERT_TRUE(run.engine->saves.LoadGame(8, true)) << c.what;
    EXPECT_EQ(run.e().choiceState, 0);
    EXPECT_EQ(run.e().engineMode, ModeScript);
    EXPECT_EQ(run.e().readPos, expected) << c.what;
    // The "backto" point survives the script's reload.
    if (c.backto) {
      EXPECT_EQ(run.vars().S(sysvar::kChoiceReturn), backtoLine) << c.what;
    }
  }
}

TEST(SaveGame, ReadMarksAreNeverLostByALoad) {
  ScriptRun run({{"main", "*mark 5\n\\\n*mark 7\n\\\n"}});
  run.StepUntilWait();
  ASSERT_TRUE(run.engine->saves.SaveGame(1, true));  // knows mark 5 only
  EndClickWait(run);
  run.StepUntilWait();
  ASSERT_TRUE(run.engine->messageWindow.ReadMarkSet(7));
  // The load goes back to a save that knew only mark 5, yet mark 7 stays set: marks are merged,
  // not replaced.
  ASSERT_TRUE(run.engine->saves.LoadGame(1, true));
  EXPECT_TRUE(run.engine->messageWindow.ReadMarkSet(5));
  EXPECT_TRUE(run.engine->messageWindow.ReadMarkSet(7));
  // The global file has both.
  auto global = save::DecodeGlobalFile(*ReadWholeFile(run.game / "save/save0.dat"));
  ASSERT_TRUE(global.ok() && global->checksumHolds);
  // Bits 5 and 7 of the first read-mark byte: 32 + 128 = 160.
  EXPECT_EQ(global->blocks.readMarks[0], (1 << 5) | (1 << 7));
}

TEST(SaveGame, QuickSaveTitlesCommentsAndLastSaveSlot) {
  ScriptRun run({{"main", std::string("*stitle ") + std::string(70, 'x') + "\nHi\n\\\n"}});
  run.StepUntilWait();
  // Gives -1 when the store has no value, so it shows whether a save wrote the slot at all.
  auto lastSlot = [&] { return run.store.ReadInteger("Software\\T", "t", "LastSaveSlot", -1); };
  SaveSlots& saves = run.engine->saves;

  saves.QuickSave();
  // QuickSave writes slot 99 with the comment "Quick Save". Of the 70-byte title, 63 bytes are
  // stored, and the last-slot value is left alone.
  save::SlotFile f = ReadSlot(saves.SlotPath(99));
  EXPECT_EQ(f.header.comment, "Quick Save");
  EXPECT_EQ(f.header.title, std::string(63, 'x'));
  EXPECT_EQ(lastSlot(), -1);

  // Saving to slot 61 leaves the last-save slot unchanged. Saving to slot 5 updates both the store
  // and the engine's settings.
  ASSERT_TRUE(saves.SaveGame(61, true));
  EXPECT_EQ(lastSlot(), -1);
  ASSERT_TRUE(saves.SaveGame(5, true));
  EXPECT_EQ(lastSlot(), 5);
  EXPECT_EQ(run.engine->settings.lastSaveSlot, 5);

  // The save list's comment: at most 30 bytes, never half a character.
  ASSERT_TRUE(saves.WriteSlotComment(5, std::string(29, 'c') + "\x82\xa0 more"));
  EXPECT_EQ(ReadSlot(saves.SlotPath(5)).header.comment, std::string(29, 'c'));
  // Writing a comment needs an existing slot file; here it fails and creates none.
  EXPECT_FALSE(saves.WriteSlotComment(6, "no such slot"));
  EXPECT_FALSE(std::filesystem::exists(saves.SlotPath(6)));

  run.vars().V(1) = 77;
  // The quick save was made while V001 was 0, so loading it undoes the 77.
  saves.QuickLoad();
  EXPECT_EQ(run.vars().V(1), 0);
}

TEST(SaveGame, LoadTakesThePlayersNamesOfToday) {
  ScriptRun run({{"main", ">Aoi\nHello\n\\\n"}});
  run.StepUntilWait();
  // With the hero marked as speaker, the load replaces the saved speaker "Aoi" with the new player
  // name.
  run.vars().S(sysvar::kHeroSpeaker) = 1;  // the hero speaks
  ASSERT_TRUE(run.engine->saves.SaveGame(2, true));
  run.engine->settings.playerName = "Ren";
  ASSERT_TRUE(run.engine->saves.LoadGame(2, true));
  EXPECT_EQ(run.vars().strings[0], "Ren");
  EXPECT_EQ(run.vars().strings[1], "Kisaragi");
  EXPECT_EQ(run.vars().S(sysvar::kNamesChanged), 1);
  EXPECT_EQ(run.engine->messageWindow.speakerName(), "Ren");

  // With the hero not speaking, the speaker stays as saved, "Ren" from the previous load, although
  // the player name changed back to "Aoi". The names-changed flag is 0.
  run.vars().S(sysvar::kHeroSpeaker) = 0;
  run.engine->saves.SaveGame(2, true);
  run.engine->settings.playerName = "Aoi";
  run.engine->saves.LoadGame(2, true);
  EXPECT_EQ(run.engine->messageWindow.speakerName(), "Ren");  // S080 0: as saved
  EXPECT_EQ(run.vars().S(sysvar::kNamesChanged), 0);
}

// Files the engine cannot resume from are refused, with a message, and the
// running game goes on untouched.
TEST(SaveGame, DamagedFilesAreRefusedAndTheGameGoesOn) {
  ScriptRun run({{"main", "Hello\n\\\n"}});
  run.StepUntilWait();
  SaveSlots& saves = run.engine->saves;
  ASSERT_TRUE(saves.SaveGame(4, true));
  const std::vector<uint8_t> good = *ReadWholeFile(saves.SlotPath(4));
  // Copies the good file and writes one little-endian 32-bit value at the given offset.
  auto with = [&](size_t at, int32_t value) {
    std::vector<uint8_t> b = good;
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
    return b;
  };
  std::vector<uint8_t> missingScript = good;
  // Replaces the loaded script's name, with its NUL, by "gone" inside the names record.
  std::memcpy(missingScript.data() + 33874 + 300, "gone\0", 5);
  struct Case { const char* what; std::vector<uint8_t> bytes; const char* named; };
  const std::vector<Case> cases = {
      {"short", std::vector<uint8_t>(good.begin(), good.begin() + 1000), "1000 bytes"},
      {"long", [&] { auto b = good; b.push_back(0); return b; }(), "144979 bytes"},
      {"empty", {}, "0 bytes"},
      {"call depth", with(17570, 12), "callDepth"},
      {"backlog row", with(17570 + 21 * 4, 500), "logRow"},
      {"missing script", missingScript, "gone"},
      // Values that loaded and left a game that never moved again.
      {"resume past the script", with(17570 + 26 * 4, 1049005), "resumePos 1049005 is outside"},
      {"resume inside a line", with(17570 + 26 * 4, 3), "not the start of a line"},
      {"line start past the script", with(17570 + 25 * 4, 9), "lineStart 9 is outside"},
      {"long timer wait", with(17570 + 11 * 4, 1 << 30), "waitTicks"},
      {"long glyph delay", with(17570 + 12 * 4, 1 << 30), "charDelay"},
      {"call frame without a name", with(17570, 1), "call frame 1"},
  };
  // V9 is set after the save, so a refused load that changed anything would show up against this
  // snapshot.
  run.vars().V(9) = 9;
  const Observed before = Observe(*run.engine);
  for (const Case& c : cases) {
    run.captured.messages.clear();
    // Each case overwrites slot 4 before the load.
    ASSERT_TRUE(WriteFileAtomically(saves.SlotPath(4), c.bytes));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(saves.LoadGame(4, true)) << c.what;
    // The player sees the refusal in a box (headless: on stderr).
    EXPECT_NE(testing::internal::GetCapturedStderr().find("was not loaded"), std::string::npos) << c.what;
    EXPECT_TRUE(run.Diagnosed("was not loaded")) << c.what;
    EXPECT_TRUE(run.Diagnosed(c.named)) << c.what;
    // The refusal leaves every observed value as it was before.
    ExpectSame(Observe(*run.engine), before);
  }

  // A missing slot: nothing at all.
  run.captured.messages.clear();
  // A slot with no file gives no message at all and changes nothing.
  EXPECT_FALSE(saves.LoadGame(40, true));
  EXPECT_TRUE(run.captured.messages.empty());
  EXPECT_EQ(run.vars().V(9), 9);

  // The last values a save of ours holds load, and the game goes on.
  struct Bound { const char* what; size_t at; int32_t value; };
  // 8 is the end of the script: "Hello\0" is 6 bytes and the wait line "\\\0" adds 2 more. A file
  // saved with the window hidden also loads.
  for (const Bound& b : std::initializer_list<Bound>{{"resume at the end", 17570 + 26 * 4, 8},
                                                     {"longest timer wait", 17570 + 11 * 4, 65535},
                                                     {"longest glyph delay", 17570 + 12 * 4, 65536},
                                                     {"hidden window", 17570 + 14 * 4, ModeWindowHidden}}) {
    ASSERT_TRUE(WriteFileAtomically(saves.SlotPath(4), with(b.at, b.value)));
    EXPECT_TRUE(saves.LoadGame(4, true)) << b.what;
    // Each of these loads leaves the engine in ModeScript.
    EXPECT_EQ(run.e().engineMode, ModeScript) << b.what;
  }
}

// The stage comes back from the stored names: background, standing
// pictures and the overlay picture.
TEST(SaveGame, LoadRebuildsTheStage) {
  std::map<std::string, Bitmap> pictures = {{"A01", test::Solid(800, 600, 0x0000FF)},
                                            {"A02", test::Solid(800, 600, 0xFF0000)},
                                            {"OV1", test::Solid(100, 100, 0x00FF00)},
                                            {"OV2", test::Solid(100, 100, 0xFFFFFF)}};
  // The save comes after *gra A01 and *ovr OV1. The second page switches to A02 and OV2, which the
  // load must undo.
  ScriptRun run({{"main", "*gra A01\n!S020=1;S021=0;S022=0;S023=256\n*ovr OV1,0\nsaved\n\\\n*gra A02\n*ovr OV2,0\n\\\n"}},
                "", pictures);
  run.StepUntilWait();
  ASSERT_TRUE(run.engine->saves.SaveGame(9, true));
  EndClickWait(run);
  run.StepUntilWait();
  ASSERT_EQ(run.engine->stage.backgroundName, "A02");
  // White at 70,70 shows that OV2 was drawn over the frame before the load.
  ASSERT_EQ(test::PixelAt(run.engine->stage.frameBitmap, 70, 70), 0xFFFFFFu);

  ASSERT_TRUE(run.engine->saves.LoadGame(9, true));
  const Bitmap& frame = run.engine->stage.frameBitmap;
  EXPECT_EQ(run.engine->stage.backgroundName, "A01");
  // 0x0000FF is red from A01; green at 70,70 is OV1 drawn again.
  EXPECT_EQ(test::PixelAt(frame, 400, 100), 0x0000FFu);
  EXPECT_EQ(test::PixelAt(frame, 70, 70), 0x00FF00u);
  // The thumbnail is the scene, small.
  const save::SlotFile f = ReadSlot(run.engine->saves.SlotPath(9));
  // Thumbnail pixel (80, 60) sits at (60 * 160 + 80) * 3; byte 2 is red and byte 0 is blue.
  EXPECT_EQ(f.thumbnail[(60 * 160 + 80) * 3 + 2], 255);  // red at the centre
  EXPECT_EQ(f.thumbnail[(60 * 160 + 80) * 3 + 0], 0);
}

// A game with a piece of music and a looping effect, run by hand.
struct SoundRun {
  SoundRun() {
    // Builds a game from a temporary source tree. The tree holds a one-second 22050 Hz mono sine,
    // written as both music 12 and the looping effect SEH1LP, plus a config. Its main script
    // starts both sounds, waits, stops both and waits again.
    test::TempDir src;
    for (const char* dir : {"bgm", "seloop", "scripts"}) std::filesystem::create_directories(src / dir);
    WavData tone;
    tone.channels = 1;
    tone.sampleRate = 22050;
    for (int i = 0; i < 22050; ++i) tone.samples.push_back(static_cast<int16_t>(8000 * std::sin(i * 0.1)));
    WriteWav(src / "bgm/M12.wav", tone);
    WriteWav(src / "seloop/SEH1LP.wav", tone);
    test::WriteText(src / "scripts/_config.txt", "TITLE:T\nMAKER_REG:Software\\T\nGAME_ID:t\n");
    test::WriteText(src / "scripts/main.txt", "*music 12\n*seloop SEH1LP\nA\n\\\n*music 0\n*seoff\nB\n\\\n");
    std::string error;
    // A build failure is recorded but does not stop construction.
    if (!tool::BuildGame(src.path(), game.path(), error)) ADD_FAILURE() << error;
    EngineOptions options;
    options.gameDir = game.path();
    engine = std::make_unique<Engine>(platform, options);
    // FormCreate and then one AppIdle run before any script step.
    engine->FormCreate();
    engine->AppIdle();
  }
  void StepUntilWait() {
    // Steps until a click wait begins, at most 1000 steps.
    for (int i = 0; i < 1000 && engine->state.clickWait == 0; ++i) engine->interpreter.StepScript();
  }
  bool Playing(int channel) { return engine->sound.mixer().IsPlaying(channel); }

  test::TempDir game, configDir;
  HeadlessBackend backend{std::vector<ScriptedEvent>{}};
  IniSettingsStore store{configDir / "cfg"};
  // Members are built in declaration order, so backend and store exist before platform takes their
  // parts. engine is created in the constructor body, after all of them.
  Platform platform{backend.clock, backend.display, backend.events, backend.audio, backend.dialogs, store};
  std::unique_ptr<Engine> engine;
};

TEST(SaveGame, LoadStartsTheSavedMusicAndLoopingEffectAgain) {
  SoundRun run;
  run.StepUntilWait();
  ASSERT_EQ(run.engine->vars.S(sysvar::kMusicPlaying), 12);
  ASSERT_TRUE(run.Playing(SoundSystem::kLoop));
  ASSERT_TRUE(run.engine->saves.SaveGame(3, true));
  // Clearing the wait lets the script go on to "*music 0" and "*seoff".
  run.engine->state.clickWait = 0;
  run.StepUntilWait();  // music and effect stopped, and saved so
  ASSERT_FALSE(run.Playing(SoundSystem::kLoop));
  ASSERT_TRUE(run.engine->saves.SaveGame(4, true));

  // Slot 3 was saved with music 12 and the effect playing, so loading it starts both; loading slot
  // 4 stops both.
  ASSERT_TRUE(run.engine->saves.LoadGame(3, true));
  EXPECT_EQ(run.engine->vars.S(sysvar::kMusicPlaying), 12);
  EXPECT_TRUE(run.Playing(SoundSystem::kMusic));
  EXPECT_TRUE(run.Playing(SoundSystem::kLoop));
  EXPECT_EQ(run.engine->sound.loopEffectName, "SEH1LP");

  ASSERT_TRUE(run.engine->saves.LoadGame(4, true));
  EXPECT_EQ(run.engine->vars.S(sysvar::kMusicPlaying), 0);
  EXPECT_FALSE(run.Playing(SoundSystem::kMusic));
  EXPECT_FALSE(run.Playing(SoundSystem::kLoop));

  // The player has switched effects of category 1 off since.
  run.engine->settings.se[1] = 0;
  ASSERT_TRUE(run.engine->saves.LoadGame(3, true));
  EXPECT_TRUE(run.Playing(SoundSystem::kMusic));
  // With se[1] at 0, the looping effect is not restarted, while the music still is.
  EXPECT_FALSE(run.Playing(SoundSystem::kLoop));
}

}  // namespace
}  // namespace kv
