// Automatic read marks: where the build puts them, that their numbers stay
// while a page's text and place stay, and that they never take an author's.

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "read_marks.h"
#include "test_support.h"

namespace kv {
namespace {

std::vector<uint8_t> Member(const std::vector<std::string>& lines) {
  std::vector<uint8_t> out;
  for (const std::string& l : lines) {
    out.insert(out.end(), l.begin(), l.end());
    out.push_back(0);
  }
  return out;
}

std::vector<std::string> Lines(const std::vector<uint8_t>& member) {
  std::vector<std::string> lines(1);
  for (uint8_t b : member) {
    if (b == 0) lines.emplace_back();
    else lines.back() += static_cast<char>(b);
  }
  lines.pop_back();
  return lines;
}

// Marks the scripts (name -> lines) and returns them with the marks in.
std::map<std::string, std::vector<std::string>> Marked(const std::map<std::string, std::vector<std::string>>& scripts) {
  std::map<std::string, std::vector<uint8_t>> members;
  std::vector<tool::MarkedScript> list;
  for (const auto& [name, lines] : scripts) members[name] = Member(lines);
  for (auto& [name, member] : members) list.push_back({name, &member});
  tool::AddReadMarks(list);
  std::map<std::string, std::vector<std::string>> out;
  for (const auto& [name, member] : members) out[name] = Lines(member);
  return out;
}

// The number of the mark right before the first line equal to `line`; -1
// when there is none.
int MarkBefore(const std::vector<std::string>& lines, const std::string& line) {
  static const std::regex mark(R"(\*mark (\d+))");
  for (size_t i = 1; i < lines.size(); ++i) {
    std::smatch m;
    if (lines[i] == line && std::regex_match(lines[i - 1], m, mark)) return std::stoi(m[1]);
  }
  return -1;
}

TEST(ReadMarks, EveryPageWithoutOneGetsAStableNumber) {
  const std::vector<std::string> story = {
      "*gra Aroom 9", ">Hana", "First page.", "Still the first.", "\\",
      "*mark 77",     "Marked by the author.", "\\",
      ":walk",        "Second page.", "\\", "Second page.", "\\",  // the same text twice under one label
      "*select",      "{Left", "A branch.", "{Right", "}",
  };
  auto a = Marked({{"story", story},
                   {"_config", {"TITLE:x", "NAME:1,Hana,GGG"}},
                   {"credits", {"Credits line", "*end"}},
                   {"main", {"*roll credits", "*chain story"}}});
  const auto& s = a["story"];
  // Marks go before the first text or speaker line of each page, not into
  // an author's page, the configuration or a roll script.
  EXPECT_EQ(s[1].rfind("*mark ", 0), 0u);
  EXPECT_EQ(s[2], ">Hana");
  const int first = MarkBefore(s, ">Hana"), branch = MarkBefore(s, "A branch.");
  EXPECT_EQ(MarkBefore(s, "Marked by the author."), 77);
  EXPECT_GE(first, 0);
  EXPECT_GE(branch, 0);
  EXPECT_LE(first, 80000);
  int secondPages = 0;
  std::vector<int> numbers;
  for (size_t i = 1; i < s.size(); ++i)
    if (s[i] == "Second page." && s[i - 1].rfind("*mark ", 0) == 0) {
      ++secondPages;
      numbers.push_back(std::stoi(s[i - 1].substr(6)));
    }
  EXPECT_EQ(secondPages, 2);
  EXPECT_NE(numbers[0], numbers[1]);
  EXPECT_EQ(s.size(), story.size() + 4u);  // four pages without the author's mark
  EXPECT_EQ(a["_config"], (std::vector<std::string>{"TITLE:x", "NAME:1,Hana,GGG"}));
  EXPECT_EQ(a["credits"], (std::vector<std::string>{"Credits line", "*end"}));

  // A rebuild after lines were added elsewhere and another script came:
  // every unchanged page keeps its number; a changed one gets a new one.
  std::vector<std::string> edited = story;
  edited.insert(edited.begin(), {"A new opening page.", "\\"});
  edited[edited.size() - 4] = "A changed branch.";
  auto b = Marked({{"story", edited}, {"other", {"Another script.", "\\"}}});
  EXPECT_EQ(MarkBefore(b["story"], ">Hana"), first);
  EXPECT_NE(MarkBefore(b["story"], "A changed branch."), branch);
  EXPECT_GE(MarkBefore(b["other"], "Another script."), 0);

  // The author's numbers are never given to a page, even where a page's
  // hash lands on one.
  auto c = Marked({{"story", {"*mark " + std::to_string(first), "Elsewhere.", "\\"}}, {"x", story}});
  EXPECT_NE(MarkBefore(c["x"], ">Hana"), first);
}

// kvtool build marks pages unless told not to, and check warns about a
// built game without any marks.
TEST(ReadMarks, BuildAddsThemAndCheckMissesThem) {
  test::TempDir dir;
  test::WriteText(dir / "src/scripts/_config.txt", "TITLE:t\n");
  test::WriteText(dir / "src/scripts/main.txt", "Hello.\n\\\n");
  const std::string tool = KV_TOOL_PATH;
  for (const bool marks : {true, false}) {
    auto r = test::RunCommand(tool + " build " + (marks ? "" : "--no-read-marks ") + (dir / "src") + " " +
                              (dir / "game"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    r = test::RunCommand(tool + " check " + (dir / "game"));
    EXPECT_EQ(r.output.find("the game has no read marks") == std::string::npos, marks) << r.output;
  }
}

// The demo, built by kvtool: Ctrl held on a first play stops at the first
// page not read yet; on a second play (the read marks kept in save0.dat)
// it skips every read page up to the first choice.
TEST(ReadMarks, SkipInTheDemoStopsAtUnreadText) {
  test::TempDir dir;
  // Start on the title, the name dialog answered, then Ctrl held.
  test::WriteText(dir / "events.txt", "3000 click 400 130\n3500 dialog ok\n8000 keydown Ctrl\n");
  std::vector<std::string> states;
  for (int play = 0; play < 2; ++play) {
    const auto r = test::RunCommand(std::string(KV_ENGINE_PATH) + " " + KV_DEMO_DIR + " --headless --run-ms 30000 "
                                    "--events " + (dir / "events.txt") + " --config-dir " + (dir / "cfg") +
                                    " --save-dir " + (dir / "save") + " --dump-state " + (dir / "state.json"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    states.push_back(test::ReadText(dir / "state.json"));
  }
  EXPECT_NE(states[0].find("\"choiceState\":0"), std::string::npos);
  EXPECT_NE(states[0].find("The harbour lights came on one by one"), std::string::npos);
  EXPECT_NE(states[1].find("\"choiceOptions\":[\"Climb up to the lighthouse\",\"Wait for the ferry after all\"]"),
            std::string::npos);
}

}  // namespace
}  // namespace kv
