/*
 * Tests the script interpreter through ScriptRun: each test builds a tiny game from named script
 * sources, steps the interpreter by hand with Step or StepUntilWait, and checks the engine state,
 * variables, message window rows, backlog and captured diagnostics. Many tests run a table of
 * cases, each in a fresh ScriptRun. Row 0 of the window is the speaker row, so typed text is read
 * from Rows()[1] onward.
 */
#include <gtest/gtest.h>

#include "core/system_vars.h"
#include "script_test_support.h"

namespace kv {
namespace {

using test::ScriptRun;

// Each Step adds one glyph to pageChars. The newline takes a step of its own, and that step sets
// lineDone.
TEST(Interpreter, TextIsTypedOneGlyphPerStep) {
  ScriptRun run({{"main", "ab\ncd\n"}});
  run.Step();
  EXPECT_EQ(run.e().pageChars, 1);
  run.Step();
  run.Step();  // the end of the line ends a step of its own
  EXPECT_EQ(run.e().pageChars, 2);
  EXPECT_TRUE(run.e().lineDone);
  run.StepUntilWait();
  // The window layout starts on row 1, each row indented by one full-width
  // character; the next line goes one row lower.
  EXPECT_EQ(run.Rows(), (std::vector<std::string>{"", "  ab", "  cd"}));
  // The backlog keeps each line without the window's empty first row and indentation.
  EXPECT_EQ(run.engine->backlog.Rows(), (std::vector<std::string>{"ab", "cd"}));
}

TEST(Interpreter, SkipTypesWholePagesInOneStep) {
  // With skipMode 1, one Step types "abc", the blank line and "def" and stops at the "\" click
  // wait.
  ScriptRun run({{"main", "abc\n\ndef\n\\\nxyz\n"}});
  run.e().skipMode = 1;
  run.Step();
  EXPECT_EQ(run.e().clickWait, 1);
  EXPECT_EQ(run.Rows(), (std::vector<std::string>{"", "  abc", "", "  def"}));
  // The next idle tick clears the page and goes on.
  run.engine->AppIdle();
  EXPECT_EQ(run.e().clickWait, 0);
  EXPECT_EQ(run.Rows(), (std::vector<std::string>{"", "  xyz"}));
}

// Each case runs one Step and reads the wait that was set. "\" and "▼" give clickWait 1, "~" gives
// 4, "+" gives 5, and "=" and "〓" give 2, while "%" and [wait] set timer ticks. Timer waits clamp
// to 0..65535.
TEST(Interpreter, WaitLinesAndCharacters) {
  struct Case {
    const char* script;
    int clickWait;
    int waitTicks;
  } cases[] = {
      {"\\\n", 1, 0},  {"~\n", 4, 0},   {"+\n", 5, 0},     {"=\n", 2, 0},
      {"%5b\n", 0, 5}, {"%x\n", 0, 10}, {"%0\n", 0, 10},   {"[wait 7]\n", 0, 7},
      {"▼\n", 1, 0},   {"〓\n", 2, 0},
      // Waits are bounded by what a saved game may hold; a negative one
      // would never count down.
      {"%65535\n", 0, 65535}, {"%65536\n", 0, 65535}, {"[wait 2147483647]\n", 0, 65535},
      {"%-5\n", 0, 0},        {"[wait -1]\n", 0, 0},
  };
  for (const auto& c : cases) {
    ScriptRun run({{"main", c.script}});
    run.Step();
    EXPECT_EQ(run.e().clickWait, c.clickWait) << c.script;
    EXPECT_EQ(run.e().waitTicks, c.waitTicks) << c.script;
  }
  // "%0" and "%x" wait and then type what follows; "%5" skips its digits.
  ScriptRun run({{"main", "%0%x%5b\n"}});
  // Zeroing waitTicks after each step keeps the timer waits from blocking the next step; six steps
  // are enough for the three waits and the glyphs that reach the row.
  for (int i = 0; i < 6; ++i) {
    run.Step();
    run.e().waitTicks = 0;
  }
  EXPECT_EQ(run.Rows()[1], "  0xb");
}

// [delay] keeps 0 as it is and caps at 65536, but a negative delay becomes 1, not 0.
TEST(Interpreter, GlyphDelayIsBoundedLikeTheWaits) {
  struct Case { const char* script; int32_t charDelay; } cases[] = {
      {"[delay 0]\n", 0}, {"[delay 65536]\n", 65536}, {"[delay 65537]\n", 65536}, {"[delay -3]\n", 1}};
  for (const auto& c : cases) {
    ScriptRun run({{"main", c.script}});
    run.Step();
    EXPECT_EQ(run.e().charDelay, c.charDelay) << c.script;
  }
}

TEST(Interpreter, GetaWaitsMidLineAndTheLineGoesOn) {
  ScriptRun run({{"main", "ab〓cd\n"}});
  run.StepUntilWait();
  EXPECT_EQ(run.e().clickWait, 2);
  // Clearing clickWait lets the line resume as a click would, so "cd" lands on the same row as
  // "ab".
  run.e().clickWait = 0;
  run.StepUntilWait();
  EXPECT_EQ(run.Rows()[1], "  abcd");
}

// The first step ends at the false *if, before !V003=5. The second runs the assignment, then the
// true *if with its !V004=4, then !V005=5, so assignment lines alone don't end a step.
TEST(Interpreter, FalseIfCostsAStepTrueIfRunsItsCommandAtOnce) {
  ScriptRun run({{"main", "*if (V001=1) *calc V002=1\n!V003=5\n*if (V001=0) !V004=4\n!V005=5\n"}});
  run.Step();
  EXPECT_EQ(run.V(3), 0);
  run.Step();
  EXPECT_EQ(run.V(3), 5);
  EXPECT_EQ(run.V(4), 4);  // the rewritten line ran in the same step
  EXPECT_EQ(run.V(5), 5);
}

// V002 is 0, so the "|" condition holds and the operand "done" is a label matched against ":DONE".
TEST(Interpreter, IfJumpsToALabelIgnoringCase) {
  ScriptRun run({{"main", "*if (V001=1|V002=0) done\n!V006=1\n:DONE\n!V007=1\n"}});
  run.Step();
  run.Step();
  EXPECT_EQ(run.V(6), 0);
  EXPECT_EQ(run.V(7), 1);
}

// "{:Blk(x)" is skipped to "}:blk", a name match that ignores case.
TEST(Interpreter, BlocksAreSkippedByNormalFlow) {
  ScriptRun run({{"main", "{\n!V001=1\n}\n{:Blk(x)\n!V002=1\n}\n!V003=1\n}:blk\n!V004=1\n"}});
  run.StepUntilWait();
  EXPECT_EQ(run.V(1), 0);
  EXPECT_EQ(run.V(2), 0);
  EXPECT_EQ(run.V(3), 0);  // a named block skips past plain "}" lines
  EXPECT_EQ(run.V(4), 1);
}

// A bare *cjmp picks its block from S006: 1 enters the nested block, 0 the first one, and 5 none.
// With an operand, "1-1" at S006=1 enters the first block and "0-1" at S006=0 enters none. V003,
// after the group, runs in every case.
TEST(Interpreter, CjmpEntersTheNthBlock) {
  const std::string group = "{\n!V001=1\n{\n!V002=1\n}\n!V003=1\n";
  struct Case {
    std::string command;
    int s006, v1, v2;
  } cases[] = {
      {"*cjmp", 1, 0, 1}, {"*cjmp", 0, 1, 0}, {"*cjmp", 5, 0, 0}, {"*cjmp 1-1", 1, 1, 0}, {"*cjmp 0-1", 0, 0, 0},
  };
  for (const auto& c : cases) {
    ScriptRun run({{"main", c.command + "\n" + group}});
    run.vars().S(sysvar::kNamesChanged) = c.s006;
    run.StepUntilWait();
    EXPECT_EQ(run.V(1), c.v1) << c.command << " S006=" << c.s006;
    EXPECT_EQ(run.V(2), c.v2) << c.command << " S006=" << c.s006;
    EXPECT_EQ(run.V(3), 1);
  }
}

// A final "{" with no condition catches anything unmatched (V001=7 gives 9). "*switch Pick"
// considers only blocks named pick in any case, so "{:other" is skipped.
TEST(Interpreter, SwitchEntersTheFirstBlockWhoseConditionHolds) {
  const std::string plain = "*switch\n{(V001=1)\n!V010=1\n{(V001=2)\n!V010=2\n{\n!V010=9\n}\n!V011=1\n";
  const std::string named = "*switch Pick\n{:other\n!V010=5\n}:other\n{:pick(V001=1)\n!V010=1\n{:pick\n!V010=9\n}:PICK\n!V011=1\n";
  struct Case {
    const std::string* script;
    int v1, expected;
  } cases[] = {{&plain, 2, 2}, {&plain, 1, 1}, {&plain, 7, 9}, {&named, 1, 1}, {&named, 3, 9}};
  for (const auto& c : cases) {
    ScriptRun run({{"main", "!V001=" + std::to_string(c.v1) + "\n" + *c.script}});
    run.StepUntilWait();
    EXPECT_EQ(run.V(10), c.expected) << *c.script << " V001=" << c.v1;
    EXPECT_EQ(run.V(11), 1);
  }
}

// "Sub:entry" loads "sub" despite the case and starts at ":ENTRY", so V002 stays 0. "*call $3"
// takes its target from string slot 3.
TEST(Interpreter, CallsReturnToTheLineAfterTheCall) {
  ScriptRun run({{"main", "*call Sub:entry\n!V001=V001+1\n*string 3 sub2\n*call $3\n!V005=1\n"},
                 {"sub", "!V002=1\n:ENTRY\n!V003=1\n*end\n"},
                 {"sub2", "!V004=1\n"}});  // ends without "end": returns all the same
  run.StepUntilWait();
  EXPECT_EQ(run.V(2), 0);
  EXPECT_EQ(run.V(3), 1);
  EXPECT_EQ(run.V(1), 1);
  EXPECT_EQ(run.V(4), 1);
  EXPECT_EQ(run.V(5), 1);
  EXPECT_EQ(run.e().callDepth, 0);
  EXPECT_EQ(run.e().scriptName, "main");
}

// main calls itself. V001 counts its 10 runs while callDepth stops at 9, and a "nest" diagnostic
// is reported.
TEST(Interpreter, CallsNestAtMostNineDeep) {
  ScriptRun run({{"main", "!V001=V001+1\n*call main\n"}});
  run.StepUntilWait(50);
  EXPECT_EQ(run.e().callDepth, 9);
  EXPECT_EQ(run.V(1), 10);
  EXPECT_TRUE(run.Diagnosed("nest"));
}

// Because chain empties the call stack, control never returns to main's !V009=1, and the label
// skips !V001=1.
TEST(Interpreter, ChainDiscardsTheCallStack) {
  ScriptRun run({{"main", "*call a\n!V009=1\n"}, {"a", "*chain b:there\n"}, {"b", "!V001=1\n:there\n!V002=1\n"}});
  run.StepUntilWait();
  EXPECT_EQ(run.e().callDepth, 0);
  EXPECT_EQ(run.e().scriptName, "b");
  EXPECT_EQ(run.e().loadedName, "b");
  EXPECT_EQ(run.V(1), 0);
  EXPECT_EQ(run.V(2), 1);
  EXPECT_EQ(run.V(9), 0);
}

TEST(Interpreter, MalformedScriptsFallBackAndSayWhereAndWhy) {
  // Each message names the script and line, with the byte offset after it.
  struct Case {
    std::string script;
    const char* diagnostic;
    int v1;  // V001 after running
  } cases[] = {
      {"*go nowhere\n!V001=1\n", "main:1 [0]: no label \"nowhere\"", 1},
      {"; a comment\n\n*go nowhere\n!V001=1\n", "main:3 [13]: no label \"nowhere\"", 1},
      {"{\n!V001=1\n", "main:1 [0]: the block has no end", 0},
      {"*call missing\n!V001=1\n", "main:1 [0]: call: no script \"missing\"", 0},  // the failed call empties the script
      {"\n*chain b:nope\n", "main:2 [1]: script b has no label \"nope\"", 0},
      {"!V1=5\n!V001=1\n", "", 1},                    // a bad index abandons only its step
      {"*string 12 x\n!V001=1\n", "main:1 [0]: \"string \" slot 12", 1},
      {std::string(3000, 'a') + "\n!V001=1\n", "main:1 [0]: the line is 3000 bytes long; cut to 2047", 1},
      {"*frob\n!V001=1\n", "main:1 [0]: unknown command", 1},
      {"[zz]\n!V001=1\n", "main:1 [0]: unknown text code", 1},
  };
  for (const auto& c : cases) {
    // Script "b" holds only ":yes", so "b:nope" finds the script but not the label.
    ScriptRun run({{"main", c.script}, {"b", ":yes\n"}});
    run.StepUntilWait(5000);
    EXPECT_EQ(run.V(1), c.v1) << c.script.substr(0, 40);
    EXPECT_TRUE(run.Diagnosed(c.diagnostic)) << c.script.substr(0, 40);
  }
}

// A single Step spins the loop more than 1000 times before giving up with a diagnostic.
TEST(Interpreter, AnEndlessLoopGivesTheWindowBack) {
  ScriptRun run({{"main", ":loop\n!V001=V001+1\n*go loop\n"}});
  run.Step();
  EXPECT_GT(run.V(1), 1000);
  EXPECT_TRUE(run.Diagnosed("without a wait"));
}

TEST(Interpreter, SpeakerLinesAndInsertions) {
  // The speaker line shows "Aoi", the DEFAULT_NAME held in slot 0, while the backlog keeps "Ren".
  // [$0] and ＄１ insert string slots 0 and 1.
  ScriptRun run({{"main", ">Ren\n[$0]と＄１、[?V001*2]\n>＄０\n"}}, "NAME:2,Ren,F0G\n");
  // V001=21, so [?V001*2] inserts 42.
  run.vars().V(1) = 21;
  run.vars().SetString(1, "Kei");
  run.StepUntilWait(100);
  EXPECT_EQ(run.vars().S(sysvar::kTextColour), 0xFF00F0);
  const auto rows = run.Rows();
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[0], "Aoi");  // the last speaker line: string slot 0
  EXPECT_EQ(rows[1], "  Aoi\x82\xc6Kei\x81\x41" "42");
  EXPECT_EQ(run.engine->backlog.Rows()[0], "Ren");
}

TEST(Interpreter, RowsWrapAndQuotesAreNotIndented) {
  // MOJI_MAX_X:20 makes the quoted line wrap: row 0 plus three text rows, and three backlog rows.
  ScriptRun run({{"main", "「あいうえおかきくけこさしすせそたちつてとなにぬねの」\n"}}, "MOJI_MAX_X:20\n");
  run.StepUntilWait(100);
  const auto rows = run.Rows();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[1].substr(0, 2), "\x81\x75");  // the bracket opens the row unindented
  EXPECT_EQ(rows[2].substr(0, 2), "  ");        // the wrapped row is indented
  EXPECT_EQ(run.engine->backlog.Rows().size(), 3u);  // one backlog row per visual row
}

