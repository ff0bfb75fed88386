/*
 * Keeps a game's built cache in step with its source folder while it plays. Start scans the
 * modification time and size of every source file, builds the whole game or only the top-level
 * folders that differ from the stamps saved in the cache, and then saves the new stamps. Poll
 * repeats the scan on a timer, rebuilds the changed folders, asks the engine to reload them with
 * the names of the changed scripts, and tells onReport what happened. The stamps are held both in
 * stamps_ and in the cache's sources.stamps file; SaveStamps runs only after a build succeeds, so
 * a later Start still sees a failed folder as changed.
 */
#include "dev_session.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/files.h"
#include "base/sjis.h"
#include "check.h"
#include "game_builder.h"
#include "shell/engine_probe.h"

namespace kv::tool {

namespace fs = std::filesystem;

namespace {
// Lives in the cache folder, one "mtime size path" line per source file, as SaveStamps writes it
// and Start reads it back.
constexpr char kStampsFile[] = "sources.stamps";

// Hidden names (leading dot) and editor backups (trailing ~) are left out of the stamps, and an
// empty name counts as ignored too.
bool Ignored(const std::string& name) { return name.empty() || name[0] == '.' || name.back() == '~'; }
}  // namespace

// The path is made absolute and canonical before hashing, so two spellings of one folder share a
// cache; "games/demo" gives NAME "demo" and a 16-digit hex HASH. A root path with no filename
// falls back to "game"; without XDG_CACHE_HOME or HOME the base is /tmp.
std::string DevSession::DefaultCacheDir(const std::string& srcDir) {
  std::error_code ec;
  fs::path src = fs::weakly_canonical(fs::absolute(srcDir, ec), ec);
  std::string base;
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.cache";
  } else {
    base = "/tmp";
  }
  char hash[17];
  // Seventeen bytes hold sixteen hex digits and the NUL; "%016zx" pads a shorter hash with zeros.
  std::snprintf(hash, sizeof hash, "%016zx", std::hash<std::string>{}(src.string()));
  std::string name = src.filename().string();
  if (name.empty()) name = "game";
  return base + "/kvengine/dev/" + name + "-" + hash;
}

// Walks the tree with error codes rather than exceptions; the first error ends the walk and
// returns what was gathered so far. Keys are relative paths with forward slashes, which
// ChangedFolders splits at the first '/'.
DevSession::Stamps DevSession::Scan() const {
  Stamps stamps;
  std::error_code ec;
  const fs::path root(srcDir_);
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (Ignored(name)) {
      // Keeps the walk out of an ignored folder such as ".git" as well as skipping the entry
      // itself.
      if (it->is_directory(ec)) it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file(ec)) continue;
    Stamp s;
    // The raw tick count of the file clock; stamps are only compared for equality, so its unit
    // does not matter.
    s.mtime = static_cast<int64_t>(it->last_write_time(ec).time_since_epoch().count());
    s.size = it->file_size(ec);
    stamps[it->path().lexically_relative(root).generic_string()] = s;
  }
  return stamps;
}

// Each folder is listed once, in the order first met: changed or added paths come first, in map
// order, then removed ones. For example, a changed "scripts/a.txt" plus a new "pictures/b.png"
// gives ["pictures", "scripts"] and, when asked, the script name "a".
std::vector<std::string> DevSession::ChangedFolders(const Stamps& before, const Stamps& now,
                                                    std::vector<std::string>* changedScripts) {
  std::vector<std::string> folders;
  auto note = [&](const std::string& path) {
    const size_t slash = path.find('/');
    if (slash == std::string::npos) return;  // files beside the folders are not built
    const std::string folder = path.substr(0, slash);
    bool known = false;
    for (const std::string& f : folders) known = known || f == folder;
    if (!known) folders.push_back(folder);
    // Removed scripts are named here as well as edited ones.
    if (changedScripts && (folder == "scripts" || folder == "scripts2"))
      changedScripts->push_back(MemberNameForFile(path));
  };
  for (const auto& [path, stamp] : now) {
    auto it = before.find(path);
    if (it == before.end() || !(it->second == stamp)) note(path);
  }
  for (const auto& [path, stamp] : before)
    if (!now.count(path)) note(path);
  return folders;
}

