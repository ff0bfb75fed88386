#pragma once
// Comparing a command's operand with the shape its table row gives: too many
// arguments, too few, and arguments of the wrong kind.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "script/command_table.h"

namespace kv::tool {

struct ArgumentProblem {
  size_t offset = 0;  // the byte of the operand the problem starts at
  std::string message;
};

// The first problem of `operand` against the shape of `row`; none when the
// operand fits or the row has no known shape.
std::optional<ArgumentProblem> CheckArguments(const CommandSpec& row, std::string_view operand);

// "*gra takes name [kind] [L|R]": how the command is written.
std::string CommandUsage(const CommandSpec& row);

}  // namespace kv::tool
