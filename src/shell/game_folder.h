#pragma once
// Which folder a start plays, and where an installed engine keeps its data.

#include <optional>
#include <string>

namespace kv {

// The folder of the engine's installed data (the demo game), relative to the
// folder holding the program: share/games/kvengine beside bin/.
std::string InstalledDataFolder(const std::string& programDir);

// The game a start plays: the folder given (a game's kv_data.kvl stands for
// the folder holding it, as a file manager's "Open with" passes it); with
// none, the current folder when it holds a game, else the demo installed
// with the engine (or built beside it), else the current folder, whose
// missing archive then names itself.
std::string ChooseGameFolder(const std::optional<std::string>& given, const std::string& programDir);

}  // namespace kv
