#pragma once
// Saved games. A slot is one file "saveNN.dat" (NN = 01..99; 99 is the
// quick-save slot) in the save folder, holding a snapshot of the engine's
// memory in the layout of save/save_format.h: the variables, the read marks,
// the interpreter's position and call stack, the page of text, the backlog,
// the names of the pictures and sounds in use and a small picture of the
// stage. Loading puts the snapshot back, reloads the script and rebuilds the
// stage, the music and the looping effect from the stored names.
//
// Files are written whole to a temporary file beside the slot, flushed and
// renamed over it, so a crash or a full disk never costs the previous save;
// a file of the wrong size, or one whose positions the engine cannot resume
// from, is refused with a message and the running game is left untouched.
//
// Beside each slot file goes its resume sidecar "saveNN.pos"
// (save/resume_sidecar.h): when the game's scripts changed since the save
// (a patch, a translation), the slot resumes at the same label and line of
// the new scripts and the player is told that the game was updated. A slot
// without its sidecar loads as it always did.

#include <array>
#include <optional>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/sjis.h"
#include "save/save_format.h"
#include "save/page_snapshots.h"
#include "save/resume_sidecar.h"
#include "save/save_list.h"

namespace kv {

class Backlog;
class Choices;
class Clock;
class Dialogs;
class GlobalData;
class MessageWindow;
class PictureLoader;
class QuickButtons;
class ScriptLoader;
class Screens;
class SettingsStore;
class SoundSystem;
class Stage;
struct ArchiveSet;
struct EngineState;
struct GameConfig;
struct Settings;
struct Variables;

class SaveSlots {
 public:
  // A snapshot holds a little of every subsystem.
  struct Peers {
    EngineState& state;
    Variables& vars;
    Settings& settings;
    const GameConfig& config;
    const ArchiveSet& archives;
    ScriptLoader& loader;
    const PictureLoader& pictures;
    Stage& stage;
    SoundSystem& sound;
    Backlog& backlog;
    MessageWindow& messageWindow;
    QuickButtons& quickButtons;
    Choices& choices;
    GlobalData& globalData;
    Screens& screens;
    Clock& clock;
    Dialogs& dialogs;
    SettingsStore& store;
  };

  static constexpr int kNoSlot = 0;  // a snapshot kept in memory, not a slot file
  static constexpr int kFirstSlot = 1;
  static constexpr int kQuickSlot = 99;
  // Saving to one of the slots 1..60 remembers it as "LastSaveSlot".
  static constexpr int kLastRememberedSlot = 60;
  // Loading one of the slots 1..20 plays the load sound "SSE06".
  static constexpr int kLastSoundedSlot = 20;

  explicit SaveSlots(const Peers& peers) : p_(peers) {}

  // The folder for the slot files and the global data (created on the first
  // write); chosen at start-up from --save-dir, the game folder and XDG.
  void SetDirectory(std::string dir);
  const std::string& directory() const { return directory_; }
  // "save05.dat" in the save folder for slot 5.
  std::string SlotPath(int slot) const;
  // "save05.pos" beside it.
  std::string SidecarPath(int slot) const;

  // Writes the snapshot. Not silent: auto mode stops first and "Saved" is
  // shown afterwards. `comment` goes into the header with the snapshot (the
  // save list's comment, "Quick Save"). False when nothing was written;
  // the player is told why.
  bool SaveGame(int slot, bool silent, std::string_view comment = {});
  // Restores a snapshot. Not silent: "Loading" is shown first. False, with
  // nothing changed, when the slot has no file or the file is refused.
  bool LoadGame(int slot, bool silent);
  // Slot 99 with the comment "Quick Save".
  void QuickSave();
  // Slot 99, after the player confirmed.
  void QuickLoad();
  // The player's comment of a saved slot (at most 30 bytes); false when the
  // slot has no whole file.
  bool WriteSlotComment(int slot, std::string_view comment);

