// The game maker's aids: the command reference kept in step with the command
// table, the starter game from "kvtool new" building and playing to its end,
// and route coverage over a fixture whose graph is known.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "routes.h"
#include "script/command_table.h"
#include "starter.h"
#include "test_support.h"

namespace kv {
namespace {

using test::TempDir;

std::string ReadDoc(const std::string& name) {
  std::ifstream in(std::string(KV_SOURCE_DIR) + "/docs/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every keyword of the command table has a section "#### *keyword" in the
// reference, no section names a keyword the table lacks, and each section's
// example holds a line the engine takes for that very command.
TEST(CommandReference, DocumentsEveryCommandWithAWorkingExample) {
  const std::string doc = ReadDoc("script.md");
  ASSERT_FALSE(doc.empty());
  std::map<std::string, std::string> sections;  // keyword -> its text
  const std::regex heading(R"(^#### \*(\S+)[ \t]*$)", std::regex::multiline);
  std::vector<std::pair<std::string, size_t>> starts;
  for (auto it = std::sregex_iterator(doc.begin(), doc.end(), heading); it != std::sregex_iterator(); ++it)
    starts.push_back({(*it)[1].str(), static_cast<size_t>(it->position())});
  for (size_t i = 0; i < starts.size(); ++i) {
    const size_t end = i + 1 < starts.size() ? starts[i + 1].second : doc.size();
    EXPECT_TRUE(sections.emplace(starts[i].first, doc.substr(starts[i].second, end - starts[i].second)).second)
        << "two sections for " << starts[i].first;
  }
  for (const CommandSpec& row : CommandTable()) {
    std::string keyword(row.keyword);
    keyword.erase(keyword.find_last_not_of(' ') + 1);
    auto it = sections.find(keyword);
    if (it == sections.end()) {
      ADD_FAILURE() << "no section for the command " << keyword;
      continue;
    }
    // The example: the lines of the section's code block.
    const std::string& text = it->second;
    const size_t open = text.find("```\n");
    ASSERT_NE(open, std::string::npos) << keyword << " has no example";
    const size_t close = text.find("```", open + 4);
    std::istringstream lines(text.substr(open + 4, close - open - 4));
    bool shown = false;
    for (std::string line; std::getline(lines, line);)
      if (!line.empty() && (line[0] == '*' || line[0] == '@') && ParseCommand(line).entry == &row) shown = true;
    EXPECT_TRUE(shown) << "the example of " << keyword << " does not use it";
    sections.erase(it);
  }
  for (const auto& [keyword, text] : sections) ADD_FAILURE() << "a section for an unknown command " << keyword;
}

bool HasLabel(const std::vector<tool::RoutesReport::Label>& labels, const std::string& script, const std::string& name) {
  return std::any_of(labels.begin(), labels.end(),
                     [&](const auto& l) { return l.script == script && l.name == name; });
}

// The starter writes into a new folder only, builds, and plays from the
// title through both options of its scene back to the title and to "Quit",
// with every label reached, every picture shown and no dead end.
TEST(Starter, BuildsAndPlaysEveryRouteToItsEnd) {
  TempDir root;
  const std::string src = root / "first", game = root / "game";
  std::string error;
  ASSERT_TRUE(tool::WriteStarterGame(src, error)) << error;
  for (const auto& file : tool::StarterFiles()) EXPECT_TRUE(FileExists(src + "/" + file)) << file;
  EXPECT_FALSE(tool::WriteStarterGame(src, error));  // never over a game
  EXPECT_NE(error.find(src), std::string::npos);
  ASSERT_TRUE(tool::BuildGame(src, game, error)) << error;

  tool::RoutesReport report;
  ASSERT_TRUE(tool::ExploreRoutes(game, {}, report, error)) << error;
  EXPECT_TRUE(report.labelsUnreached.empty());
  EXPECT_TRUE(HasLabel(report.labelsReached, "stitle", "menu"));
  EXPECT_TRUE(report.scriptsNeverRun.empty());
  EXPECT_TRUE(report.deadEnds.empty());
  EXPECT_TRUE(report.stuck.empty()) << report.stuck[0].where << " " << report.stuck[0].what;
  // Both options of the scene come back to the title: the report says so.
  ASSERT_EQ(report.sameStates.size(), 1u);
  EXPECT_EQ(report.sameStates[0].options, (std::vector<std::string>{"The beach", "The hills"}));
  // Quit closes the game; both options of the scene come back to the title.
  ASSERT_EQ(report.endings.size(), 2u);
  EXPECT_EQ(report.states, 2);  // the title, the scene's choice
  // Every picture is shown or is one the engine draws itself (the
  // full-screen plates, the backlog's), which are not listed.
  EXPECT_TRUE(report.picturesUnused.empty()) << report.picturesUnused[0];
}

// The starter, untouched, opens saving and the backlog as a real game
// does: Start on the title, Q saves quickly, Backspace opens the backlog.
TEST(Starter, SavesWithQAndOpensTheBacklog) {
  TempDir root;
  const std::string src = root / "first", game = root / "game";
  std::string error;
  ASSERT_TRUE(tool::WriteStarterGame(src, error)) << error;
  ASSERT_TRUE(tool::BuildGame(src, game, error)) << error;
  test::WriteText(root / "events.txt", "2000 click 400 205\n6000 key Q\n9000 key Backspace\n");
  const auto r = test::RunCommand(std::string(KV_ENGINE_PATH) + " --headless " + game + " --run-ms 10000 --events " +
                                  (root / "events.txt") + " --config-dir " + (root / "cfg") + " --save-dir " +
                                  (root / "save") + " --dump-state " + (root / "state.json"));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(FileExists(root / "save/save99.dat"));
  const std::string state = test::ReadText(root / "state.json");
  EXPECT_NE(state.find("\"scriptName\":\"scene1\""), std::string::npos);
  EXPECT_NE(state.find("\"backlogOpen\":true"), std::string::npos);
}

// A fixture with a known graph:
//   start  top ─ select ┬ Left ─┐
//                       ├ Right ┴ joined ─ select ┬ Finish ─ exitgame (ending)
//                       ├ Stay ─ call side (:inside) ─ back to top, V001=2
//                       │                     Again ─ back to top, V001=1
//                       └ Fall ─ chain cliff (stops without a wait or an end)
//   :never is unreachable; "orphan" is never run; "Aunused" never shown.
TEST(Routes, ReportsAKnownGraph) {
  TempDir game;
  test::MakeGame(game.path(), {{"_config", "TITLE:T\nGAME_ID:t\n"},
                               {"main", "*chain start\n"},
                               {"start", "*gra Aused 0\n:top\nHello.\n\\\n*select\n{Left\n!V001=1\n*go joined\n"
                                         "{Right\n!V001=1\n*go joined\n{Stay\n!V001=2\n*call side\n*go top\n"
                                         "{Fall\n*chain cliff\n}\n:joined\nJoined.\n\\\n*select\n{Finish\n*exitgame\n"
                                         "*go joined\n{Again\n*go top\n}\n:never\nUnreachable.\n\\\n"},
                               {"side", ":inside\nA side trip.\n\\\n*end\n"},
                               {"cliff", "Falling.\n\\\n!V002=1\n"},
                               {"orphan", ":lost\nNobody calls me.\n\\\n"}});
  test::AddPictures(game.path(), {{"Aused", test::Solid(800, 600, 0x102030)}, {"Aunused", test::Solid(8, 8, 0)}});
  tool::RoutesReport report;
  std::string error;
  ASSERT_TRUE(tool::ExploreRoutes(game.path(), {}, report, error)) << error;

  for (const auto& [script, label] : {std::pair{"start", "top"}, {"start", "joined"}, {"side", "inside"}})
    EXPECT_TRUE(HasLabel(report.labelsReached, script, label)) << script << ":" << label;
  ASSERT_EQ(report.labelsUnreached.size(), 2u);
  EXPECT_TRUE(HasLabel(report.labelsUnreached, "start", "never"));
  EXPECT_TRUE(HasLabel(report.labelsUnreached, "orphan", "lost"));
  EXPECT_EQ(report.labelsUnreached[0].line + report.labelsUnreached[1].line, 29 + 1);
  EXPECT_EQ(report.scriptsNeverRun, std::vector<std::string>{"orphan"});
  EXPECT_EQ(report.picturesUnused, std::vector<std::string>{"Aunused"});

  // Left and Right lead to the same state; nothing else does.
  ASSERT_EQ(report.sameStates.size(), 1u);
  EXPECT_EQ(report.sameStates[0].where, "start:5");
  EXPECT_EQ(report.sameStates[0].kind, "select");
  EXPECT_EQ(report.sameStates[0].options, (std::vector<std::string>{"Left", "Right"}));

  ASSERT_EQ(report.deadEnds.size(), 1u);
  EXPECT_EQ(report.deadEnds[0].where, "cliff:3");
  ASSERT_EQ(report.endings.size(), 1u);
  EXPECT_EQ(report.endings[0].where, "start:24");
  EXPECT_TRUE(report.stuck.empty());
  // The states: the first select with V001 = 0, 1 and 2, the second with V001 = 1.
  EXPECT_EQ(report.states, 4);
  EXPECT_FALSE(report.limitReached);

  // The bound holds.
  tool::RoutesReport bounded;
  tool::RoutesOptions one;
  one.maxStates = 1;
  ASSERT_TRUE(tool::ExploreRoutes(game.path(), one, bounded, error));
  EXPECT_EQ(bounded.states, 1);
  EXPECT_TRUE(bounded.limitReached);
}

// The command line: text on a pipe (no progress bar), JSON, and a folder
// that is not a game.
TEST(Routes, CommandLine) {
  TempDir root;
  std::string error;
  ASSERT_TRUE(tool::WriteStarterGame(root / "src", error)) << error;
  const std::string tool = KV_TOOL_PATH;
  auto text = test::RunCommand(tool + " routes " + root / "src");
  EXPECT_EQ(text.exitCode, 0) << text.output;
  EXPECT_NE(text.output.find("labels never reached (0)"), std::string::npos) << text.output;
  EXPECT_EQ(text.output.find('\r'), std::string::npos);
  auto json = test::RunCommand(tool + " routes --json " + root / "src");
  EXPECT_EQ(json.exitCode, 0);
  EXPECT_EQ(json.output.rfind("{\"states\":2,", 0), 0u) << json.output;
  auto bad = test::RunCommand(tool + " routes " + root.path());
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.output.find(root.path()), std::string::npos);
}

}  // namespace
}  // namespace kv