TEST(Interpreter, NameSlotsShowTheNicknameWhileF028IsSet) {
  ScriptRun run({{"main", "＄０\n"}});
  // With F028 set, ＄０ shows a name other than DEFAULT_NAME.
  run.vars().f.Set(28, true);
  run.StepUntilWait();
  EXPECT_EQ(run.Rows()[1], "  \x82\xd6\x82\xbd\x82\xea");
}

TEST(Interpreter, SleepHoldsTheInterpreter) {
  // "*sleep 90" sets stepHold 3 and "*sleep 10" sets -1.
  ScriptRun run({{"main", "*sleep 90\n*sleep 10\n*sleep 90\n"}});
  run.Step();
  EXPECT_EQ(run.e().stepHold, 3);
  run.e().stepHold = 0;
  run.Step();
  EXPECT_EQ(run.e().stepHold, -1);  // until a click
  run.engine->OnMouseDown(MouseButton::Left, 10, 10, {});
  EXPECT_EQ(run.e().stepHold, 0);
  run.e().skipMode = 1;  // ignored while skipping
  run.Step();
  EXPECT_EQ(run.e().stepHold, 0);
}

TEST(Interpreter, GameClearCountsPlayThroughs) {
  ScriptRun run({{"main", "*gameclr\n*gameclr\n"}});
  run.StepUntilWait();
  EXPECT_EQ(run.vars().S(sysvar::kClearCount), 2);
  EXPECT_TRUE(run.vars().e.Get(999));
}

