/*
 * Picks the folder where saved games go and clears out temporary files that interrupted writes
 * left there. SaveDirectoryFor collects the inputs from this machine: whether the game folder's
 * "save" subfolder can be written outside /usr/, plus $XDG_DATA_HOME and $HOME. It hands them to
 * ChooseSaveDirectory, which takes the override first, then gameDir/save, then a per-game folder
 * under the XDG data directory. IsSaveTemporaryName recognises the names that atomic writes
 * produce, and RemoveStaleSaveTemporaries deletes only those names that are regular files older
 * than kStaleTemporarySeconds.
 */
#include "save/save_location.h"

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "base/files.h"
#include "base/sjis.h"
#include "save/global_data.h"

namespace kv {

namespace {

// GAME_ID as one safe path component (it comes from the game's files).
std::string FolderName(std::string_view gameId) {
  std::string name = SjisToUtf8(gameId);
  for (char& c : name)
    if (c == '/' || c == '\\' || c == '\0') c = '_';
  // Empty, "." and ".." would name no folder, the current folder or the parent, so each gets a
  // leading underscore: "" becomes "_", ".." becomes "_..".
  if (name.empty() || name == "." || name == "..") name = "_" + name;
  return name;
}

// Games installed with the system (a distribution's package, the engine's
// own demo) are the system's files, even for a user who may write there.
bool InstalledWithTheSystem(const std::string& gameDir) {
  std::error_code ec;
  // weakly_canonical resolves links and ".." parts, so a game reached through a link into /usr/
  // still counts. If resolving fails, the result is false and the game folder stays eligible.
  const std::string path = std::filesystem::weakly_canonical(gameDir, ec).string();
  return !ec && path.starts_with("/usr/");
}

}  // namespace

std::string ChooseSaveDirectory(const SaveLocationInputs& in) {
  if (!in.overrideDir.empty()) return in.overrideDir;
  if (in.gameSaveDirUsable) return JoinPath(in.gameDir, "save");
  std::string dataHome = in.xdgDataHome;
  // The XDG rules ignore a relative path.
  if (dataHome.empty() || dataHome[0] != '/') dataHome = JoinPath(in.home.empty() ? "." : in.home, ".local/share");
  return JoinPath(JoinPath(JoinPath(dataHome, "kvengine"), FolderName(in.gameId)), "save");
}

std::string SaveDirectoryFor(const std::string& overrideDir, const std::string& gameDir, std::string_view gameId) {
  SaveLocationInputs in;
  in.overrideDir = overrideDir;
  in.gameDir = gameDir;
  const std::string gameSave = JoinPath(gameDir, "save");
  std::error_code ec;
  in.gameSaveDirUsable =
      !InstalledWithTheSystem(gameDir) &&
      (std::filesystem::exists(gameSave, ec) ? DirectoryWritable(gameSave) : DirectoryWritable(gameDir));
  in.gameId = std::string(gameId);
  if (const char* xdg = std::getenv("XDG_DATA_HOME")) in.xdgDataHome = xdg;
  if (const char* home = std::getenv("HOME")) in.home = home;
  return ChooseSaveDirectory(in);
}

bool IsSaveTemporaryName(std::string_view name) {
  const size_t mark = name.rfind(".tmp-");
  // ".tmp-" is 5 characters and the suffix must be exactly 6. For example, "save05.dat.tmp-a1B2c3"
  // has its mark at 10 and a length of 21.
  if (mark == std::string_view::npos || name.size() != mark + 5 + 6) return false;
  for (const char c : name.substr(mark + 5))
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  const std::string_view base = name.substr(0, mark);
  if (base == kGlobalFileName || base == kPlaylistFileName) return true;
  // "save05.dat", "save05.pos": two digits.
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  return base.size() == 10 && base.substr(0, 4) == "save" && digit(base[4]) && digit(base[5]) &&
         (base.substr(6) == ".dat" || base.substr(6) == ".pos");
}

int RemoveStaleSaveTemporaries(const std::string& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  int removed = 0;
  const auto now = fs::file_time_type::clock::now();
  // An error opening or advancing the iterator ends the loop quietly, so a missing folder gives 0.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::directory_entry& entry = *it;
    if (!IsSaveTemporaryName(entry.path().filename().string())) continue;
    std::error_code fileEc;
    if (!entry.is_regular_file(fileEc)) continue;
    const auto written = entry.last_write_time(fileEc);
    // A file whose time cannot be read is kept. With 10 seconds, a temporary written 3 seconds ago
    // also stays.
    if (fileEc || now - written < std::chrono::seconds(kStaleTemporarySeconds)) continue;
    if (fs::remove(entry.path(), fileEc)) ++removed;
  }
  return removed;
}

}  // namespace kv
