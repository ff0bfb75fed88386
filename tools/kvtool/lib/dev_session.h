#pragma once
// Playing a game straight from its source folder, as its developer does
// (kvengine --dev SRC_DIR): the sources are built into a cache folder the
// engine plays, and while it runs their modification times are looked at
// about four times a second. A changed, added or removed file rebuilds the
// archives of its folder in place and the engine reloads them
// (Engine::ReloadGameData): a changed script goes on at the same line, a
// changed picture shows at once. The game configuration (_config) is read
// at start only.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kv {
class EngineProbe;
}

namespace kv::tool {

class DevSession {
 public:
  static constexpr int64_t kPollPeriodMs = 250;

  // Builds `srcDir` into `cacheDir` (only the folders that changed since the
  // cache was last built, when it holds a build). False with `error`.
  bool Start(const std::string& srcDir, const std::string& cacheDir, std::string& error);
  const std::string& gameDir() const { return cacheDir_; }

  // At most every kPollPeriodMs of engine time: looks for changed sources,
  // rebuilds and reloads. True when it reloaded.
  bool Poll(EngineProbe& engine, int64_t nowMs);

  // What the last reload took (real time, building included), and what it
  // reported when it could not reload.
  double lastReloadMs() const { return lastReloadMs_; }
  const std::string& lastProblem() const { return lastProblem_; }

  // Told what each reload did, or why it could not (one line of text).
  std::function<void(const std::string&)> onReport;

  // The cache folder for a source folder: $XDG_CACHE_HOME/kvengine/dev/NAME-HASH.
  static std::string DefaultCacheDir(const std::string& srcDir);

 private:
  struct Stamp {
    int64_t mtime = 0;
    uintmax_t size = 0;
    bool operator==(const Stamp&) const = default;
  };
  using Stamps = std::map<std::string, Stamp>;  // by path relative to the source folder
  Stamps Scan() const;
  // The top-level folders whose files differ between two scans.
  static std::vector<std::string> ChangedFolders(const Stamps& before, const Stamps& now,
                                                 std::vector<std::string>* changedScripts);
  void SaveStamps() const;
  // Reports what kvtool check finds in the scripts just reloaded.
  void ReportChecks(const std::vector<std::string>& scripts) const;

  std::string srcDir_, cacheDir_;
  Stamps stamps_;
  int64_t nextPollMs_ = 0;
  double lastReloadMs_ = 0;
  std::string lastProblem_;
};

}  // namespace kv::tool
