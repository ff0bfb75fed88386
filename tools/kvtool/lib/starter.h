#pragma once
// "kvtool new DIR": a starter game's source folder that `kvtool build` turns
// into a game that plays at once. It holds the configuration, a title screen
// with a choice, one scene with two speakers, a standing picture and a
// choice, and every system picture the engine looks for (window skin and its
// tint mask, click-wait mark, name plates, choice plates, quick buttons,
// backlog bar), all drawn here from flat shapes so the folder is the same on
// every machine (the few words on the pictures need an installed font and
// are left out without one).

#include <string>
#include <vector>

namespace kv::tool {

// Writes the starter into `dir`, which must not exist or be empty. Returns
// false with `error` naming the path when it cannot.
bool WriteStarterGame(const std::string& dir, std::string& error);

// The files the starter writes, relative to its folder (for messages and tests).
std::vector<std::string> StarterFiles();

// "kvtool new DIR": the command line.
int NewCommand(const std::vector<std::string>& args);

}  // namespace kv::tool
