// The scenario tree: its definitions (hostile lines too), the routes it
// lists from the T flags, and choosing an entry, which calls its script at
// its label.

#include <gtest/gtest.h>

#include "core/variables.h"
#include "logic/scenario_tree.h"
#include "script_test_support.h"

namespace kv {
namespace {


const char* const kTrees =
    "; routes\n"
    ":1\n0,0,Routes,tgt:title\n"
    "0,10,Harbour\n1,11,Quay,tgt:quay\n1,12,Town,tgt\n2,13,Deeper\n1,14,Walk,tgt:walk\n"
    "0,20,Gate,tgt:gate\n"
    "0,30,Tower\n"
    "0,40,Never\n1,41,Never either,tgt\n"
    "end\n"
    ":2\n0,0,Second\nEND\nALLEND\n:3\n0,0,After the end\n";

TEST(ScenarioTree, ReadsTreesAndIgnoresHostileLines) {
  Result<TreeDefinitions> r = ParseTreeDefinitions(test::NulLines(kTrees));
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_TRUE(r->diagnostics.empty());
  ASSERT_EQ(r->trees.size(), 2u);  // nothing after ALLEND
  const ScenarioTree* t = r->Find(1);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->entries.size(), 10u);
  EXPECT_EQ(t->entries[0].name, "Routes");
  EXPECT_EQ(t->entries[2].target, "tgt:quay");
  EXPECT_EQ(t->entries[4].level, 2);
  EXPECT_EQ(r->Find(3), nullptr);

  std::string longName(200, 'n');
  const std::string hostile = ":x\n0,0,no tree\n"  // not a tree number: its lines belong to no tree
                              ":5\n0,0,T\n"
                              "9,1,too deep\n-1,1,negative\n0,10000,no such flag\n0,-5,negative flag\n"
                              "a,b,not numbers\n0,99999999999,huge\n"
                              "0,1," + longName + "\n";
  Result<TreeDefinitions> h = ParseTreeDefinitions(test::NulLines(hostile));
  ASSERT_TRUE(h.ok());
  const ScenarioTree* five = h->Find(5);
  ASSERT_NE(five, nullptr);
  ASSERT_EQ(five->entries.size(), 2u);
  EXPECT_EQ(five->entries[1].name.size(), static_cast<size_t>(kTreeNameSize));
  EXPECT_EQ(h->diagnostics.size(), 8u);

  std::string many = ":1\n0,0,T\n";
  for (int i = 0; i < kMaxTreeEntries + 5; ++i) many += "0,1,e\n";
  EXPECT_EQ(ParseTreeDefinitions(test::NulLines(many))->trees[0].entries.size(), static_cast<size_t>(kMaxTreeEntries));

  EXPECT_FALSE(ParseTreeDefinitions(test::NulLines("; nothing\nALLEND\n")).ok());
  EXPECT_FALSE(ParseTreeDefinitions("").ok());
}

TEST(ScenarioTree, ListsOnlyReachedRoutes) {
  const TreeDefinitions defs = *ParseTreeDefinitions(test::NulLines(kTrees));
  const ScenarioTree& t = *defs.Find(1);
  BitArray routes(10000);
  EXPECT_TRUE(ListedRows(t, routes).empty());
  for (int flag : {10, 12, 13, 14, 30, 41}) routes.Set(flag, true);
  // Gate (20) and Never (40) are not reached: the rows close up.
  EXPECT_EQ(ListedRows(t, routes), (std::vector<int>{1, 7}));
  // Harbour's reached sub-entries of its own level; Deeper is a level below.
  EXPECT_EQ(ListedSubEntries(t, 1, routes), (std::vector<int>{3, 5}));
  // An entry with a target, or followed by another of the top level, lists none.
  EXPECT_TRUE(ListedSubEntries(t, 6, routes).empty());
  EXPECT_TRUE(ListedSubEntries(t, 7, routes).empty());
  EXPECT_TRUE(ListedSubEntries(t, 0, routes).empty());
  EXPECT_TRUE(ListedSubEntries(t, 99, routes).empty());

  const TreeTarget split = SplitTreeTarget("tgt:quay:x");
  EXPECT_EQ(split.script, "tgt");
  EXPECT_EQ(split.label, "quay:x");
  EXPECT_FALSE(SplitTreeTarget("tgt").hasLabel);
}

struct TreeGame : test::ScriptRun {
  TreeGame()
      : test::ScriptRun({{"main", "!T0010=1;T0012=1;T0030=1\n*seltree 1\nback\n\\\n*seltree 9\nno tree\n\\\n"},
                         {"seltree", kTrees},
                         {"tgt", "!V001=1\n*end\n:quay\n!V001=2\n*end\n:title\n!V001=3\n*end\n"}}) {}
  TreeScreen& tree() { return engine->screens.tree; }
};

TEST(ScenarioTreeScreen, HoverListsAndChoosingCallsTheLabel) {
  TreeGame run;
  run.Step();
  ASSERT_TRUE(run.tree().open());
  EXPECT_EQ(run.e().choiceState, ChoiceTree);
  EXPECT_EQ(run.tree().rows(), (std::vector<int>{1, 7}));
  Engine& e = *run.engine;
  // Harbour (row 1): only its reached sub-entry; Tower (row 2) has none reached.
  e.PBMouseMove(300, 120);
  EXPECT_EQ(run.tree().subEntries(), (std::vector<int>{3}));
  EXPECT_EQ(run.tree().selection(), "");
  // A press with nothing selected leaves the tree open.
  e.PBMouseDown(MouseButton::Left, 300, 120);
  EXPECT_TRUE(run.tree().open());
  // Over to the right column: Town is selected.
  e.PBMouseMove(600, 120);
  EXPECT_EQ(run.tree().selection(), "tgt");
  e.PBMouseMove(600, 300);
  EXPECT_EQ(run.tree().selection(), "");
  e.PBMouseMove(300, 170);
  EXPECT_TRUE(run.tree().subEntries().empty());
  // The title row: its target is called at its label.
  e.PBMouseMove(300, 80);
  EXPECT_EQ(run.tree().selection(), "tgt:title");
  e.PBMouseDown(MouseButton::Left, 300, 80);
  EXPECT_FALSE(run.tree().open());
  EXPECT_EQ(run.e().choiceState, NoChoice);
  EXPECT_EQ(run.e().scriptName, "tgt");
  EXPECT_EQ(run.e().callDepth, 1);
  run.StepUntilWait();
  EXPECT_EQ(run.V(1), 3);
  EXPECT_EQ(run.e().scriptName, "main");
  EXPECT_EQ(run.Rows()[1], "  back");
  // A tree the game does not define opens nothing.
  run.engine->PBMouseDown(MouseButton::Left, 400, 300);
  run.StepUntilWait();
  EXPECT_FALSE(run.tree().open());
  EXPECT_TRUE(run.Diagnosed("no tree 9"));
  EXPECT_EQ(run.Rows()[1], "  no tree");
}

TEST(ScenarioTreeScreen, ALoadedGameOrTheTitleClosesTheTree) {
  TreeGame run;
  run.Step();
  ASSERT_TRUE(run.tree().open());
  // A load drops the open choice; the tree goes at the next idle tick.
  run.engine->choices.Drop();
  run.e().choiceState = NoChoice;
  run.engine->AppIdle();
  EXPECT_FALSE(run.tree().open());
  EXPECT_TRUE(run.engine->screenStack.empty());
}

}  // namespace
}  // namespace kv
