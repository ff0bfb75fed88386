/*
 * Holds the developer panel's model. ParseWatchName and WatchName map typed names to cells and
 * back. The watch list is kept in the settings store and rewritten after each change, and the
 * diagnostic tap installed by Enable feeds a bounded log, newest first. Reads go straight to the
 * engine's variables, state, loader, archives, stage and sound. Numeric writes and jumps go
 * through the expression evaluator, loader and engine state, so the interpreter treats them as it
 * would a script's own. Open, Close and Toggle only show or hide the panel through Dialogs.
 */
#include "screens/dev_overlay.h"

#include <algorithm>
#include <cstdio>

#include "base/diag.h"
#include "base/numbers.h"
#include "base/sjis.h"
#include "core/engine_state.h"
#include "core/screen_stack.h"
#include "core/system_vars.h"
#include "core/variables.h"
#include "data/archive_set.h"
#include "data/game_config.h"
#include "data/script_loader.h"
#include "graphics/animations.h"
#include "graphics/stage.h"
#include "logic/choices.h"
#include "logic/expressions.h"
#include "platform/dialogs.h"
#include "platform/settings_store.h"
#include "sound/sound_system.h"
#include "text/message_window.h"

namespace kv {

namespace {

// How many cells (or bits) each kind has.
int CountOf(char kind) {
  // Valid indices run from 0 to count - 1; an unknown kind gives 0, which ParseWatchName takes as
  // a rejection.
  switch (kind) {
    case 'V': case 'S': return 1000;
    case 'G': case '$': return 10;
    case 'F': case 'E': return 1024;
    case 'T': return 10000;
    default: return 0;
  }
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A line for the panel: the game's bytes in UTF-8, long ones cut.
std::string Shown(const TextEncoding& encoding, std::string_view text, size_t maxBytes = 160) {
  const std::string_view cut = encoding.Cut(text, maxBytes);
  // The "..." is added only when the encoding's cut actually dropped bytes.
  return encoding.ToUtf8(cut) + (cut.size() < text.size() ? "..." : "");
}

}  // namespace

std::optional<WatchTarget> ParseWatchName(std::string_view name) {
  name = Trim(name);
  // One kind letter plus one to five digits: "v10" passes, while "V" and "V123456" fail.
  if (name.size() < 2 || name.size() > 6) return std::nullopt;
  char kind = name[0];
  // Subtracting 32 turns 'v' into 'V'; '$' is outside a to z and stays as it is.
  if (kind >= 'a' && kind <= 'z') kind = static_cast<char>(kind - 32);
  if (CountOf(kind) == 0) return std::nullopt;
  int index = 0;
  for (char c : name.substr(1)) {
    if (c < '0' || c > '9') return std::nullopt;
    // Leading zeros are allowed ("V0010" is 10), and five digits at most keep the sum far from
    // overflow.
    index = index * 10 + (c - '0');
  }
  // Example: "F1023" passes, while "F1024" and "G10" are rejected.
  if (index >= CountOf(kind)) return std::nullopt;
  return WatchTarget{kind, index};
}

std::string WatchName(const WatchTarget& t) {
  char text[16];
  // The widths the scripts write (and the assignment trace prints).
  const int width = t.kind == 'T' ? 4 : (t.kind == 'G' || t.kind == '$') ? 1 : 3;
  // The * takes the width from the argument: V 10 gives "V010", T 7 gives "T0007" and $ 3 gives
  // "$3"; a wider index prints whole.
  std::snprintf(text, sizeof text, "%c%0*d", t.kind, width, t.index);
  return text;
}

DevOverlay::DevOverlay(const Peers& peers) : e_(peers) {}

DevOverlay::~DevOverlay() {
  // The tap captures this, so it is cleared before the object goes, but only if Enable installed
  // it.
  if (enabled_) SetDiagnosticTap({});
  if (shown_) e_.dialogs.ShowPanel(nullptr);
}

void DevOverlay::Enable() {
  // A second call does nothing, so the watch list is not reread and the tap is not installed
  // twice.
  if (enabled_) return;
  enabled_ = true;
  ReadWatches();
  SetDiagnosticTap([this](DiagnosticKind kind, std::string_view message) {
    if (kind == DiagnosticKind::Assignment) {
      // "assign V010 = 5" becomes "main:12  V010 = 5": where it happened.
      if (message.substr(0, 7) == "assign ") message.remove_prefix(7);
      Note(Position() + "  " + std::string(message), false);
    } else {
      Note(std::string(message), true);
    }
  });
}

void DevOverlay::Open() {
  Enable();
  shown_ = true;
  e_.dialogs.ShowPanel(this);
}

void DevOverlay::Close() {
  shown_ = false;
  e_.dialogs.ShowPanel(nullptr);
}

void DevOverlay::Toggle() {
  if (shown_) {
    Close();
  } else {
    Open();
  }
}

void DevOverlay::TimerTick() {
  // ticks_ advances only while the panel is shown; with kRefreshTicks at 4 the panel refreshes on
  // ticks 4, 8, 12 and so on.
  if (!shown_ || ++ticks_ % kRefreshTicks != 0) return;
  e_.dialogs.RefreshPanel();
}

void DevOverlay::Note(std::string text, bool problem) {
  log_.push_front(LogLine{problem, std::move(text)});
  // Once the log holds more than kLogLines (200), the oldest line, at the back, is dropped.
  if (log_.size() > kLogLines) log_.pop_back();
}

// --- Watch list ----------------------------------------------------------------

void DevOverlay::ReadWatches() {
  SettingsStore& store = e_.store;
  watches_.clear();
  const int32_t count = store.ReadInteger(kSettingsKey, kWatchSection, "WatchCount", 0);
  // The stored count is capped at kMaxWatches, and a negative count reads nothing.
  for (int32_t i = 0; i < std::min<int32_t>(count, kMaxWatches); ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "Watch%02d", i);
    // A name the file holds that means nothing is left out.
    if (auto target = ParseWatchName(store.ReadString(kSettingsKey, kWatchSection, key, "")))
      watches_.push_back(*target);
  }
}

void DevOverlay::WriteWatches() {
  SettingsStore& store = e_.store;
  // The old count is read so that slots left over from a longer list are emptied: 5 before and 3
  // now writes Watch03 and Watch04 as "".
  const int32_t before = store.ReadInteger(kSettingsKey, kWatchSection, "WatchCount", 0);
  store.WriteInteger(kSettingsKey, kWatchSection, "WatchCount", static_cast<int32_t>(watches_.size()));
  // The old count is clamped so a bad stored value can neither skip the loop nor run it past
  // kMaxWatches.
  for (size_t i = 0; i < std::max<size_t>(watches_.size(), std::clamp<int32_t>(before, 0, kMaxWatches)); ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "Watch%02zu", i);
    // Names past the count are emptied, so the file never shows stale ones.
    store.Write(kSettingsKey, kWatchSection, key, i < watches_.size() ? WatchName(watches_[i]) : "");
  }
}