void DevSession::SaveStamps() const {
  std::string text;
  for (const auto& [path, stamp] : stamps_)
    text += std::to_string(stamp.mtime) + " " + std::to_string(stamp.size) + " " + path + "\n";
  WriteFileAtomically(JoinPath(cacheDir_, kStampsFile),
                      std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

bool DevSession::Start(const std::string& srcDir, const std::string& cacheDir, std::string& error) {
  srcDir_ = srcDir;
  cacheDir_ = cacheDir;
  if (!fs::is_directory(fs::path(srcDir) / "scripts")) {
    error = srcDir + ": no scripts/ folder in it";
    return false;
  }
  const Stamps now = Scan();
  // A cache built before needs only what changed since.
  Stamps saved;
  // A cache counts only when it has kv_data.kvl and a readable stamps file; otherwise the whole
  // game is built again.
  bool haveCache = fs::exists(fs::path(cacheDir) / "kv_data.kvl");
  if (haveCache) {
    std::ifstream in(JoinPath(cacheDir, kStampsFile));
    haveCache = static_cast<bool>(in);
    for (std::string line; std::getline(in, line);) {
      std::istringstream words(line);
      Stamp s;
      std::string path;
      // A line that does not parse is skipped; std::ws drops the separating blank, and getline
      // takes the rest of the line, so a path may hold spaces.
      if (!(words >> s.mtime >> s.size) || !std::getline(words >> std::ws, path)) continue;
      saved[path] = s;
    }
  }
  if (haveCache) {
    const std::vector<std::string> folders = ChangedFolders(saved, now, nullptr);
    // When nothing changed, no build runs at all.
    if (!folders.empty() && !RebuildGameFolders(srcDir, cacheDir, folders, error)) return false;
  } else if (!BuildGame(srcDir, cacheDir, error)) {
    return false;
  }
  // The stamps come from the scan taken before building, so a file saved during the build shows as
  // changed at the next Poll.
  stamps_ = now;
  SaveStamps();
  return true;
}

// A mistake the engine passes over in silence (an unknown command is
// skipped) shows with the reload, as kvtool check would report it.
void DevSession::ReportChecks(const std::vector<std::string>& scripts) const {
  if (!onReport || scripts.empty()) return;
  GameFiles game;
  std::string error;
  if (!ReadGameFiles(srcDir_, game, error)) return;
  // The whole game is checked, but only diagnostics whose file maps to a reloaded script name,
  // compared ignoring case, are passed on.
  for (const CheckDiagnostic& d : CheckGame(game)) {
    const std::string member = MemberNameForFile(d.file);
    for (const std::string& s : scripts)
      if (EqualsIgnoreCaseSjis(member, s)) {
        onReport(FormatDiagnostic(d));
        break;
      }
  }
}

bool DevSession::Poll(EngineProbe& engine, int64_t nowMs) {
  // The page's start is what a changed script's page is typed again from.
  engine.TrackPageStart();
  if (nowMs < nextPollMs_) return false;
  nextPollMs_ = nowMs + kPollPeriodMs;
  Stamps now = Scan();
  if (now == stamps_) return false;
  std::vector<std::string> scripts;
  const std::vector<std::string> folders = ChangedFolders(stamps_, now, &scripts);
  // Taken over even if the rebuild below fails, so only a later save of a file retries it.
  stamps_ = std::move(now);
  // Only files beside the folders changed; nothing is built for them.
  if (folders.empty()) return false;
  const auto start = std::chrono::steady_clock::now();
  std::string problem;
  if (!RebuildGameFolders(srcDir_, cacheDir_, folders, problem)) {
    // The game plays on as it was; the next save of the file tries again.
    lastProblem_ = "not reloaded: " + problem;
    if (onReport) onReport(lastProblem_);
    return false;
  }
  SaveStamps();
  // An empty string from the engine means it reloaded.
  problem = engine.ReloadGameData(scripts);
  lastReloadMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (!problem.empty()) {
    lastProblem_ = "not reloaded: " + problem;
    if (onReport) onReport(lastProblem_);
    return false;
  }
  lastProblem_.clear();
  ReportChecks(scripts);
  if (onReport) {
    std::string what;
    // Joins the folders as "scripts, pictures".
    for (const std::string& f : folders) what += (what.empty() ? "" : ", ") + f;
    char ms[32];
    std::snprintf(ms, sizeof ms, "%.0f ms", lastReloadMs_);
    onReport("reloaded " + what + " (" + ms + ")");
  }
  return true;
}

}  // namespace kv::tool
