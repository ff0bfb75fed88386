/*
 * Keeps installation-wide data in step with save0.dat, kaiso.dat and the settings store.
 * SyncGlobalData reads save0.dat, ORs its blocks into the live arrays, re-encodes them and writes
 * only when the bytes differ, then writes changed G0-G9 and the playlists the same way. Problems
 * go to the diagnostic log and, once per kind per run, to a notice list the caller drains with
 * TakeNotices. ReadPlaylists must run before the first sync, because the sync rewrites kaiso.dat
 * from memory.
 */
#include "save/global_data.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <utility>

#include "base/diag.h"
#include "base/files.h"
#include "base/sjis.h"
#include "data/settings.h"
#include "data/game_config.h"
#include "platform/settings_store.h"
#include "text/message_window.h"

namespace kv {

namespace {

template <size_t N>
void OrInto(std::vector<uint8_t>& memory, const std::array<uint8_t, N>& file) {
  // Only the bytes both sides hold are merged: memory past N keeps its bits, file bytes past
  // memory's size are dropped, and bits are only ever added, never cleared.
  for (size_t i = 0; i < std::min(N, memory.size()); ++i) memory[i] |= file[i];
}

template <size_t N>
void CopyOut(const std::vector<uint8_t>& memory, std::array<uint8_t, N>& file) {
  // Copies as many bytes as both sides hold; array bytes past memory's size keep whatever the
  // blocks object already held.
  std::copy_n(memory.begin(), std::min(N, memory.size()), file.begin());
}

}  // namespace

GlobalData::GlobalData(Variables& vars, Settings& settings, const GameConfig& config, SettingsStore& store,
                       MessageWindow& messageWindow)
    : vars_(vars), settings_(settings), config_(config), store_(store), messageWindow_(messageWindow) {}

void GlobalData::Notify(Notice kind, std::string text) {
  // Later reports of a kind already noted are dropped, so each kind reaches the player once per
  // run.
  if (noticed_[kind]) return;
  noticed_[kind] = true;
  notices_.push_back(std::move(text));
}

std::vector<std::string> GlobalData::TakeNotices() { return std::exchange(notices_, {}); }

std::string GlobalData::SetAsideDamaged(const std::string& path) const {
  // Tries "save0.dat.damaged", then ".2", ".3" and on up to kMaxDamagedCopies, so no earlier copy
  // is overwritten.
  for (int n = 1; n <= kMaxDamagedCopies; ++n) {
    const std::string name = n == 1 ? kDamagedGlobalFileName : kDamagedGlobalFileName + ("." + std::to_string(n));
    const std::string copy = JoinPath(directory_, name);
    std::error_code ec;
    // symlink_status makes a link count as taken, even a dangling one; a check that fails with an
    // error counts the name as free.
    if (std::filesystem::exists(std::filesystem::symlink_status(copy, ec))) continue;
    std::filesystem::rename(path, copy, ec);
    // Only the first free name is tried: a failed rename returns empty rather than moving on to
    // the next name.
    return ec ? std::string() : name;
  }
  return {};
}

void GlobalData::ReadPlaylists() {
  if (directory_.empty()) return;
  const std::string path = JoinPath(directory_, kPlaylistFileName);
  auto bytes = ReadWholeFile(path);
  if (!bytes) return;
  Result<save::Playlists> decoded = save::DecodeKaisoFile(*bytes);
  // An undecodable file is logged and leaves the playlists as they were; the next sync overwrites
  // it with memory's playlists.
  if (!decoded.ok()) {
    DiagnosticF("%s is not read: %s", path.c_str(), decoded.error().c_str());
    return;
  }
  playlists = std::move(*decoded);
}

void GlobalData::SyncGlobalData() {
  const std::string& dir = directory_;
  if (dir.empty()) return;
  const std::string path = JoinPath(dir, kGlobalFileName);
  std::vector<uint8_t>& readMarks = messageWindow_.readMarks();
  std::vector<uint8_t>& eFlags = vars_.e.Bytes();

  // Merge what the file holds. A damaged file holds nothing to trust: it is
  // replaced by what memory holds (a copy is kept beside it), and the read
  // marks of the running game stay as they are.
  std::optional<std::vector<uint8_t>> onDisk = ReadWholeFile(path);
  if (onDisk) {
    Result<save::GlobalFile> file = save::DecodeGlobalFile(*onDisk);
    if (file.ok() && file->checksumHolds) {
      OrInto(eFlags, file->blocks.eFlags);
      OrInto(seenPictures.Bytes(), file->blocks.seenPictures);
      OrInto(seenScenes.Bytes(), file->blocks.seenScenes);
      OrInto(readMarks, file->blocks.readMarks);
      lastFileState_ = FileState::Merged;
    } else {
      // When decoding succeeded, the problem is the checksum; otherwise it is the decoder's own
      // error text.
      const std::string problem = file.ok() ? save::kChecksumMismatch : file.error();
      // The damaged file is moved aside first; state Damaged makes globalCurrent false below, so a
      // fresh file always takes its place.
      const std::string copy = SetAsideDamaged(path);
      DiagnosticF("%s is damaged (%s); it is replaced%s%s", path.c_str(), problem.c_str(),
                  copy.empty() ? " (no copy kept)" : " and kept as ", copy.c_str());
      Notify(kDamaged, "The global save data " + Utf8ToSjis(path) + " was damaged (" + problem +
                           ") and has been written anew from this game" +
                           (copy.empty() ? std::string() : "; the damaged file is kept as " + Utf8ToSjis(copy)) +
                           ". Unlocked pictures and scenes and read text known only to that file are lost.");
      lastFileState_ = FileState::Damaged;
    }
  } else {
    lastFileState_ = FileState::Missing;
  }

  save::GlobalBlocks blocks;
  CopyOut(eFlags, blocks.eFlags);
  CopyOut(seenPictures.Bytes(), blocks.seenPictures);
  CopyOut(seenScenes.Bytes(), blocks.seenScenes);
  CopyOut(readMarks, blocks.readMarks);
  // A file that already holds exactly the merged arrays is left alone: a
  // start, a close or a load that changed nothing writes nothing. Anything
  // new in memory makes the bytes differ, so no change is ever held back.
  const std::vector<uint8_t> merged = save::EncodeGlobalFile(blocks);
  // Only a merged file whose bytes equal the new encoding is skipped; a file that lacked any bit
  // memory holds encodes differently and is written, and a missing or damaged file is always
  // written.
  const bool globalCurrent = lastFileState_ == FileState::Merged && onDisk && *onDisk == merged;
  // The folder is created first because it may not exist yet; either failure gives the same
  // notice.
  if (!globalCurrent && (!MakeDirectories(dir) || !WriteFileAtomically(path, merged))) {
    DiagnosticF("cannot write %s", path.c_str());
    Notify(kGlobalNotWritten, "Cannot write the global save data " + Utf8ToSjis(path) +
                                  ": unlocked pictures and scenes and read text will not be kept after this game.");
  }

  // G0-G9. A value the store already holds is not written again.
  Settings& settings = settings_;
  for (int i = 0; i < 10; ++i) {
    // settings.gv holds the last value stored for each G, so an unchanged variable costs no store
    // write.
    if (settings.gv[i] == vars_.G(i)) continue;
    WriteSetting(store_, config_, SettingOf(&Settings::gv, i), vars_.G(i));
    // The cache is updated after the write is handed to the store.
    settings.gv[i] = vars_.G(i);
  }

  const std::string playlistPath = JoinPath(dir, kPlaylistFileName);
  const std::vector<uint8_t> kaiso = save::EncodeKaisoFile(playlists);
  // A missing file reads as nothing, which never equals the encoding, so it is written.
  if (ReadWholeFile(playlistPath) == kaiso) return;
  if (!MakeDirectories(dir) || !WriteFileAtomically(playlistPath, kaiso)) {
    DiagnosticF("cannot write %s", playlistPath.c_str());
    Notify(kPlaylistsNotWritten,
           "Cannot write the scene-replay playlists to " + Utf8ToSjis(playlistPath) + ".");
  }
}

}  // namespace kv