// The index was range-checked by ParseWatchName. G cells sit at kGBase in the same array as V,
// flags show as "1" or "0", and string slots are converted from the game's encoding.
std::string DevOverlay::ValueOf(const WatchTarget& t) const {
  const Variables& v = e_.vars;
  switch (t.kind) {
    case 'V': return std::to_string(v.cells[t.index]);
    case 'S': return std::to_string(v.S(t.index));
    case 'G': return std::to_string(v.cells[kGBase + t.index]);
    case 'F': return v.f.Get(t.index) ? "1" : "0";
    case 'E': return v.e.Get(t.index) ? "1" : "0";
    case 'T': return v.t.Get(t.index) ? "1" : "0";
    case '$': return e_.config.encoding.ToUtf8(v.strings[static_cast<size_t>(t.index)]);
    default: return {};
  }
}

std::vector<DevOverlayModel::Watch> DevOverlay::Watches() const {
  std::vector<Watch> rows;
  rows.reserve(watches_.size());
  for (const WatchTarget& t : watches_) rows.push_back({WatchName(t), ValueOf(t)});
  return rows;
}

std::string DevOverlay::AddWatch(const std::string& name) {
  const std::optional<WatchTarget> target = ParseWatchName(name);
  if (!target) return "\"" + name + "\" is no variable, flag or string slot";
  const std::string canonical = WatchName(*target);
  // Names are compared in canonical form, so "v10" and "V010" count as the same watch.
  for (const WatchTarget& t : watches_)
    if (WatchName(t) == canonical) return canonical + " is watched already";
  // The duplicate test comes first, so a duplicate is reported as such even when the list is full.
  if (watches_.size() >= kMaxWatches) return "the list is full (" + std::to_string(kMaxWatches) + " names)";
  watches_.push_back(*target);
  WriteWatches();
  return {};
}

void DevOverlay::RemoveWatch(size_t index) {
  if (index >= watches_.size()) return;
  watches_.erase(watches_.begin() + static_cast<std::ptrdiff_t>(index));
  WriteWatches();
}