TEST(Interpreter, GameinitAndRecClearScenarioState) {
  // The first step stops at "\". After *rec, V002=V001+F001+T0001 sums to 1, so rec cleared two of
  // the three. *gameinit then clears T0001 and V002 as well.
  ScriptRun run({{"main", "!V001=1;F001=1;T0001=1\n*rec\n!V002=V001+F001+T0001\n\\\n*gameinit\n"}});
  run.Step();
  EXPECT_EQ(run.V(2), 1);  // rec keeps route flags only
  run.e().clickWait = 0;
  run.Step();
  EXPECT_EQ(run.V(2), 0);
  EXPECT_FALSE(run.vars().t.Get(1));
}

TEST(Interpreter, TraceStepRunsOneLinePerClick) {
  ScriptRun run({{"main", "!V001=1\n!V002=1\n"}});
  // With traceStep, each idle tick runs one line and sets stepHold to -1. Further ticks do nothing
  // until a click.
  run.engine->interpreter.traceStep = true;
  run.engine->AppIdle();
  EXPECT_EQ(run.V(1), 1);
  EXPECT_EQ(run.V(2), 0);
  EXPECT_EQ(run.e().stepHold, -1);
  run.engine->AppIdle();
  EXPECT_EQ(run.V(2), 0);
  run.engine->OnMouseDown(MouseButton::Left, 1, 1, {});
  run.engine->AppIdle();
  EXPECT_EQ(run.V(2), 1);
}

}  // namespace
}  // namespace kv
