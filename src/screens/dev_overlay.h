#pragma once
// The developer overlay: a panel over the stage for game makers, opened with
// the backquote key (or at start with `--dev`) and never shown otherwise. It
// watches and edits variables, flags and string slots while the game runs,
// shows where the script is and who called it, the last assignments and
// diagnostics, the step trace switch, a script and label selector that jumps
// there, and the stage's pictures and sounds by name.
//
// It does not own the window, so it is no Screen on the stack: the game
// goes on under it, and only the input over the panel (or the keys while a
// value is typed) is its own (Dialogs::OfferToPanel). This class is the
// panel's model, testable headless; ui/forms/dev_overlay_form draws it.
//
// The watch list is kept in the developer's settings file "kvdev" (beside the
// player's settings: kvdev.ini), section "Watch", as "WatchCount" and
// "Watch00", "Watch01", ... . Names are V000-V999, S000-S999, G0-G9, the
// flags F000-F1023, E000-E1023 and T0000-T9999, and the string slots $0-$9
// (any case, any number of digits: "v10" is V010).

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dialogs.h"

namespace kv {

class DevOverlayModel : public FormModel {
 public:
  virtual ~DevOverlayModel() = default;

  struct Watch {
    std::string name;   // canonical: "V010", "F028", "$0"
    std::string value;  // as it is now
  };
  virtual std::vector<Watch> Watches() const = 0;
  // Each returns an empty text when done, or why not (shown under the list).
  virtual std::string AddWatch(const std::string& name) = 0;
  virtual void RemoveWatch(size_t index) = 0;
  virtual std::string SetValue(const std::string& name, const std::string& value) = 0;

  // "SCRIPT:LINE" of the line running now, and its text.
  virtual std::string Position() const = 0;
  virtual std::string CurrentLine() const = 0;
  // The callers, innermost first, each "SCRIPT:LINE".
  virtual std::vector<std::string> CallStack() const = 0;

  virtual bool TraceStep() const = 0;
  virtual void SetTraceStep(bool on) = 0;
  // True while the trace holds the script for a click; Step releases it.
  virtual bool StepHeld() const = 0;
  virtual void Step() = 0;

  virtual std::vector<std::string> Scripts() const = 0;
  virtual std::vector<std::string> Labels(const std::string& script) const = 0;
  // The script from its start (empty label) or from the label.
  virtual std::string JumpTo(const std::string& script, const std::string& label) = 0;

  struct LogLine {
    bool problem = false;  // a diagnostic (shown in red), not an assignment or a note
    std::string text;
  };
  // Newest first.
  virtual std::vector<LogLine> Log() const = 0;
  virtual void ClearLog() = 0;

  struct StageItem {
    std::string role;   // "Background", "Voice", ...
    std::string name;   // "" when there is none
    bool playing = false;
  };
  virtual std::vector<StageItem> Pictures() const = 0;
  virtual std::vector<StageItem> Sounds() const = 0;
};

class Animations;
class Choices;
class Dialogs;
class Expressions;
class MessageWindow;
class ScreenStack;
class ScriptLoader;
class SettingsStore;
class SoundSystem;
class Stage;
struct ArchiveSet;
struct EngineState;
struct GameConfig;
struct Variables;

// A watched cell: its kind ('V', 'S', 'G', 'F', 'E', 'T', or '$' for a
// string slot) and index.
struct WatchTarget {
  char kind = 'V';
  int index = 0;
};
std::optional<WatchTarget> ParseWatchName(std::string_view name);
std::string WatchName(const WatchTarget& target);

class DevOverlay final : public DevOverlayModel {
 public:
  struct Peers {
    EngineState& state;
    Variables& vars;
    const GameConfig& config;
    const ArchiveSet& archives;
    ScriptLoader& loader;
    Expressions& expressions;
    Choices& choices;
    ScreenStack& screens;
    MessageWindow& messageWindow;
    Stage& stage;
    const Animations& animations;
    SoundSystem& sound;
    Dialogs& dialogs;
    SettingsStore& store;
    // The interpreter's step trace: one line per click.
    bool& traceStep;
  };

  static constexpr char kSettingsKey[] = "kvdev";
  static constexpr char kWatchSection[] = "Watch";
  static constexpr size_t kMaxWatches = 64;
  static constexpr size_t kLogLines = 200;
  // Timer ticks (55 ms) between refreshes of the values shown.
  static constexpr int kRefreshTicks = 4;

  explicit DevOverlay(const Peers& peers);
  ~DevOverlay() override;
  DevOverlay(const DevOverlay&) = delete;
  DevOverlay& operator=(const DevOverlay&) = delete;

  // The tools come alive: the log listens from now on and the watch list is
  // read. Opening does it; `--dev` does it at start, so the log holds
  // everything from the first line.
  void Enable();
  void Open();
  void Close();
  void Toggle();
  bool shown() const { return shown_; }
  // Every 55 ms timer tick: the panel shows the values anew a few times a
  // second.
  void TimerTick();

  // DevOverlayModel.
  std::vector<Watch> Watches() const override;
  std::string AddWatch(const std::string& name) override;
  void RemoveWatch(size_t index) override;
  std::string SetValue(const std::string& name, const std::string& value) override;
  std::string Position() const override;
  std::string CurrentLine() const override;
  std::vector<std::string> CallStack() const override;
  bool TraceStep() const override { return e_.traceStep; }
  void SetTraceStep(bool on) override;
  bool StepHeld() const override;
  void Step() override;
  std::vector<std::string> Scripts() const override;
  std::vector<std::string> Labels(const std::string& script) const override;
  std::string JumpTo(const std::string& script, const std::string& label) override;
  std::vector<LogLine> Log() const override { return {log_.begin(), log_.end()}; }
  void ClearLog() override { log_.clear(); }
  std::vector<StageItem> Pictures() const override;
  std::vector<StageItem> Sounds() const override;

 private:
  void ReadWatches();
  void WriteWatches();
  void Note(std::string text, bool problem);
  std::string ValueOf(const WatchTarget& target) const;
  // "SCRIPT:LINE" of byte `pos` of the named script (read from the archive
  // once and kept: the call stack asks for the same few again and again).
  std::string LineOf(const std::string& script, int32_t pos) const;

  Peers e_;
  bool enabled_ = false;
  bool shown_ = false;
  int ticks_ = 0;
  std::vector<WatchTarget> watches_;
  std::deque<LogLine> log_;  // newest first
  mutable std::map<std::pair<std::string, int32_t>, int32_t> callerLines_;
};

}  // namespace kv
