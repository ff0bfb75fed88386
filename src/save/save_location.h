#pragma once
// Where saved games live. The original engine kept them in "save" beside the
// program, so a player's existing saves are found there: that folder is used
// whenever the game folder lets us write to it. An installed, read-only game
// keeps them per user under the XDG data directory instead, and --save-dir
// overrides both.

#include <string>
#include <string_view>

namespace kv {

struct SaveLocationInputs {
  std::string overrideDir;     // --save-dir; empty when not given
  std::string gameDir;         // the folder holding the archives
  bool gameSaveDirUsable = false;  // gameDir/save exists and is writable, or can be created
  std::string gameId;          // "GAME_ID" of the game configuration (Shift-JIS)
  std::string xdgDataHome;     // $XDG_DATA_HOME; empty when unset
  std::string home;            // $HOME
};

// The folder for the slot files and the global data (it may not exist yet).
std::string ChooseSaveDirectory(const SaveLocationInputs& inputs);

// The same, with the usability of the game's folder and the environment
// looked up on this machine.
std::string SaveDirectoryFor(const std::string& overrideDir, const std::string& gameDir, std::string_view gameId);

// Whether `name` is a temporary file the engine's atomic writes make in the
// save folder: a slot file, a resume sidecar, the global data or the
// playlists followed by ".tmp-" and six letters or digits.
bool IsSaveTemporaryName(std::string_view name);

// Removes the temporaries of ours that a killed engine left in `dir` (a
// finished write renames its temporary away). Only files older than
// kStaleTemporarySeconds go: a younger one may be another engine's write in
// progress (headless runs take no instance lock). Returns how many went.
inline constexpr int kStaleTemporarySeconds = 10;
int RemoveStaleSaveTemporaries(const std::string& dir);

}  // namespace kv
