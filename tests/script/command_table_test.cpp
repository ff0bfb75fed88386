#include <gtest/gtest.h>

#include "script/command_table.h"

namespace kv {
namespace {

TEST(CommandTable, EveryKeywordSelectsItsOwnCommand) {
  for (int k = 0; k < kCommandCount; ++k) {
    std::string line = "*" + std::string(kCommandTable[k]) + "1";
    EXPECT_EQ(MatchCommand(line), k) << line;
  }
}

TEST(CommandTable, MatchingRules) {
  struct Case {
    const char* line;
    int command;
  } cases[] = {
      {"*exitgame", CmdExitgame},  // before "exit", which is its prefix
      {"*exit", CmdExit},
      {"@IF (V001=1) x", CmdIf},   // case and either prefix
      {"*se door", CmdSe},
      {"*sedoor", kCommandCount},  // the blank is part of "se "
      {"*seloop rain", CmdSeloop},
      {"*animq a,1,2,3", CmdAnim},
      {"*end", CmdEnd},
      {"*", kCommandCount},
      {"*frobnicate", kCommandCount},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchCommand(c.line), c.command) << c.line;
}

}  // namespace
}  // namespace kv