  // The save and load window (a modal form): the script does not run while
  // it is up and runs again once it has closed. Saving writes the snapshot
  // with the comment typed in the window; loading an "Unused" row does
  // nothing and the window stays open.
  void OpenSaveList(bool saveMode);
  void OpenLoadScreen() { OpenSaveList(false); }
  void OpenSaveScreen() { OpenSaveList(true); }

  // "stitle ": the title shown in the save slots (at most 63 bytes).
  void SetSaveTitle(std::string_view title);

  // The snapshot of the running game as it would be saved (the header's date
  // included, the comment empty); the thumbnail only when asked for.
  save::SlotFile Snapshot(bool thumbnail = true) const;
  // Saved games in memory (the page history's return points): the snapshot
  // encoded as a slot file without its thumbnail, and loading such bytes
  // exactly as LoadGame loads a slot's file (checked first; refused bytes
  // change nothing), without the load sound and the "Loading" notice.
  std::vector<uint8_t> SnapshotBytes() const;
  bool LoadFromBytes(std::span<const uint8_t> bytes);

  // Rollback. At each page the history records (entry = its number): the
  // entries from it on are forgotten and, while the setting "Rollback" is
  // on, the game's snapshot is kept for it.
  void KeepPageSnapshot(int32_t entry);
  // Whether the history's page `entry` can be returned to now.
  bool CanReturnToPage(int32_t entry) const;
  // Loads the page's snapshot as a slot is loaded; the pages after it are
  // forgotten, so the story can take another way from there. False, with
  // nothing changed, when no snapshot is kept.
  bool ReturnToPage(int32_t entry);
  const PageSnapshots& pageSnapshots() const { return pageSnapshots_; }
  // Puts a snapshot back into the engine (LoadGame without the file); the
  // snapshot must have passed save::CheckRecord and save::CheckScriptPositions.
  void Restore(const save::SlotFile& file, int slot, bool silent);

  // The scripts that had changed since the save the last load restored
  // (their places were moved); empty when none had.
  const std::vector<std::string>& updatedScripts() const { return updatedScripts_; }
  // What the player is told then.
  static constexpr char kUpdatedNotice[] = "Game updated since this save";
  static constexpr int kUpdatedNoticeMs = 1500;

  std::string saveTitle;
  // The script "rec" started a replayable run in (kept with the game).
  std::string recordedScript;
  // Engine state the file keeps without the engine using it: a reserved
  // area and flag, written back as they were loaded.
  std::array<uint8_t, 1024> reservedArea{};
  bool reservedFlag = false;

 private:
  // Checks decoded bytes and restores them; `what` names them in a refusal.
  // A slot's sidecar, when given, first moves its places into the scripts
  // as they are now.
  bool LoadBytes(std::span<const uint8_t> bytes, int slot, bool silent, const std::string& what,
                 const save::Sidecar* sidecar = nullptr);
  // The scripts as the game has them now, unmasked.
  std::optional<std::vector<uint8_t>> GameScript(std::string_view name) const;
  // Writes the slot's sidecar after its file; a sidecar that cannot be
  // written costs only the mapping (the slot then loads as it always did).
  void WriteSidecar(int slot, const save::SlotFile& file, std::span<const uint8_t> slotBytes) const;
  // The slot's sidecar when it has a readable one.
  std::optional<save::Sidecar> ReadSidecar(int slot) const;
  // Shows a failure to the player (a message box) and in the diagnostics.
  void Tell(const std::string& text) const;

  Peers p_;
  std::string directory_;
  // The window's row and sort, kept from one opening to the next.
  SaveListMemory listMemory_;
  PageSnapshots pageSnapshots_;
  std::vector<std::string> updatedScripts_;
  // A load from the save list tells of an update once the list has closed.
  bool inSaveList_ = false;
  bool updateNoticePending_ = false;
};

}  // namespace kv