std::string DevOverlay::SetValue(const std::string& name, const std::string& value) {
  const std::optional<WatchTarget> target = ParseWatchName(name);
  if (!target) return "\"" + name + "\" is no variable, flag or string slot";
  const std::string canonical = WatchName(*target);
  if (target->kind == '$') {
    const EncodeResult encoded = e_.config.encoding.Encode(value);
    // Refused both for invalid UTF-8 input and for a character the game's code page cannot encode.
    if (FirstInvalidUtf8(value) || encoded.failure) return "the text does not fit the game's code page";
    e_.vars.SetString(target->index, encoded.bytes);
    // The string slot is set directly rather than through the evaluator, so the assignment is
    // reported by hand for the log to show it.
    Diagnostic(canonical + " = " + value, DiagnosticKind::Assignment);
    return {};
  }
  const std::optional<int32_t> number = ParseStrictInt(Trim(value));
  if (!number) return "\"" + value + "\" is no number";
  const bool flag = target->kind == 'F' || target->kind == 'E' || target->kind == 'T';
  // Flags take only 0 or 1, while V, S and G take any int32.
  if (flag && *number != 0 && *number != 1) return "a flag is 0 or 1";
  // Stored as the script would store it, so whatever follows a script's own
  // assignment (the menus a store of S000 or S028 re-applies, the log)
  // follows this one too.
  e_.expressions.Assign(canonical + "=" + std::to_string(*number));
  return {};
}

// --- Where the script is ---------------------------------------------------------

std::string DevOverlay::Position() const {
  // The line number is worked out from the byte offset at which the running line starts.
  return e_.config.encoding.ToUtf8(e_.state.loadedName) + ":" +
         std::to_string(LineNumberAt(e_.loader.Script(), e_.state.lineStart));
}

std::string DevOverlay::CurrentLine() const {
  return Shown(e_.config.encoding, e_.loader.LineAt(e_.state.lineStart));
}

std::string DevOverlay::LineOf(const std::string& script, int32_t pos) const {
  const auto key = std::make_pair(script, pos);
  // Entries are keyed by script name and byte offset.
  auto found = callerLines_.find(key);
  if (found == callerLines_.end()) {
    const std::optional<std::vector<uint8_t>> bytes = ReadScript(e_.archives, script);
    const int32_t line = bytes ? LineNumberAt(*bytes, pos) : 0;
    // The cache is cleared whole once it holds more than 256 entries, so it never grows without
    // bound.
    if (callerLines_.size() > 256) callerLines_.clear();
    found = callerLines_.emplace(key, line).first;
  }
  return e_.config.encoding.ToUtf8(script) + ":" + std::to_string(found->second);
}

std::vector<std::string> DevOverlay::CallStack() const {
  std::vector<std::string> frames;
  const EngineState& s = e_.state;
  // The depth is capped at kMaxCallDepth, and the loop runs from the deepest frame down, so the
  // innermost caller comes first.
  for (int32_t depth = std::min<int32_t>(s.callDepth, kMaxCallDepth) - 1; depth >= 0; --depth) {
    const CallFrame& frame = s.callStack[static_cast<size_t>(depth)];
    // The call line is the one before the place the caller resumes at.
    frames.push_back(LineOf(frame.name, std::max(0, frame.resumePos - 1)));
  }
  return frames;
}

// --- Step trace ---------------------------------------------------------------------

void DevOverlay::SetTraceStep(bool on) {
  e_.traceStep = on;
  // Turned off while holding: the script goes on at once.
  if (!on && e_.state.stepHold < 0) e_.state.stepHold = 0;
}

bool DevOverlay::StepHeld() const { return e_.state.stepHold < 0; }

void DevOverlay::Step() {
  // Only a held script is released; otherwise nothing changes.
  if (e_.state.stepHold < 0) e_.state.stepHold = 0;
}

// --- Scripts, labels, jumps ---------------------------------------------------------

