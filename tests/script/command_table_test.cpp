#include <gtest/gtest.h>

#include <map>
#include <string>

#include "script/command_table.h"

namespace kv {
namespace {

std::string_view KeywordOf(std::string_view line) {
  const CommandLine command = ParseCommand(line);
  return command ? command.entry->keyword : std::string_view("(none)");
}

TEST(CommandTable, EveryKeywordSelectsItsOwnCommand) {
  for (const CommandSpec& row : CommandTable()) {
    std::string line = "*" + std::string(row.keyword) + "1";
    EXPECT_EQ(ParseCommand(line).entry, &row) << line;
  }
}

TEST(CommandTable, MatchingRules) {
  struct Case {
    const char* line;
    std::string_view keyword;
  } cases[] = {
      {"*exitgame", "exitgame"},  // before "exit", which is its prefix
      {"*exit", "exit"},
      {"@IF (V001=1) x", "if "},  // case and either prefix
      {"*se door", "se "},
      {"*sedoor", "(none)"},  // the blank is part of "se "
      {"*seloop rain", "seloop "},
      {"*animq a,1,2,3", "anim"},
      {"*end", "end"},
      {"*", "(none)"},
      {"*frobnicate", "(none)"},
  };
  for (const auto& c : cases) EXPECT_EQ(KeywordOf(c.line), c.keyword) << c.line;
}

// The operand of a command starts right after its keyword, except for the
// keywords below, which take theirs after a byte of their own (the command
// reference's "from byte n").
TEST(CommandTable, OperandsStartAfterTheKeywordUnlessTheCommandSaysOtherwise) {
  const std::map<std::string_view, size_t> exceptions = {
      {"clrb", 6},  {"switch", 8}, {"seltree", 9}, {"map", 5},   {"bg_anim", 9}, {"anim", 6},
      {"shake", 7}, {"cjmp", 6},   {"ovr", 5},     {"viewer", 8}, {"sroll", 7},  {"effect", 8},
  };
  for (const CommandSpec& row : CommandTable()) {
    const std::string line = "*" + std::string(row.keyword) + " operand";
    const auto exception = exceptions.find(row.keyword);
    const size_t expected = exception != exceptions.end() ? exception->second : 1 + row.keyword.size();
    const CommandLine command = ParseCommand(line);
    EXPECT_EQ(command.operandStart, expected) << row.keyword;
    EXPECT_EQ(command.operand, std::string_view(line).substr(expected)) << row.keyword;
  }
}

// The operand shapes where the end of the line and the size suffix matter.
TEST(CommandTable, OperandShapesAtTheEndOfTheLine) {
  struct Case {
    const char* line;
    std::string_view operand;
    bool sizeSuffix, bare;
  } cases[] = {
      {"*animq a,1,2,3", "a,1,2,3", true, false},
      {"*ANIMQ a,1,2,3", "a,1,2,3", true, false},
      {"*anim a,1,2,3", "a,1,2,3", false, false},
      {"*anim", "", false, true},
      {"*cjmp", "", false, true},    // no selector: the player's renaming selects
      {"*cjmpX", "", false, false},  // something follows, though no operand
      {"*switch", "", false, true},
      {"*switchX", "", false, false},
      {"*switch name", "name", false, false},
      {"*gra ", "", false, true},
  };
  for (const auto& c : cases) {
    const CommandLine command = ParseCommand(c.line);
    ASSERT_TRUE(command) << c.line;
    EXPECT_EQ(command.operand, c.operand) << c.line;
    EXPECT_EQ(command.sizeSuffix, c.sizeSuffix) << c.line;
    EXPECT_EQ(command.bare, c.bare) << c.line;
  }
}

// A script target's name ends by byte 100 of a "call " line and byte 128 of
// a "chain " line; a label after a colon is taken whole.
TEST(CommandTable, ScriptTargetsEndWhereTheLineIsScanned) {
  const std::string longName(200, 'n');
  EXPECT_EQ(ParseCommand("*call " + longName).Target().name.size(), 100u - 6);
  EXPECT_EQ(ParseCommand("*chain " + longName).Target().name.size(), 128u - 7);
  const CallTarget target = ParseCommand("*call other:start here").Target();
  EXPECT_EQ(target.name, "other");
  EXPECT_TRUE(target.hasLabel);
  EXPECT_EQ(target.label, "start here");
}

}  // namespace
}  // namespace kv
