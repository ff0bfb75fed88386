/*
 * Picks the folder a run plays: a given path is used as is, unless it names an existing
 * kv_data.kvl, which stands for its folder; with none, the first of the current folder, the
 * installed demo and the demo beside the program that holds that archive wins, else the current
 * folder.
 */
#include "shell/game_folder.h"

#include <filesystem>

#include "base/files.h"

#ifndef KV_DATA_FROM_BIN
#define KV_DATA_FROM_BIN "../share/games/kvengine"
#endif

namespace kv {

namespace {

constexpr char kDataArchive[] = "kv_data.kvl";

bool HoldsGame(const std::string& folder) {
  // The error_code overload makes an unreadable or missing folder count as no game instead of
  // throwing.
  std::error_code ec;
  return std::filesystem::is_regular_file(JoinPath(folder, kDataArchive), ec);
}

}  // namespace

std::string InstalledDataFolder(const std::string& programDir) {
  return std::filesystem::path(JoinPath(programDir, KV_DATA_FROM_BIN)).lexically_normal().string();
}

std::string ChooseGameFolder(const std::optional<std::string>& given, const std::string& programDir) {
  if (given) {
    const std::filesystem::path path(*given);
    std::error_code ec;
    if (path.filename() == kDataArchive && std::filesystem::is_regular_file(path, ec)) {
      const std::string folder = path.parent_path().string();
      // A bare "kv_data.kvl" has an empty parent path, so the current folder is returned.
      return folder.empty() ? "." : folder;
    }
    return *given;
  }
  if (HoldsGame(".")) return ".";
  for (const std::string& demo : {JoinPath(InstalledDataFolder(programDir), "demo"), JoinPath(programDir, "demo")})
    if (HoldsGame(demo)) return demo;
  return ".";
}

}  // namespace kv
