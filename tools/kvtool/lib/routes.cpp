/*
 * Plays a game headless through every option of every decision it meets and reports what the plays
 * reached and what they never touched. ExploreRoutes builds the game first when it is given a
 * source folder, then Explorer::LoadScripts indexes each script's lines and Explore runs the
 * plays. Each Play starts a fresh engine, replays a recorded path of options from the start and
 * ends at the next decision, returning its state hash and options, or at a stop. Each state is
 * expanded once, and coverage from every play (lines fetched, members read, sounds named) builds
 * up in the Explorer, where Summarise turns it into the report's lists. RoutesText and RoutesJson
 * format that report and RoutesCommand drives the whole run from the command line.
 */
#include "routes.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "base/diag.h"
#include "base/files.h"
#include "base/json_writer.h"
#include "base/numbers.h"
#include "base/sjis.h"
#include "data/archive.h"
#include "data/archive_set.h"
#include "data/script_loader.h"
#include "game_builder.h"
#include "backends/headless/headless_backend.h"
#include "backends/ini_settings_store.h"
#include "screens/map_screen.h"
#include "script/command_table.h"
#include "screens/tree_screen.h"
#include "shell/engine.h"

namespace kv::tool {
namespace {

// Pictures the engine draws by itself (the window's skin, the backlog's and
// the choices' plates, the name plates "npNN"): a play that never opens the
// backlog never shows some of them, yet a game needs them.
bool IsSystemPicture(std::string_view name) {
  // Example: "np07" and "NP07" match, while "NP7" and "NP07A" do not, because the size has to be
  // exactly four.
  const std::string upper = UpperSjis(name);
  return upper.starts_with("SYS_") ||
         (upper.size() == 4 && upper.starts_with("NP") && std::isdigit(static_cast<unsigned char>(upper[2])) &&
          std::isdigit(static_cast<unsigned char>(upper[3])));
}

namespace fs = std::filesystem;

// A folder removed with everything in it when it goes out of scope.
class ScratchDir {
 public:
  ScratchDir() {
    // mkdtemp replaces the X's in place. On failure path_ stays empty, which callers test for, and
    // the destructor then removes nothing.
    char pattern[] = "/tmp/kvroutes-XXXXXX";
    if (mkdtemp(pattern) != nullptr) path_ = pattern;
  }
  ~ScratchDir() {
    // Errors from removal are swallowed so the destructor never throws.
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

struct Point {
  int x = 0, y = 0;
};

// One option of a decision, as the player takes it: the pointer visits the
// points and presses at the last; with no points the player waits.
struct Option {
  // A label shown in reports is either the option's own text converted to UTF-8 or a made-up
  // description such as "option 3" or "entry 2 (place 5)".
  std::string label;  // UTF-8
  std::vector<Point> points;
};

enum class DecisionKind { None, Select, ClickMap, Map, Tree };

const char* KindName(DecisionKind kind) {
  switch (kind) {
    case DecisionKind::Select: return "select";
    case DecisionKind::ClickMap: return "clickmap";
    case DecisionKind::Map: return "map";
    case DecisionKind::Tree: return "seltree";
    default: return "";
  }
}

// How a play ended.
enum class Outcome { Decision, Closed, DeadEnd, Stuck, Failed };

struct PlayResult {
  Outcome outcome = Outcome::Failed;
  uint64_t hash = 0;          // the decision state (Decision)
  DecisionKind kind = DecisionKind::None;
  std::vector<Option> options;
  std::string where;          // SCRIPT:LINE of the decision or the stop
  std::string what;           // why it stopped
  std::string lastOtherScript;  // the last line run outside the final script (endings)
  // Counted at each press, so a play that stops while waiting for a decision to close still counts
  // that option.
  int optionsTaken = 0;       // recorded decisions that were actually taken
};

class Fnv {
 public:
  void Bytes(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
      h_ ^= p[i];
      h_ *= 1099511628211ull;
    }
  }
  void Int(int64_t v) { Bytes(&v, sizeof v); }
  void Text(std::string_view s) {
    // The length goes in first so that field boundaries matter: "ab","c" and "a","bc" give
    // different hashes.
    Int(static_cast<int64_t>(s.size()));
    Bytes(s.data(), s.size());
  }
  uint64_t value() const { return h_; }

 private:
  uint64_t h_ = 14695981039346656037ull;
};

// The scripts of a game with their lines, for labels and line numbers.
struct ScriptInfo {
  std::string name;  // as stored (Shift-JIS)
  std::string buffer;  // unmasked, NUL-terminated lines
  // lineStarts holds the byte offset of each line, in increasing order.
  std::vector<int32_t> lineStarts;

