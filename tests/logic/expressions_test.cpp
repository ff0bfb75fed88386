/*
 * Tests the expression engine's three entry points: Evaluate for integer formulas, Assign for
 * semicolon-separated stores, and Test for comparisons. The fixture fills Variables with known
 * cells and flags and routes every diagnostic into a vector that Logged searches. The cases pin
 * down left-to-right arithmetic with 32-bit wraparound, the operand letters, how many characters a
 * call consumes, and the conversion flag that TakeConversionError reads and clears. Random is
 * seeded with kSeed so a second generator can replay the same draws.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "base/diag.h"
#include "core/system_vars.h"
#include "logic/expressions.h"

namespace kv {
namespace {

// A second Random built with this seed yields the same sequence as the fixture's, which lets tests
// predict R operands.
constexpr uint32_t kSeed = 12345;

// Memory with a few known values, and the diagnostics captured.
class Expr : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDiagnosticSink([this](std::string_view m) { diagnostics.emplace_back(m); });
    // Many expected results below derive from V001 being 20.
    vars.V(1) = 20;
    vars.V(10) = 2005;  // P010 is S005
    vars.V(11) = 1500;  // P011 is a cell between V and S
    vars.cells[1500] = 42;
    vars.S(sysvar::kMusicPlaying) = 7;
    vars.G(3) = 9;
    vars.e.Set(100, true);
    vars.f.Set(2, true);
    vars.t.Set(12, true);
  }
  // The sink lambda captures this, so it is reset here; otherwise a later message would write into
  // a destroyed fixture's vector.
  void TearDown() override { SetDiagnosticSink(nullptr); }

  // Substring match, so a check for "Invalid formula" passes for any message containing that text.
  bool Logged(std::string_view text) const {
    for (const auto& m : diagnostics)
      if (m.find(text) != std::string::npos) return true;
    return false;
  }

  Variables vars;
  Random random{kSeed};
  // Declared after vars and random, so both are constructed before ex receives them.
  Expressions ex{vars, random};
  std::vector<std::string> diagnostics;
};

TEST_F(Expr, ArithmeticRunsLeftToRightAndWraps) {
  // There is no precedence: "2+3*4" is (2+3)*4 = 20. "_&", "_|" and "_X" are bitwise: 12&10=8,
  // 12|3=15, 12^10=6. "2147483647+1/4294967295" is INT_MIN divided by -1.
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {
      {"2+3*4", 20},
      {"-5", -5},
      {"10-20", -10},
      {"7/2", 3},
      {"-7/2", -3},
      {"-7%3", -1},
      {"7%0", 0},
      {"7/0", 0},
      {"2147483647+1", INT_MIN},
      {"65536*65536", 0},
      {"4294967295", -1},  // the digits wrap too
      // INT_MIN divided by -1 (written as wrapped digits) stays INT_MIN.
      {"2147483647+1/4294967295", INT_MIN},
      {"2147483647+1%4294967295", 0},
      {"12_&10", 8},
      {"12_|3", 15},
      {"12_X10", 6},
      {"5_7", 57},  // a lone "_" is skipped
      {"1+2_", 3},
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ex.Evaluate(c.text), c.value) << c.text;
  // Neither division by zero nor overflow writes a diagnostic.
  EXPECT_TRUE(diagnostics.empty());
}

TEST_F(Expr, StopCharactersEndTheExpression) {
  // Each stop character ends the formula unconsumed, so consumed is 3. Starting it at 99 proves
  // the call writes it.
  for (char stop : std::string_view("=<>;!&|],")) {
    std::string text = std::string("3+4") + stop + "9";
    size_t consumed = 99;
    EXPECT_EQ(ex.Evaluate(text, &consumed), 7) << text;
    EXPECT_EQ(consumed, 3u) << text;
  }
  size_t consumed = 0;
  // Without a stop character the whole text is consumed, here all 6 bytes.
  EXPECT_EQ(ex.Evaluate("V001+1", &consumed), 21);
  EXPECT_EQ(consumed, 6u);
}

// "P010" reads V010 = 2005 and then cell 2005, which is S005 = 7. "P011" reaches cell 1500 = 42. E
// and F take three index digits, while T takes four.
TEST_F(Expr, OperandsReadCellsAndFlags) {
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {
      {"V001*2", 40}, {"S005", 7},  {"G3+1", 10},   {"P010", 7},     {"P011", 42}, {"E100", 1},
      {"E101", 0},    {"F002", 1},  {"T0012", 1},   {"T9999", 0},    {"S999", 0},
      {"E1000", 10},  // E100, then the digit 0 continues the operand
      {"5V001", 20},  // the cell replaces the digits read so far
  };
  for (const auto& c : cases) EXPECT_EQ(ex.Evaluate(c.text), c.value) << c.text;
  EXPECT_FALSE(ex.TakeConversionError());
}

// Each R calls Next once and takes the remainder by its range, so two draws from the reference
// generator predict "R6+R6".
TEST_F(Expr, RandomOperandDrawsOncePerR) {
  Random reference{kSeed};
  int32_t a = reference.Next(), b = reference.Next();
  EXPECT_EQ(ex.Evaluate("R6+R6"), a % 6 + b % 6);

  // R0 divides by zero: 0, and the generator still moves on.
  EXPECT_EQ(ex.Evaluate("R0"), 0);
  // A bare "R" also draws and yields 0; the two reference draws that follow keep both generators
  // in step.
  EXPECT_EQ(ex.Evaluate("R"), 0);
  reference.Next();
  reference.Next();
  EXPECT_EQ(random.seed(), reference.seed());

  // At most seven characters make the range; the eighth digit belongs to the operand.
  int32_t c = reference.Next();
  // The range is 1234567 and the trailing 8 is appended like any digit: draw%1234567*10+8.
  EXPECT_EQ(ex.Evaluate("R12345678"), c % 1234567 * 10 + 8);
  // The byte after R counts as a digit whatever it is: "=" is 13 and is eaten.
  int32_t d = reference.Next();
  size_t consumed = 0;
  EXPECT_EQ(ex.Evaluate("R=", &consumed), d % 13);
  EXPECT_EQ(consumed, 2u);
  // Repeated draws check the result stays within [0, 6).
  for (int i = 0; i < 200; ++i) {
    int32_t r = ex.Evaluate("R6");
    ASSERT_TRUE(r >= 0 && r < 6) << r;
  }
}

// stop is where parsing halted: at the blank in "3 +4", at the lowercase v (5), at "(" (0), and at
// the first byte after "2+" (2).
TEST_F(Expr, InvalidFormulaGivesZero) {
  struct Case {
    const char* text;
    size_t stop;
  } cases[] = {{"3 +4", 1}, {"V001+v001", 5}, {"3+X", 2}, {"(3)", 0}, {"2+\x82\xa0", 2}};
  for (const auto& c : cases) {
    diagnostics.clear();
    size_t consumed = 99;
    EXPECT_EQ(ex.Evaluate(c.text, &consumed), 0) << c.text;
    EXPECT_EQ(consumed, c.stop) << c.text;
    EXPECT_TRUE(Logged("Invalid formula")) << c.text;
  }
  // A formula error is distinct from an index error and leaves the conversion flag clear.
  EXPECT_FALSE(ex.TakeConversionError());
}

// Each text has an index of the wrong length or with non-digit characters. Evaluate returns 0,
// sets the flag and logs "Invalid index".
TEST_F(Expr, MalformedIndexIsAConversionError) {
  for (const char* text : {"V1+2", "2+V-01", "V00", "S01", "T012", "T001=", "G", "G-", "P0x1"}) {
    diagnostics.clear();
    EXPECT_EQ(ex.Evaluate(text), 0) << text;
    EXPECT_TRUE(ex.TakeConversionError()) << text;
    EXPECT_FALSE(ex.TakeConversionError()) << "reading clears the flag";
    EXPECT_TRUE(Logged("Invalid index")) << text;
  }
}

// A P target outside [0, kCellCount) reads as 0 and is logged, yet evaluation goes on, so "+1"
// still yields 1.
TEST_F(Expr, IndirectionOutsideTheCellsReadsZero) {
  for (int32_t target : {kCellCount, -1, INT_MIN}) {
    diagnostics.clear();
    vars.V(10) = target;
    EXPECT_EQ(ex.Evaluate("P010+1"), 1) << target;
    EXPECT_FALSE(diagnostics.empty());
    EXPECT_FALSE(ex.TakeConversionError());
  }
  // The last valid cell is still reachable through P.
  vars.V(10) = kCellCount - 1;
  vars.cells[kCellCount - 1] = 5;
  EXPECT_EQ(ex.Evaluate("P010"), 5);
}

TEST_F(Expr, AssignStoresIntoEachKind) {
  struct Case {
    const char* text;
    int cell;
    int32_t value;
  } cases[] = {
      {"V001=2+3*4", 1, 20},
      {"V002=10-20", 2, -10},
      {"V003=7%0", 3, 0},
      {"S005=V001", kSBase + 5, 20},
      {"G3=4", kGBase + 3, 4},
      {"P010=7", kSBase + 5, 7},
      {"P011=V001", 1500, 20},
      {"v004 = 1 + r1", 4, 1},
      {"V005\t=\x81\x40" "3", 5, 3},  // tab and full-width space vanish
      {"V006:5", 6, 5},               // whatever stands after the index is skipped
      {"V007=", 7, 0},
      {"V008", 8, 0},
      {"V009=4<5", 9, 4},
      {"V999=-1", 999, -1},
  };
  for (const auto& c : cases) {
    // Each case gets a copy of memory and a fresh Expressions. The target cell is preset to 12345
    // so that a store of 0 is visible. "V009=4<5" stores 4 because "<" stops the formula.
    Variables memory = vars;
    memory.cells[c.cell] = 12345;
    // The seed is irrelevant here: "r1" is a draw modulo 1, which is always 0.
    Random rng;
    Expressions e(memory, rng);
    e.Assign(c.text);
    EXPECT_EQ(memory.cells[c.cell], c.value) << c.text;
    EXPECT_FALSE(e.TakeConversionError()) << c.text;
  }
}

TEST_F(Expr, AssignRunsEverySemicolonSeparatedPart) {
  // Upper and lower case, blanks and a trailing semicolon all parse the same.
  for (const char* text : {"V001 = 1 ; F001 = 1", "v001 = 1 ; f001 = 1", "V001=1;F001=1;"}) {
    vars.V(1) = 0;
    vars.f.Set(1, false);
    diagnostics.clear();
    ex.Assign(text);
    EXPECT_EQ(vars.V(1), 1) << text;
    EXPECT_TRUE(vars.f.Get(1)) << text;
    EXPECT_FALSE(Logged("error")) << text;
  }
  // An unknown target is reported and skipped; the next part still runs.
  ex.Assign("V001=5;X001=6;V002=7");
  // An unknown letter logs "Substitution error" but raises no conversion flag, and later parts
  // still run.
  EXPECT_TRUE(Logged("Substitution error"));
  EXPECT_EQ(vars.V(1), 5);
  EXPECT_EQ(vars.V(2), 7);
  EXPECT_FALSE(ex.TakeConversionError());
}

TEST_F(Expr, FlagAssignmentsTakeOnlyZeroOrOne) {
  ex.Assign("F005=1;E005=1;T0012=0;T9999=1");
  EXPECT_TRUE(vars.f.Get(5));
  EXPECT_TRUE(vars.e.Get(5));
  EXPECT_FALSE(vars.t.Get(12));
  EXPECT_TRUE(vars.t.Get(9999));
  // Four diagnostics means one trace per store and nothing else.
  EXPECT_TRUE(diagnostics.size() == 4u && !Logged("error"));

  // Any other value leaves the flag alone; only F stays silent about it.
  struct Case {
    const char* text;
    bool reported;
  } cases[] = {{"F005=2", false}, {"F005=-1", false}, {"E005=2", true}, {"T9999=3", true}};
  // Values other than 0 or 1 leave the flag unchanged. F stays silent, while E and T log.
  for (const auto& c : cases) {
    diagnostics.clear();
    ex.Assign(c.text);
    EXPECT_EQ(Logged("Substitution error"), c.reported) << c.text;
  }
  EXPECT_TRUE(vars.f.Get(5));
  EXPECT_TRUE(vars.e.Get(5));
  EXPECT_TRUE(vars.t.Get(9999));
}

TEST_F(Expr, AssignTracesEachStore) {
  // Only the V, T, P and F stores are traced; G1=4 and the rejected F002=5 produce no trace. The P
  // trace names P010, not the target cell.
  ex.Assign("V001=2+3*4;T0012=1;P010=7;F001=1;G1=4;F002=5");
  EXPECT_EQ(diagnostics,
            (std::vector<std::string>{"assign V001 = 20", "assign T0012 = 1", "assign P010 = 7", "assign F001 = 1"}));
}

TEST_F(Expr, MenuStateFollowsS000AndS028) {
  std::vector<int32_t> seen;
  // The listener records S000*100+S028 after each store. Only S000 and S028 fire it: 100 after
  // S000=1, then 103 after S028=3.
  ex.onMenuStateChanged = [&] { seen.push_back(vars.S(sysvar::kMenuLock) * 100 + vars.S(sysvar::kFunctionsOn)); };
  ex.Assign("S000=1;S001=2;S028=3;V000=4");
  EXPECT_EQ(seen, (std::vector<int32_t>{100, 103}));
  ex.onMenuStateChanged = nullptr;
  // With a null listener, the store still happens and nothing is called.
  ex.Assign("S000=5");  // no listener: fine
  EXPECT_EQ(vars.S(sysvar::kMenuLock), 5);
}

TEST_F(Expr, MalformedAssignmentsStoreNothingMore) {
  struct Case {
    const char* text;
    bool conversionError;
  } cases[] = {
      {"V1=5", true},         // index "1=5"
      {"V-01=5", true},       // a sign among the index characters
      {"V00", true},          // cut off
      {"T12=1", true},        //
      {"G=5", true},          //
      {"X=5", true},          // the index is read for every letter
      {"V002=V1+3", true},    // a bad operand abandons the store
      {"X002=3", false},      // a known shape with an unknown letter
      {"\x82\xa0" "001=3", true},
      {";", true},            // an empty part has no index either
      {"", false},
  };
  for (const auto& c : cases) {
    Variables memory = vars;
    Expressions e(memory, random);
    e.Assign(c.text);
    // Comparing the whole cell array also catches a store into the wrong cell.
    EXPECT_EQ(memory.cells, vars.cells) << c.text;
    EXPECT_EQ(memory.t.Bytes(), vars.t.Bytes()) << c.text;
    EXPECT_EQ(e.TakeConversionError(), c.conversionError) << c.text;
  }
}

TEST_F(Expr, AssignKeepsPartsBeforeAConversionError) {
  // A conversion error abandons the rest of the text: V002 is kept, but V003 stays 0.
  ex.Assign("V002=3;V1=5;V003=4");
  EXPECT_EQ(vars.V(2), 3);
  EXPECT_EQ(vars.V(3), 0);
  EXPECT_TRUE(ex.TakeConversionError());
}

TEST_F(Expr, IndirectStoreOutsideTheCellsIsIgnored) {
  vars.V(10) = kCellCount;
  Variables before = vars;
  // The store lands beyond the cells, so it is dropped and the message names P010.
  ex.Assign("P010=7");
  EXPECT_EQ(vars.cells, before.cells);
  EXPECT_TRUE(Logged("P010"));
  EXPECT_FALSE(ex.TakeConversionError());
}

// "&" and "|" are applied left to right without precedence. "," moves to the next comparison, and
// "!" means not-equal.
TEST_F(Expr, ConditionsCompareLeftToRight) {
  vars.V(1) = 3;
  struct Case {
    const char* text;
    bool result;
  } cases[] = {
      {"(V001>=3&F002=1)", true},
      {"(V001>=3&F003=1)", false},
      {"(V001=1|V002=0)", true},
      {"(v001 = 3)", true},
      {"V001==3", true},
      {"V001=4", false},
      {"V001!3", false},
      {"V001!=4", true},
      {"V001<3", false},
      {"V001<=3", true},
      {"V001>2", true},
      {"V001>=4", false},
      {"4294967295<0", true},  // signed
      {"-1<0", true},
      {"(V001=3)&V001=4", true},      // nothing after ")" counts
      {"V001=4,V001=3", true},        // "," just goes on to the next comparison
      {"V001=3,V001=4", false},
      {"V001=4&V001=4|V001=3", false},  // no precedence: false at the first "&"
      {"V001=3|V001=4&V001=4", true},
      {"V001=4|V001=3&V001=3", true},
      {"V001+1=2*2", true},
  };
  for (const auto& c : cases) EXPECT_EQ(ex.Test(c.text), c.result) << c.text;
  EXPECT_TRUE(diagnostics.empty());
}

// Once the outcome is decided, the rest is skipped, so R never draws and the seed is unchanged.
TEST_F(Expr, ConditionsStopEvaluatingOnceDecided) {
  uint32_t seed = random.seed();
  EXPECT_FALSE(ex.Test("V001=0&R10<99"));
  EXPECT_TRUE(ex.Test("V001=20|R10<99"));
  EXPECT_EQ(random.seed(), seed);
  EXPECT_TRUE(ex.Test("V001=0|R10<99"));
  EXPECT_NE(random.seed(), seed);
}

TEST_F(Expr, ConditionsWithoutAnOperatorAreFalse) {
  // Each text has a clause without a comparison operator; doubled "&&" and "||" leave one.
  for (const char* text : {"", "()", "V001", "(V001)", "V001=20&&V001=20", "V001=0||V001=20", "V001=0|", "V001&V001=20"}) {
    diagnostics.clear();
    EXPECT_FALSE(ex.Test(text)) << text;
    EXPECT_TRUE(Logged("without a comparison")) << text;
  }
  EXPECT_FALSE(ex.TakeConversionError());
  // An index error in a condition gives false and sets the conversion flag.
  EXPECT_FALSE(ex.Test("V1=20"));
  EXPECT_TRUE(ex.TakeConversionError());
}

TEST_F(Expr, ConditionsKeepAtMostAHundredBytes) {
  // The text is "V001" plus 46 "+0", which is 96 bytes; adding "=20" makes 99.
  std::string sum = "V001";
  for (int i = 0; i < 46; ++i) sum += "+0";
  EXPECT_TRUE(ex.Test(sum + "=20"));         // 99 bytes
  // One more "+0" makes 101 bytes, and the cut leaves "=2", which is not 20.
  EXPECT_FALSE(ex.Test(sum + "+0=20"));      // cut after "=2"
  EXPECT_FALSE(ex.Test(sum + "+0+0=20"));    // the operator is past the cut
  EXPECT_TRUE(Logged("without a comparison"));
  std::string spaced = "( V001";
  for (int i = 0; i < 46; ++i) spaced += " + 0";
  // Blanks are dropped before the limit is applied, so the spaced form is not cut before its
  // comparison.
  EXPECT_TRUE(ex.Test(spaced + " = 20 )"));  // blanks do not count
}

}  // namespace
}  // namespace kv
