#pragma once
// The data that belongs to the installation rather than to one saved game:
// the global flags (E), which pictures and scenes have been seen, which
// script lines have been read (the read marks), the ten global variables
// G0-G9 and the scene-replay playlists.
//
// The bit arrays live in "save0.dat" and are merged into memory with a
// bitwise OR, so a bit once set stays set across all games; G0-G9 go to the
// settings as "GV00".."GV09"; the playlists go to "kaiso.dat" and are read
// back from it at start-up. SyncGlobalData reads, merges and brings the files
// up to date: at start-up, after every save, before and after every load, on
// "gameclr" and when the program closes. A file that already holds what
// memory holds is not written again, so a start or a close that changed
// nothing costs no writes (and no waits for the disk).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/variables.h"
#include "save/save_format.h"

namespace kv {

class MessageWindow;
class SettingsStore;
struct GameConfig;
struct Settings;

inline constexpr char kGlobalFileName[] = "save0.dat";
inline constexpr char kPlaylistFileName[] = "kaiso.dat";
// A damaged "save0.dat" is kept under this name when it is replaced; later
// ones beside it as "save0.dat.damaged.2", ".3", ... (none is overwritten).
inline constexpr char kDamagedGlobalFileName[] = "save0.dat.damaged";
inline constexpr int kMaxDamagedCopies = 999;

class GlobalData {
 public:
  GlobalData(Variables& vars, Settings& settings, const GameConfig& config, SettingsStore& store,
             MessageWindow& messageWindow);

  // The save folder the files live in (empty: none yet).
  void SetDirectory(std::string directory) { directory_ = std::move(directory); }

  // Reads "save0.dat", ORs its arrays into memory (E flags, seen pictures and
  // scenes, read marks), writes the merged arrays back with their checksum
  // unless the file holds them already, stores G0-G9 in the settings and
  // writes "kaiso.dat" unless it is the same. A missing, short or
  // damaged file contributes nothing and is replaced; the arrays in memory
  // are kept. Nothing is written while no save folder is known.
  void SyncGlobalData();
  // Takes the playlists "kaiso.dat" holds back into memory (at start-up,
  // before the first sync rewrites the file): a missing or short file leaves
  // them empty.
  void ReadPlaylists();

  // Pictures seen in the gallery's list, and scenes seen: 2000 numbers
  // each, held as the file's 256 bytes so that no stored bit is dropped.
  BitArray seenPictures{8 * save::kSeenPictureBytes};
  BitArray seenScenes{8 * save::kSeenSceneBytes};
  // The scene-replay playlists, dumped to "kaiso.dat".
  save::Playlists playlists;

  // What the last sync found: whether "save0.dat" was there and whole.
  enum class FileState { Missing, Damaged, Merged };
  FileState lastFileState() const { return lastFileState_; }

  // What the player must be told (Shift-JIS texts for a message box) and
  // has not been yet: a damaged "save0.dat" set aside, "save0.dat" or
  // "kaiso.dat" that could not be written. Each kind is reported once per
  // run, however often it happens again; taking empties the list.
  std::vector<std::string> TakeNotices();

 private:
  Variables& vars_;
  Settings& settings_;
  const GameConfig& config_;
  SettingsStore& store_;
  MessageWindow& messageWindow_;
  enum Notice { kDamaged, kGlobalNotWritten, kPlaylistsNotWritten, kNoticeKinds };
  void Notify(Notice kind, std::string text);
  // Moves a damaged "save0.dat" to the first free numbered name; that name,
  // or empty when none was free or the move failed.
  std::string SetAsideDamaged(const std::string& path) const;

  std::string directory_;
  FileState lastFileState_ = FileState::Missing;
  std::array<bool, kNoticeKinds> noticed_{};
  std::vector<std::string> notices_;
};

}  // namespace kv