  // Returns a 1-based line number: with starts {0, 10, 25}, offset 0 gives 1, offset 12 gives 2
  // and offset 30 gives 3.
  int LineOf(int32_t offset) const {
    auto it = std::upper_bound(lineStarts.begin(), lineStarts.end(), offset);
    return static_cast<int>(it - lineStarts.begin());
  }
};

// What every play adds to: the lines fetched and the members read.
struct Coverage {
  // A script appears here only after a play has fetched one of its lines, and Summarise relies on
  // that to tell scripts that were run.
  std::unordered_map<std::string, std::unordered_set<int32_t>> lines;  // upper script name -> line starts
  std::set<std::pair<std::string, std::string>> members;               // (archive file, upper member)
  // Voices and effects the script names: skipping plays no voice (and, with
  // EFX_CUT, no effect), so their members are never read on a skipped play.
  std::set<std::string> namedSounds;  // upper-cased
};

// The sound a line names with "cv ", "se ", "seloop " or the text code
// "[cv name]"; empty when it names none.
std::string NamedSound(std::string_view line) {
  // Cuts the name at the first blank, comma, ']' or tab and upper-cases it, so "[cv abc01]" gives
  // "ABC01".
  auto trim = [](std::string_view name) {
    const size_t end = name.find_first_of(" ,]\t");
    return UpperSjis(name.substr(0, end));
  };
  // Command lines are judged by their operand kind only; the text code is never searched for in
  // them.
  if (!line.empty() && (line[0] == '*' || line[0] == '@')) {
    const CommandLine command = ParseCommand(line);
    switch (command ? command.entry->names : OperandKind::None) {
      case OperandKind::Voice:
      case OperandKind::Sound:
      case OperandKind::LoopSound: return trim(command.operand);
      case OperandKind::Music: {
        // Music streams from its archive file without a member read.
        const int n = ParseLooseInt(command.operand);
        char name[16];
        // Example: operand 3 gives "M03". Zero, negatives and unparsable operands give no name.
        std::snprintf(name, sizeof name, "M%02d", n);
        return n > 0 ? std::string(name) : std::string();
      }
      default: return {};
    }
  }
  const std::string upper = UpperSjis(line);
  const size_t code = upper.find("[CV ");
  // The search runs on the upper-cased copy, so "[cv " in any case is found, and the offset is
  // then reused on the original line, whose byte positions are the same.
  return code == std::string::npos ? std::string() : trim(line.substr(code + 4));
}

bool IsDefinitionScript(std::string_view upper) {
  for (const char* name : {"_CONFIG", "VIEW", "MAP", "MAPCTRL", "SYS_FLASHBAK", "EFFECT", "SELTREE", "ENDROLL"})
    if (upper == name) return true;
  return false;
}

// Only the file name, lower-cased, so the key stays the same whatever folder the game is in;
// Summarise matches against these keys.
std::string ArchiveKey(const std::string& path) {
  std::string name = fs::path(path).filename().string();
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

// A screen that holds the game this long without a line run gets the
// player's ways out in turn (a right click, Escape, a left click); after
// kStuckMs the play is given up. Credit rolls run on a timetable of their
// own, so the second bound is generous.
constexpr int64_t kNudgeMs = 5000, kStuckMs = 10 * 60 * 1000;

class Explorer {
 public:
  Explorer(std::string gameDir, const RoutesOptions& options) : gameDir_(std::move(gameDir)), options_(options) {}

  bool LoadScripts(std::string& error) {
    ArchiveSet archives;
    const std::string failure = archives.OpenScriptIndexes(gameDir_);
    if (!failure.empty()) {
      error = "cannot read game data in " + gameDir_ + ": " + failure;
      return false;
    }
    std::set<std::string> seen;
    // scripts2 is read before scripts, so when a name is in both, the first one seen is kept and
    // the duplicate is skipped.
    for (const ArchiveIndex* index : {&archives.scripts2, &archives.scripts}) {
      for (int i = 0; i < index->count; ++i) {
        const std::string upper = index->Name(i);
        if (!seen.insert(upper).second) continue;
        ScriptInfo info;
        info.name = std::string(index->StoredName(i));
        // A script that cannot be read is still listed, with an empty buffer and no lines.
        auto bytes = ReadScript(archives, upper);
        if (bytes) info.buffer.assign(bytes->begin(), bytes->end());
        // A final line without a NUL still gets a start, and each start is the byte just after the
        // preceding NUL.
        for (size_t p = 0; p < info.buffer.size();) {
          info.lineStarts.push_back(static_cast<int32_t>(p));
          const size_t end = info.buffer.find('\0', p);
          p = end == std::string::npos ? info.buffer.size() : end + 1;
        }
        scripts_[upper] = std::move(info);
      }
    }
    return true;
  }

  void Explore(RoutesReport& report) {
    // Plays to make. Those that extend a state whose play found lines no
    // play had run before go first, newest first, so the exploration follows
    // new ground to the end of the game before it goes back over the
    // variations of ground already covered (which --max-states may cut).
    // Each queued play remembers which state and option it extends.
    struct Origin {
      uint64_t state;
      size_t option;
    };
    struct Queued {
      std::vector<Option> path;
      std::optional<Origin> origin;
    };
    struct Pending {
      uint64_t state;
      std::string where;
      DecisionKind kind;
      std::vector<std::string> labels;
      std::vector<std::optional<uint64_t>> results;
      int remaining;
    };
    std::unordered_map<uint64_t, Pending> pending;
    std::set<std::string> sameReported;

    // Children of a play that found new lines are pushed here and popped last-in first, giving a
    // depth-first walk; the others wait in later and are taken first-in first, only once fresh is
    // empty.
    std::vector<Queued> fresh;  // a stack
    std::deque<Queued> later;
    // An empty path plays from the start to the first decision, and that first state becomes
    // rootState.
    fresh.push_back({});  // the play from the start to the first decision
    std::map<std::string, RoutesReport::Place> endings, deadEnds, stuck;
    uint64_t rootState = 0;
    bool haveRoot = false;

    while (!fresh.empty() || !later.empty()) {
      Queued item;
      if (!fresh.empty()) {
        item = std::move(fresh.back());
        fresh.pop_back();
      } else {
        item = std::move(later.front());
        later.pop_front();
      }
      const std::vector<Option>& path = item.path;
      const std::optional<Origin>& origin = item.origin;
      const uint64_t newBefore = newGround_;
      PlayResult result = Play(path);
      // A play counts as novel when it fetched at least one line start that no earlier play had
      // fetched.
      const bool novel = newGround_ != newBefore;
      report.plays += 1;
      // Every play except the very first takes at least one option, so decisions counts options
      // taken, not states.
      if (!path.empty()) report.decisions += 1;

      // What this option led to: a decision state, or one of the stops.
      uint64_t outcomeId = 0;
      auto note = [](std::map<std::string, RoutesReport::Place>& places, const std::string& where,
                     const std::string& what) {
        auto& place = places[where + "\n" + what];
        place.where = where;
        place.what = what;
        place.plays += 1;
      };
      switch (result.outcome) {
        case Outcome::Decision: {
          // The state hash identifies the outcome even when the state was already explored, so two
          // options reaching the same state compare equal below.
          outcomeId = result.hash;
          if (!haveRoot) {
            rootState = result.hash;
            haveRoot = true;
          } else if (result.hash == rootState) {
            // Coming back to the first decision is counted as an ending, placed at the last line
            // run outside the script of the decision when such a line is known.
            note(endings, result.lastOtherScript.empty() ? result.where : result.lastOtherScript,
                 "back to the first decision (" + result.where + ")");
          }
          // A known state gets no new plays, and none are started once explored_ holds maxStates
          // states.
          if (explored_.count(result.hash) != 0) break;
          if (static_cast<int>(explored_.size()) >= options_.maxStates) {
            report.limitReached = true;
            break;
          }
          explored_.insert(result.hash);
          Pending p{result.hash, result.where, result.kind, {}, {}, static_cast<int>(result.options.size())};
          // Pushed in reverse onto the stack, so the first option is played first.
          for (size_t i = result.options.size(); i-- > 0;) {
            std::vector<Option> next = path;
            next.push_back(result.options[i]);
            Queued child{std::move(next), Origin{result.hash, i}};
            if (novel) fresh.push_back(std::move(child));
            else later.push_back(std::move(child));
          }
          for (const auto& option : result.options) p.labels.push_back(option.label);
          p.results.resize(result.options.size());
          // pending only holds states that have options, and remaining starts at the option count
          // and drops by one as each child play reports back.
          if (!result.options.empty()) pending.emplace(result.hash, std::move(p));
          else note(stuck, result.where, std::string(KindName(result.kind)) + " without an option that can be taken");
          break;
        }
        case Outcome::Closed:
          note(endings, result.where, result.what);
          // Stops are given ids from their place and kind, so two options that end at the same
          // place compare as the same outcome.
          outcomeId = std::hash<std::string>{}("closed " + result.where);
          break;
        case Outcome::DeadEnd:
          note(deadEnds, result.where, result.what);
          outcomeId = std::hash<std::string>{}("dead " + result.where);
          break;
        case Outcome::Stuck:
        case Outcome::Failed:
          note(stuck, result.where, result.what);
          outcomeId = std::hash<std::string>{}("stuck " + result.where + result.what);
          break;
      }
      if (origin) {
        auto it = pending.find(origin->state);
        if (it != pending.end()) {
          Pending& p = it->second;
          // A child's result goes into the slot of the option it took.
          p.results[origin->option] = outcomeId;
          if (--p.remaining == 0) {
            // Once every option has reported, options are grouped by outcome id; any group of two
            // or more options led to the same place.
            std::map<uint64_t, std::vector<std::string>> byResult;
            for (size_t i = 0; i < p.results.size(); ++i)
              if (p.results[i]) byResult[*p.results[i]].push_back(p.labels[i]);
            // A choice is reported once, whatever the variables were when it came up.
            for (auto& [id, labels] : byResult) {
              if (labels.size() < 2) continue;
              std::string key = p.where;
              for (const auto& l : labels) key += "\n" + l;
              // The key is the place plus the grouped labels, so a choice met again under other
              // variables and grouping the same way is reported only once.
              if (sameReported.insert(key).second) report.sameStates.push_back({p.where, KindName(p.kind), labels});
            }
            pending.erase(it);
          }
        }
      }
      if (options_.progress)
        options_.progress(static_cast<int>(explored_.size()), static_cast<int>(fresh.size() + later.size()));
    }
    report.states = static_cast<int>(explored_.size());
    for (auto* places : {&endings, &deadEnds, &stuck}) {
      // The output list is picked by comparing the map's address, and every map lists its places
      // in key order.
      auto& out = places == &endings ? report.endings : places == &deadEnds ? report.deadEnds : report.stuck;
      for (auto& [key, place] : *places) out.push_back(place);
    }
    std::sort(report.sameStates.begin(), report.sameStates.end(),
              [](const auto& a, const auto& b) { return a.where < b.where; });
    for (auto& [key, place] : left_) report.screensLeft.push_back(place);
    Summarise(report);
  }

 private:
  std::string Where(const std::string& scriptName, int32_t offset) const {
    const std::string upper = UpperSjis(scriptName);
    auto it = scripts_.find(upper);
    const int line = it == scripts_.end() ? 0 : it->second.LineOf(offset);
    return SjisToUtf8(it == scripts_.end() ? scriptName : it->second.name) + ":" + std::to_string(line);
  }

  // The map screen takes precedence over any choice state, and a tree choice counts only while the
  // tree screen is open.
  static DecisionKind CurrentDecision(const EngineProbe& e) {
    if (e.State().engineMode == ModeMapScreen) return DecisionKind::Map;
    switch (e.State().choiceState) {
      case ChoiceWindow:
      case ChoicePage: return DecisionKind::Select;
      case ChoiceClickMap: return DecisionKind::ClickMap;
      case ChoiceTree: return e.Tree().open() ? DecisionKind::Tree : DecisionKind::None;
      default: return DecisionKind::None;
    }
  }

  // The hash covers the decision kind, the script and line, the active call frames, and the
  // variables, including the string slots. Two arrivals at the same line with different variables
  // therefore count as different states.
  static uint64_t StateHash(const EngineProbe& e, DecisionKind kind) {
    Fnv h;
    const EngineState& s = e.State();
    h.Int(static_cast<int>(kind));
    h.Text(UpperSjis(s.scriptName));
    h.Int(s.lineStart);
    h.Int(s.callDepth);
    // Only the first callDepth frames are hashed, and never more than the stack holds.
    for (int i = 0; i < s.callDepth && i < static_cast<int>(s.callStack.size()); ++i) {
      h.Text(UpperSjis(s.callStack[i].name));
      h.Int(s.callStack[i].resumePos);
    }
    h.Bytes(e.Vars().cells.data(), sizeof(int32_t) * kSBase);  // V and the cells only P reaches
    h.Bytes(e.Vars().f.Bytes().data(), e.Vars().f.Bytes().size());
    h.Bytes(e.Vars().t.Bytes().data(), e.Vars().t.Bytes().size());
    for (const auto& slot : e.Vars().strings) h.Text(slot);
    return h.value();
  }

  static void Move(EngineProbe& e, Point p) { e.PBMouseMove(p.x, p.y); }

  // The options of the open decision, each found by pointing at it.
  std::vector<Option> Options(EngineProbe& e, DecisionKind kind) {
    std::vector<Option> options;
    const Choices& c = e.OpenChoice();
    switch (kind) {
      case DecisionKind::Select:
      case DecisionKind::ClickMap: {
        std::set<int> pointable;
        // Options are numbered from 1. Missing options, ones without a branch and disabled ones
        // are skipped, and an option is kept only when moving the pointer to one of its candidate
        // points makes the choice report it as hovered.
        for (int n = 1; n <= c.optionCount(); ++n) {
          const ChoiceOption* o = c.option(n);
          if (o == nullptr || o->branch < 0 || !o->enabled) continue;
          std::vector<Point> candidates;
          if (e.State().choiceState == ChoiceWindow) {
            // Window rows are taken to be 50 pixels high, starting at rowTop: with rowTop 100,
            // option 3 is tried at (400, 225).
            candidates.push_back({400, c.rowTop() + 50 * (n - 1) + 25});
          } else if (o->colourRegion) {
            const Bitmap& parts = e.PartsPicture();
            const int w = std::min(parts.Width(), 800), hgt = std::min(parts.Height(), 600);
            // Scans every second pixel of the parts picture, clipped to 800 by 600, and keeps at
            // most 8 points whose colour matches the option's key colour.
            for (int y = 0; y < hgt && candidates.size() < 8; y += 2)
              for (int x = 0; x < w && candidates.size() < 8; x += 2) {
                const uint8_t* px = parts.Row(y) + 3 * x;
                // The third byte of each pixel becomes the top byte. The mask keeps the upper four
                // bits of each channel, so colours that differ only in their low bits match.
                const uint32_t colour = (static_cast<uint32_t>(px[2]) << 16 | px[1] << 8 | px[0]) & 0xF0F0F0;
                if (colour == o->keyColour) candidates.push_back({x, y});
              }
          } else if (o->rect.Width() > 2 && o->rect.Height() > 2) {
            candidates.push_back({(o->rect.left + o->rect.right) / 2, (o->rect.top + o->rect.bottom) / 2});
          }
          for (Point p : candidates) {
            Move(e, p);
            if (c.hovered() == n) {
              options.push_back({Label(o->label, n), {p}});
              pointable.insert(n);
              break;
            }
          }
        }
        // A click map with a timeout gets an extra option with no points, meaning the player
        // waits, but only when the timeout's option exists and could not already be reached by
        // pointing.
        if (kind == DecisionKind::ClickMap && c.timeoutTicks() > 0 && pointable.count(c.timeoutOption()) == 0 &&
            c.option(c.timeoutOption()) != nullptr)
          options.push_back({"(waiting: option " + std::to_string(c.timeoutOption()) + ")", {}});
        // Moving the pointer to the corner lets go of any hover before the option is taken.
        Move(e, {0, 0});
        break;
      }
      case DecisionKind::Map: {
        const MapScreen& map = e.Map();
        // Only indexes inside the definitions' list of maps are used; anything else leaves the map
        // with no options.
        const int index = e.Vars().cells[1501];
        const auto& defs = map.definitions();
        if (index < 0 || index >= static_cast<int>(defs.maps.size())) break;
        const auto& entries = defs.maps[index].entries;
        for (size_t i = 0; i < entries.size(); ++i) {
          if (!map.visible(static_cast<int>(i))) continue;
          const MapPlace& place = defs.places[entries[i].place];
          bool found = false;
          for (int dy = 12; dy < 40 && !found; dy += 4)
            for (int dx = 12; dx < 40 && !found; dx += 4) {
              // Tries a grid of points from 4 to 28 pixels right of and below the place's
              // position, in steps of 4, stopping at the first one that hovers the entry.
              const Point p{place.x - 8 + (dx % 40), place.y - 8 + (dy % 40)};
              Move(e, p);
              // Entries are hovered as 1-based numbers, while i counts from 0.
              if (map.hoveredEntry() == static_cast<int>(i) + 1) {
                options.push_back({"entry " + std::to_string(i + 1) + " (place " +
                                       std::to_string(entries[i].place) + ")",
                                   {p}});
                found = true;
              }
            }
        }
        Move(e, {0, 0});
        break;
      }
      case DecisionKind::Tree: {
        const TreeScreen& tree = e.Tree();
        std::set<std::string> targets;
        std::vector<int> lastSubs;
        // Walks down the left column every 6 pixels. A row that selects a target directly becomes
        // a one-point option, and a row that opens a new set of sub-entries has the right column
        // walked as well.
        for (int y = 0; y < 600; y += 6) {
          const Point left{300, y};
          Move(e, left);
          if (!tree.selection().empty()) {
            if (targets.insert(tree.selection()).second) options.push_back({SjisToUtf8(tree.selection()), {left}});
            continue;
          }
          // When the sub-entries are the same as the last row's, walking the right column again
          // would add nothing new.
          if (tree.subEntries().empty() || tree.subEntries() == lastSubs) continue;
          lastSubs = tree.subEntries();
          for (int sy = 0; sy < 600; sy += 6) {
            // Pointing back at the left row before each right point keeps the same sub-entries
            // open while the right column is probed.
            Move(e, left);
            const Point right{600, sy};
            Move(e, right);
            if (!tree.selection().empty() && targets.insert(tree.selection()).second)
              options.push_back({SjisToUtf8(tree.selection()), {left, right}});
          }
        }
        Move(e, {0, 0});
        break;
      }
      case DecisionKind::None: break;
    }
    return options;
  }

  static std::string Label(const std::string& sjis, int n) {
    std::string text = SjisToUtf8(sjis);
    return text.empty() ? "option " + std::to_string(n) : text;
  }

  // One play from the start along `path`.
  PlayResult Play(const std::vector<Option>& path) {
    PlayResult result;
    // Each play gets its own settings and save folders and the same seed, so replaying a path is
    // meant to lead to the same state each time.
    ScratchDir settingsDir, saveDir;
    HeadlessBackend backend({});
    IniSettingsStore store(settingsDir.path());
    Platform platform{backend.clock, backend.display, backend.events, backend.audio, backend.dialogs, store};
    EngineOptions engineOptions;
    engineOptions.gameDir = gameDir_;
    engineOptions.saveDir = saveDir.path();
    engineOptions.seed = 1;
    Engine engine(platform, engineOptions);
    EngineProbe& e = engine;

    std::string lastScript;
    int32_t lastLine = 0;
    int64_t lastProgressMs = 0;
    uint64_t lines = 0;
    // Runs for every line the engine fetches. It records coverage, counts new ground and remembers
    // where the play last was in another script, which is used to place endings.
    e.WatchLines([&](int32_t lineStart) {
      const std::string upper = UpperSjis(e.State().scriptName);
      if (coverage_.lines[upper].insert(lineStart).second) newGround_ += 1;
      if (std::string sound = NamedSound(e.ScriptLineAt(lineStart)); !sound.empty())
        coverage_.namedSounds.insert(std::move(sound));
      // lastOtherScript is updated only when the script changes, so it ends up naming the last
      // line run before the final script was entered.
      if (!lastScript.empty() && upper != lastScript) result.lastOtherScript = Where(lastScript, lastLine);
      lastScript = upper;
      lastLine = lineStart;
      lines += 1;
    });
    // Every member read from any archive is added to coverage, keyed by archive file name.
    SetMemberReadObserver([this](const ArchiveIndex& index, int position) {
      coverage_.members.insert({ArchiveKey(index.path), index.Name(position)});
    });
    // Clears the global observer on every way out of Play, early returns included.
    struct ObserverReset {
      ~ObserverReset() { SetMemberReadObserver(nullptr); }
    } reset;

    e.FormCreate();
    if (e.exitCode() != 0) {
      result.outcome = Outcome::Failed;
      result.what = "the game does not start";
      return result;
    }
    Clock& clock = backend.clock;
    size_t next = 0;          // the next recorded decision to take
    bool awaitingClose = false;  // a decision was taken; wait until it closes
    int64_t takenAt = 0;
    int nudges = 0;
    uint64_t linesAtProgress = 0;
    int modeAtProgress = -1;
    int endTicks = 0;
    while (true) {
      if (e.closed()) {
        result.outcome = Outcome::Closed;
        result.where = lastScript.empty() ? "" : Where(lastScript, lastLine);
        result.what = "the game closes";
        break;
      }
      const int64_t now = clock.NowMs();
      // The headless clock starts at zero for every play, so maxPlayMs limits each play's own
      // time.
      if (now > options_.maxPlayMs) {
        result.outcome = Outcome::Stuck;
        result.where = Where(e.State().scriptName, e.State().lineStart);
        result.what = "the play takes longer than its time limit";
        break;
      }
      const DecisionKind kind = CurrentDecision(e);
      // After an option is pressed, no new decision is taken until the open one has closed. If it
      // is still open two minutes later, the option is reported as not takeable.
      if (awaitingClose) {
        if (kind == DecisionKind::None) {
          awaitingClose = false;
        } else if (now - takenAt > 120000) {
          result.outcome = Outcome::Stuck;
          result.where = Where(e.State().scriptName, e.State().lineStart);
          result.what = std::string("the option \"") + path[next - 1].label + "\" cannot be taken";
          break;
        }
      } else if (kind != DecisionKind::None && !e.State().busy) {
        // Once the whole path has been replayed, the decision now open is the result of the play.
        if (next == path.size()) {
          result.outcome = Outcome::Decision;
          result.kind = kind;
          result.where = Where(e.State().scriptName, e.State().lineStart);
          result.hash = StateHash(e, kind);
          result.options = Options(e, kind);
          break;
        }
        // A press close behind the previous one does not reach a choice:
        // the player waits a moment, as people do.
        if (e.State().clickCooldown > 0) {
          e.ProcessMessages();
          e.AppIdle();
          continue;
        }
        const Option& option = path[next++];
        // The pointer visits every point and presses at the last one only. An option with no
        // points presses nothing and just waits for the decision to close on its own.
        for (Point p : option.points) Move(e, p);
        if (!option.points.empty()) {
          const Point p = option.points.back();
          e.PBMouseDown(MouseButton::Left, p.x, p.y);
          e.PBMouseUp(MouseButton::Left, p.x, p.y);
        }
        awaitingClose = true;
        takenAt = now;
        result.optionsTaken += 1;
      }
      // Nothing left to run: the script stopped without a wait or an end.
      const EngineState& s = e.State();
      // Counts consecutive ticks where the main script has run past its end with nothing waiting,
      // no screen up and no call open; after 50 such ticks the play is a dead end.
      if (kind == DecisionKind::None && !awaitingClose && e.NoScreenUp() && s.scriptRunning && s.lineDone &&
          s.callDepth == 0 && s.readPos >= e.ScriptSize() && s.clickWait == NoClickWait && s.waitTicks == 0 &&
          !s.busy) {
        if (++endTicks > 50) {
          result.outcome = Outcome::DeadEnd;
          result.where = lastScript.empty() ? "" : Where(lastScript, lastLine);
          result.what = "the script " + SjisToUtf8(s.scriptName) + " stops without a wait or an end";
          break;
        }
      } else {
        endTicks = 0;
      }
      // The CG viewer and the scene replay menu are driven by pictures the
      // game places where it likes: the explorer leaves them at once, as the
      // return to the title does, and the report says where.
      if ((s.engineMode == ModeCgViewer || s.engineMode == ModeSceneReplay) && !s.busy) {
        auto& place = left_[Where(s.scriptName, s.lineStart)];
        place.where = Where(s.scriptName, s.lineStart);
        place.what = s.engineMode == ModeCgViewer ? "the CG viewer" : "the scene replay menu";
        place.plays += 1;
        e.LeaveExtrasScreen();
      }
      // Progress: lines run or a change of mode. A screen that holds the game
      // for a long while gets the player's ways out, one after the other.
      if (lines != linesAtProgress || s.engineMode != modeAtProgress || kind != DecisionKind::None) {
        linesAtProgress = lines;
        modeAtProgress = s.engineMode;
        lastProgressMs = now;
        nudges = 0;
      } else if (now - lastProgressMs > kNudgeMs * (nudges + 1)) {
        if (now - lastProgressMs > kStuckMs) {
          result.outcome = Outcome::Stuck;
          result.where = Where(s.scriptName, s.lineStart);
          result.what = "held in engine mode " + std::to_string(s.engineMode) + " without a way on";
          break;
        }
        switch (nudges % 3) {
          case 0:
            e.PBMouseDown(MouseButton::Right, 400, 300);
            e.PBMouseUp(MouseButton::Right, 400, 300);
            break;
          case 1:
            e.FormKeyDown(key::Escape);
            e.FormKeyPress('\x1b');
            e.FormKeyUp(key::Escape);
            break;
          default:
            e.PBMouseDown(MouseButton::Left, 400, 300);
            e.PBMouseUp(MouseButton::Left, 400, 300);
            break;
        }
        nudges += 1;
      }
      // Skip mode all the way (choices and screens switch it off).
      if (s.skipMode == 0 && s.engineMode == ModeScript && kind == DecisionKind::None) e.MenuCommand(MenuItem::Skip);
      // A negative stepHold is answered with a left click at the centre of the screen.
      if (s.stepHold < 0 && kind == DecisionKind::None && e.NoScreenUp()) {
        e.PBMouseDown(MouseButton::Left, 400, 300);
        e.PBMouseUp(MouseButton::Left, 400, 300);
      }
      e.ProcessMessages();
      // A close during ProcessMessages skips AppIdle and is reported at the top of the loop.
      if (e.closed()) continue;
      e.AppIdle();
    }
    // EndRun is called only while the engine is still open.
    if (!e.closed()) e.EndRun();
    return result;
  }

  void Summarise(RoutesReport& report) {
    // Scripts: run (lines fetched), read as definitions only, or never read.
    std::set<std::string> readScripts;
    for (const auto& [archive, member] : coverage_.members)
      if (archive.rfind("kv_data", 0) == 0) readScripts.insert(member);
    for (const auto& [upper, info] : scripts_) {
      const std::string name = SjisToUtf8(info.name);
      auto run = coverage_.lines.find(upper);
      const bool wasRun = run != coverage_.lines.end();
      // The definition scripts the engine reads by name count as such even
      // when no play needed them (effects are skipped while skipping).
      const bool definition = !wasRun && (readScripts.count(upper) != 0 || IsDefinitionScript(upper));
      if (wasRun) report.scriptsRun.push_back(name);
      else if (definition) report.definitionScripts.push_back(name);
      else report.scriptsNeverRun.push_back(name);
      if (definition) continue;  // definitions have sections, not labels
      for (size_t i = 0; i < info.lineStarts.size(); ++i) {
        const int32_t start = info.lineStarts[i];
        if (info.buffer[start] != ':') continue;
        const std::string_view text(info.buffer.data() + start + 1);
        RoutesReport::Label label{name, SjisToUtf8(text), static_cast<int>(i) + 1};
        // A label counts as reached when its own line or the line after it was fetched.
        const bool reached =
            wasRun && (run->second.count(start) != 0 ||
                       (i + 1 < info.lineStarts.size() && run->second.count(info.lineStarts[i + 1]) != 0));
        (reached ? report.labelsReached : report.labelsUnreached).push_back(label);
      }
    }
    // Media members never read by any play.
    for (const auto& entry : fs::directory_iterator(gameDir_)) {
      const std::string file = ArchiveKey(entry.path().string());
      std::vector<std::string>* list = nullptr;
      // Archives are sorted into pictures, sounds and voices by file name. Other files, and any
      // that do not end in ".kvl" or fail to open, are left out.
      if (file.rfind("kv_gra", 0) == 0 || file == "kv_gjp.kvl") list = &report.picturesUnused;
      else if (file.rfind("kv_se", 0) == 0 || file.rfind("kv_wav", 0) == 0 || file == "kv_bgm.kvl" ||
               file == "kv_ogm.kvl")
        list = &report.soundsUnused;
      else if (file.rfind("kv_ogg", 0) == 0) list = &report.voicesUnused;
      if (list == nullptr || file.size() < 4 || file.substr(file.size() - 4) != ".kvl") continue;
      auto index = OpenArchiveIndex(entry.path().string(), ArchiveFormat::Media);
      if (!index.ok()) continue;
      // A member counts as unused when no play read it. System pictures are exempt, and so are
      // sounds and voices that a script line names, since skipping never plays those.
      for (int i = 0; i < index.value().count; ++i)
        if (coverage_.members.count({file, index.value().Name(i)}) == 0 &&
            !(list == &report.picturesUnused && IsSystemPicture(index.value().Name(i))) &&
            (list == &report.picturesUnused || coverage_.namedSounds.count(index.value().Name(i)) == 0))
          list->push_back(SjisToUtf8(index.value().StoredName(i)));
    }
    // Sorted so the output does not depend on the order of archives or maps; the label lists keep
    // script order.
    for (auto* list : {&report.scriptsRun, &report.scriptsNeverRun, &report.definitionScripts,
                       &report.picturesUnused, &report.soundsUnused, &report.voicesUnused})
      std::sort(list->begin(), list->end());
  }

  std::string gameDir_;
  RoutesOptions options_;
  std::map<std::string, ScriptInfo> scripts_;  // by upper-cased name
  std::unordered_set<uint64_t> explored_;
  Coverage coverage_;
  // Explore compares this before and after each play to tell whether the play was novel.
  uint64_t newGround_ = 0;
  std::map<std::string, RoutesReport::Place> left_;  // screens left unexplored  // lines run for the first time, over all plays
};

std::string Places(const char* title, const std::vector<RoutesReport::Place>& places) {
  // Example: a title "endings" with two places gives "endings (2)", then one indented "where: what
  // (n plays)" line per place.
  std::string out = std::string(title) + " (" + std::to_string(places.size()) + ")\n";
  for (const auto& p : places)
    out += "  " + p.where + ": " + p.what + " (" + std::to_string(p.plays) + (p.plays == 1 ? " play" : " plays") +
           ")\n";
  return out;
}

// Example: "scripts run (2): A B". An empty list prints only the count.
std::string Names(const char* title, const std::vector<std::string>& names) {
  std::string out = std::string(title) + " (" + std::to_string(names.size()) + ")";
  if (names.empty()) return out + "\n";
  out += ":";
  for (const auto& n : names) out += " " + n;
  return out + "\n";
}

}  // namespace

bool ExploreRoutes(const std::string& dir, const RoutesOptions& options, RoutesReport& report, std::string& error) {
  // The built game lives in a scratch folder that is removed when ExploreRoutes returns, after
  // exploring is done.
  ScratchDir built;
  std::string gameDir = dir;
  if (!FileExists(JoinPath(dir, "kv_data.kvl"))) {
    if (!fs::is_directory(JoinPath(dir, "scripts"))) {
      error = dir + ": neither a game (kv_data.kvl) nor a source folder (scripts/)";
      return false;
    }
    // An empty scratch path means mkdtemp failed; BuildGame's own error message, when it set one,
    // is kept.
    if (built.path().empty() || !BuildGame(dir, built.path(), error)) {
      if (error.empty()) error = "cannot create a temporary folder";
      return false;
    }
    gameDir = built.path();
  }
  Explorer explorer(gameDir, options);
  if (!explorer.LoadScripts(error)) return false;
  // The engine's diagnostics are not the report's business.
  SetDiagnosticSink(nullptr);
  explorer.Explore(report);
  return true;
}

std::string RoutesText(const RoutesReport& r, double seconds) {
  char head[256];
  // The header reports states explored, options taken and plays, plus the time to one decimal,
  // with a note when --max-states cut the exploration short.
  std::snprintf(head, sizeof head, "%d decision states, %d options taken, %d plays, %.1f s%s\n", r.states, r.decisions,
                r.plays, seconds, r.limitReached ? " (stopped at --max-states)" : "");
  std::string out = head;
  out += Names("scripts run", r.scriptsRun);
  out += Names("scripts never run", r.scriptsNeverRun);
  out += Names("definition scripts read", r.definitionScripts);
  out += "labels reached (" + std::to_string(r.labelsReached.size()) + ")\n";
  out += "labels never reached (" + std::to_string(r.labelsUnreached.size()) + ")\n";
  // Only unreached labels are listed one by one; reached labels are shown as a count.
  for (const auto& l : r.labelsUnreached) out += "  " + l.script + ":" + std::to_string(l.line) + ": :" + l.name + "\n";
  out += Names("pictures never shown", r.picturesUnused);
  out += Names("sounds never played", r.soundsUnused);
  out += Names("voices never played", r.voicesUnused);
  out += "choices whose options lead to the same state (" + std::to_string(r.sameStates.size()) + ")\n";
  for (const auto& s : r.sameStates) {
    out += "  " + s.where + ": " + s.kind + ":";
    // Options are quoted and joined with commas: "  WHERE: select: \"a\", \"b\"".
    for (size_t i = 0; i < s.options.size(); ++i) out += (i ? ", \"" : " \"") + s.options[i] + "\"";
    out += "\n";
  }
  out += Places("endings", r.endings);
  out += Places("dead ends", r.deadEnds);
  out += Places("stuck", r.stuck);
  out += Places("screens left without exploring them", r.screensLeft);
  return out;
}

std::string RoutesJson(const RoutesReport& r, double seconds) {
  JsonWriter j;
  auto strings = [&](const char* key, const std::vector<std::string>& list) {
    j.Key(key);
    j.BeginArray();
    for (const auto& s : list) j.String(s);
    j.EndArray();
  };
  auto labels = [&](const char* key, const std::vector<RoutesReport::Label>& list) {
    j.Key(key);
    j.BeginArray();
    for (const auto& l : list) {
      j.BeginObject();
      j.Key("script");
      j.String(l.script);
      j.Key("label");
      j.String(l.name);
      j.Key("line");
      j.Int(l.line);
      j.EndObject();
    }
    j.EndArray();
  };
  auto places = [&](const char* key, const std::vector<RoutesReport::Place>& list) {
    j.Key(key);
    j.BeginArray();
    for (const auto& p : list) {
      j.BeginObject();
      j.Key("where");
      j.String(p.where);
      j.Key("what");
      j.String(p.what);
      j.Key("plays");
      j.Int(p.plays);
      j.EndObject();
    }
    j.EndArray();
  };
  j.BeginObject();
  j.Key("states");
  j.Int(r.states);
  j.Key("decisions");
  j.Int(r.decisions);
  j.Key("plays");
  j.Int(r.plays);
  j.Key("milliseconds");
  // Seconds become whole milliseconds, truncated.
  j.Int(static_cast<int64_t>(seconds * 1000));
  j.Key("limitReached");
  j.Bool(r.limitReached);
  strings("scriptsRun", r.scriptsRun);
  strings("scriptsNeverRun", r.scriptsNeverRun);
  strings("definitionScripts", r.definitionScripts);
  labels("labelsReached", r.labelsReached);
  labels("labelsUnreached", r.labelsUnreached);
  strings("picturesUnused", r.picturesUnused);
  strings("soundsUnused", r.soundsUnused);
  strings("voicesUnused", r.voicesUnused);
  j.Key("sameStates");
  j.BeginArray();
  for (const auto& s : r.sameStates) {
    j.BeginObject();
    j.Key("where");
    j.String(s.where);
    j.Key("kind");
    j.String(s.kind);
    strings("options", s.options);
    j.EndObject();
  }
  j.EndArray();
  places("endings", r.endings);
  places("deadEnds", r.deadEnds);
  places("stuck", r.stuck);
  places("screensLeft", r.screensLeft);
  j.EndObject();
  return j.str() + "\n";
}

int RoutesCommand(const std::vector<std::string>& args) {
  std::string dir;
  bool json = false;
  RoutesOptions options;
  // --max-states takes the following argument and accepts only whole numbers of at least 1. The
  // first argument that does not start with "--" is the folder, and anything else is a usage error
  // with exit code 2.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--json") {
      json = true;
    } else if (a == "--max-states" && i + 1 < args.size()) {
      auto n = ParseStrictInt(args[++i]);
      if (!n || *n < 1) {
        std::fprintf(stderr, "kvtool: routes: --max-states takes a number of at least 1\n");
        return 2;
      }
      options.maxStates = *n;
    } else if (a == "--help" || a == "-h") {
      std::printf("usage: kvtool routes DIR [--max-states N] [--json]\n"
                  "Plays the game in DIR (a built game or a source folder) headless through every option of\n"
                  "every choice, click map, map and scenario tree, and reports what it reached.\n");
      return 0;
    } else if (dir.empty() && a.rfind("--", 0) != 0) {
      dir = a;
    } else {
      std::fprintf(stderr, "kvtool: routes: unexpected argument %s\nusage: kvtool routes DIR [--max-states N] [--json]\n",
                   a.c_str());
      return 2;
    }
  }
  if (dir.empty()) {
    std::fprintf(stderr, "kvtool: routes needs a game or source folder\n");
    return 2;
  }
  // The progress bar is drawn only when stderr is a terminal, so redirected output gets no
  // carriage returns.
  const bool terminal = isatty(fileno(stderr)) != 0;
  if (terminal)
    options.progress = [](int explored, int queued) {
      const int total = explored + queued;
      // Example: 10 states explored and 20 plays queued fill 30 * 10 / 30 = 10 of the 30 cells.
      // With nothing yet counted, the bar is full.
      const int width = 30, filled = total == 0 ? width : width * explored / std::max(total, 1);
      std::fprintf(stderr, "\r[%s%s] %d states, %d plays queued ", std::string(filled, '#').c_str(),
                   std::string(width - filled, '.').c_str(), explored, queued);
      std::fflush(stderr);
    };
  const auto start = std::chrono::steady_clock::now();
  RoutesReport report;
  std::string error;
  const bool ok = ExploreRoutes(dir, options, report, error);
  // Overwrites the progress bar with blanks and returns to the start of the line before any error
  // or report is printed.
  if (terminal) std::fprintf(stderr, "\r%60s\r", "");
  if (!ok) {
    std::fprintf(stderr, "kvtool: routes: %s\n", error.c_str());
    return 1;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::string out = json ? RoutesJson(report, seconds) : RoutesText(report, seconds);
  // The report goes to stdout, while errors and progress go to stderr.
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

}  // namespace kv::tool
