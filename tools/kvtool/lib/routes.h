#pragma once
// Route coverage ("kvtool routes DIR"): plays a game headless through every
// option of every choice, click map, map screen and scenario tree, and
// reports what the plays reached and what they never touched.
//
// The explorer replays: each play starts the real engine from the beginning
// (headless, virtual clock, skip mode on, throwaway settings and saves) and
// takes a recorded sequence of decisions. When a play reaches a decision
// nobody has recorded yet, the engine's state there is hashed (the variables
// V, the flags F and T, the string slots, the running script, its position
// and the call stack) and, when the hash is new, one play per option is
// queued. States seen before are not explored again, so loops and menus
// that come back to themselves end. The global data (G, E) and the system
// variables (S) are left out of the hash: they count play-throughs and
// settings, and would make every return to the title a new state.
//
// Options are taken as a player takes them: the pointer moves onto the
// option and presses there (a click map's timeout option is taken by
// waiting). A play ends at a decision, when the game closes itself (an
// ending), when the script runs out with nothing left to do (a dead end), or
// when a screen holds the game and neither a right click, Escape nor a left
// click moves it on within a long stretch of virtual time (stuck). The CG
// viewer and the scene replay menu, whose buttons lie where each game draws
// them, are closed at once as the return to the title closes them; the
// report lists where. Plays that extend a state reached by a play that ran
// lines never run before go first, so new ground is followed to the end of
// the game before the variations of known ground that --max-states may cut.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kv::tool {

struct RoutesOptions {
  int maxStates = 2000;                     // decision states explored at most
  int64_t maxPlayMs = 6LL * 3600 * 1000;    // virtual time one play may take
  // Told after each play: decision states explored and plays still queued.
  std::function<void(int explored, int queued)> progress;
};

struct RoutesReport {
  struct Label {
    std::string script;  // as stored, UTF-8
    std::string name;
    int line = 0;        // 1-based line of the label in its script
  };
  struct Place {
    std::string where;   // SCRIPT:LINE
    std::string what;
    int plays = 0;       // how many plays ended or passed here
  };
  struct SameState {
    std::string where;   // SCRIPT:LINE of the decision
    std::string kind;    // "select", "clickmap", "map", "seltree"
    std::vector<std::string> options;  // the option labels leading to one state
  };

  int states = 0;   // distinct decision states explored
  int plays = 0;    // plays from the start
  int decisions = 0;  // options taken, over all states
  bool limitReached = false;  // --max-states stopped the exploration
  std::vector<std::string> scriptsRun, scriptsNeverRun;  // story scripts
  std::vector<std::string> definitionScripts;            // read as definitions only
  std::vector<Label> labelsReached, labelsUnreached;
  std::vector<std::string> picturesUnused, soundsUnused, voicesUnused;
  std::vector<SameState> sameStates;
  std::vector<Place> endings;   // the game closes itself, or comes back to its first decision
  std::vector<Place> deadEnds;  // the script stops without a wait or an end
  std::vector<Place> stuck;     // a screen or a wait the explorer could not get past
  std::vector<Place> screensLeft;  // the CG viewer and the replay menu, left at once
};

// Explores the game in DIR: a built game folder (kv_data.kvl) or a source
// folder (scripts/ ...), which is built into a temporary folder first.
bool ExploreRoutes(const std::string& dir, const RoutesOptions& options, RoutesReport& report, std::string& error);

std::string RoutesText(const RoutesReport& report, double seconds);
std::string RoutesJson(const RoutesReport& report, double seconds);

// "kvtool routes DIR [--max-states N] [--json]": the command line.
int RoutesCommand(const std::vector<std::string>& args);

}  // namespace kv::tool