std::vector<std::string> DevOverlay::Scripts() const {
  std::vector<std::string> names;
  // Both archive indexes are listed; sorting and unique drop any name that appears in both.
  for (const ArchiveIndex* index : {&e_.archives.scripts2, &e_.archives.scripts})
    for (int i = 0; i < index->count; ++i) names.push_back(e_.config.encoding.ToUtf8(index->Name(i)));
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::vector<std::string> DevOverlay::Labels(const std::string& script) const {
  std::vector<std::string> labels;
  const std::optional<std::vector<uint8_t>> bytes = ReadScript(e_.archives, e_.config.encoding.FromUtf8(script));
  if (!bytes) return labels;
  for (std::string_view line : ScriptLines({reinterpret_cast<const char*>(bytes->data()), bytes->size()}))
    if (line.size() > 1 && line[0] == ':') labels.push_back(e_.config.encoding.ToUtf8(line.substr(1)));
  return labels;
}

std::string DevOverlay::JumpTo(const std::string& script, const std::string& label) {
  EngineState& s = e_.state;
  const std::string name = e_.config.encoding.FromUtf8(script);
  const std::string target = e_.config.encoding.FromUtf8(label);
  // Every refusal comes before any state is changed, so a refused jump leaves the engine as it
  // was.
  if (s.busy) return "the engine is busy; try again";
  // An open screen is allowed while a choice is up, since the choice and the screens are dropped
  // below.
  if (!e_.screens.empty() && s.choiceState == NoChoice) return "close the screen that is open first";
  const std::optional<std::vector<uint8_t>> bytes = ReadScript(e_.archives, name);
  if (!bytes) return "there is no script \"" + script + "\"";
  // An empty label means the start of the script, so it is not looked up.
  if (!target.empty() && FindLabelIn(*bytes, target) < 0) return script + " has no label \"" + label + "\"";

  // An open choice goes, as on a return to the title.
  s.sysMenuOpen = 0;
  if (s.choiceState == ChoiceWindow) {
    // A choice window is taken off by putting the frame from before it back on screen.
    e_.stage.frameBitmap = e_.stage.previousFrameBitmap;
    e_.stage.CopyToScreen(e_.stage.frameBitmap);
  }
  e_.choices.Drop();
  e_.screens.Clear();
  if (s.windowOpen) e_.messageWindow.NewPage();

  // As "chain": the call stack is left behind.
  s.callDepth = 0;
  // The name is cut to leave room within kScriptNameSize.
  s.scriptName = name.substr(0, kScriptNameSize - 1);
  ResetWaitState(s);
  e_.loader.LoadScript(name, ScriptTarget::Main);
  if (!target.empty()) e_.loader.GoToLabel(target);
  // Any pending step hold is released, so the new script starts running at once.
  s.stepHold = 0;
  s.voiceWait = false;
  s.scriptRunning = true;
  Note("jump to " + script + (label.empty() ? "" : ":" + label), false);
  return {};
}

// --- The stage -------------------------------------------------------------------------

std::vector<DevOverlayModel::StageItem> DevOverlay::Pictures() const {
  const Stage& st = e_.stage;
  const TextEncoding& enc = e_.config.encoding;
  std::vector<StageItem> items;
  items.push_back({"Background", Shown(enc, st.backgroundName), false});
  items.push_back({"Standing", Shown(enc, st.spriteLine), false});
  items.push_back({"Overlay", Shown(enc, st.overlayName), false});
  const BackgroundAnimation& bg = e_.animations.background();
  // The animation counts as playing whenever it has frames.
  items.push_back({"Animation", bg.frameCount > 0 ? std::to_string(bg.frameCount) + " frames" : "", bg.frameCount > 0});
  return items;
}

std::vector<DevOverlayModel::StageItem> DevOverlay::Sounds() const {
  SoundSystem& sound = e_.sound;
  const TextEncoding& enc = e_.config.encoding;
  const Mixer& mixer = sound.mixer();
  std::vector<StageItem> items;
  const int32_t music = e_.vars.S(sysvar::kMusicPlaying);
  char musicName[16] = "";
  // A positive music number is shown as "M" with two digits, so 7 becomes "M07"; 0 or less shows
  // no name.
  if (music > 0) std::snprintf(musicName, sizeof musicName, "M%02d", music);
  items.push_back({"Music", musicName,
                   music > 0 && (mixer.IsPlaying(SoundSystem::kMusic) ||
                                 (sound.loopEffectName.empty() && mixer.IsPlaying(SoundSystem::kLoop)))});
  items.push_back({"Voice", Shown(enc, sound.lastVoice), mixer.IsPlaying(SoundSystem::kVoice)});
  items.push_back({"Effect", Shown(enc, sound.lastEffectName), mixer.IsPlaying(SoundSystem::kEffect)});
  items.push_back({"Loop", Shown(enc, sound.loopEffectName),
                   !sound.loopEffectName.empty() && mixer.IsPlaying(SoundSystem::kLoop)});
  return items;
}

}  // namespace kv
