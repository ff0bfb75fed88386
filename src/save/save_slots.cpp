/*
 * Saves and restores games by turning the engine's state into a save::SlotFile and back. Saving
 * runs through Snapshot, which gathers fields from every peer subsystem; SaveGame then encodes and
 * writes the file atomically, and WriteSidecar adds the resume sidecar built from those same
 * bytes. Loading runs through LoadGame, which reads the file and any sidecar, and LoadBytes, which
 * decodes, checks and lets the sidecar move positions before anything changes. Restore then stops
 * the running game, puts each field back, reloads the script and rebuilds the stage. Rollback
 * keeps the same encoding in memory, and the save list window calls SaveGame and LoadGame
 * silently.
 */
#include "save/save_slots.h"
#include "save/save_location.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/diag.h"
#include "base/files.h"
#include "base/sjis.h"
#include "data/settings.h"
#include "core/engine_state.h"
#include "core/system_vars.h"
#include "core/variables.h"
#include "data/archive_set.h"
#include "data/game_config.h"
#include "data/script_loader.h"
#include "graphics/picture.h"
#include "graphics/stage.h"
#include "logic/choices.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/settings_store.h"
#include "save/global_data.h"
#include "screens/screens.h"
#include "sound/sound_system.h"
#include "text/backlog.h"
#include "text/message_window.h"
#include "text/quick_buttons.h"

namespace kv {

namespace {

// Sets `busy` for the length of a save or load and puts back what was there.
class BusyScope {
 public:
  // The previous value is put back rather than false, so a scope that ends inside a longer busy
  // period leaves busy set.
  explicit BusyScope(EngineState& state) : state_(state), was_(state.busy) { state_.busy = true; }
  ~BusyScope() { state_.busy = was_; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  EngineState& state_;
  bool was_;
};

template <size_t N>
void CopyBits(const std::vector<uint8_t>& from, std::array<uint8_t, N>& to) {
  // Copies only as many bytes as both sides hold. A shorter vector leaves the array's tail as it
  // was, and a longer one is cut at N.
  std::copy_n(from.begin(), std::min(N, from.size()), to.begin());
}

template <size_t N>
void CopyBits(const std::array<uint8_t, N>& from, std::vector<uint8_t>& to) {
  // The vector is never resized: bytes of the array beyond the vector's size are dropped.
  std::copy_n(from.begin(), std::min(N, to.size()), to.begin());
}

// Flattens the grid row by row, so row r starts at byte r * kTextGridColumns. GridFromBytes below
// is its exact inverse.
save::Grid GridBytes(const TextGrid& grid) {
  save::Grid bytes{};
  for (int r = 0; r < kTextGridRows; ++r)
    std::memcpy(bytes.data() + r * kTextGridColumns, grid[r].data(), kTextGridColumns);
  return bytes;
}

TextGrid GridFromBytes(const save::Grid& bytes) {
  TextGrid grid{};
  for (int r = 0; r < kTextGridRows; ++r)
    std::memcpy(grid[r].data(), bytes.data() + r * kTextGridColumns, kTextGridColumns);
  return grid;
}

}  // namespace

void SaveSlots::SetDirectory(std::string dir) {
  directory_ = std::move(dir);
  p_.globalData.SetDirectory(directory_);
  // What a killed engine's writes left behind (a finished write leaves none).
  if (const int removed = RemoveStaleSaveTemporaries(directory_); removed > 0)
    DiagnosticF("%s: removed %d unfinished save files", directory_.c_str(), removed);
}

std::string SaveSlots::SlotPath(int slot) const { return SlotFilePath(directory_, slot); }

std::string SaveSlots::SidecarPath(int slot) const { return SidecarFilePath(directory_, slot); }

std::optional<std::vector<uint8_t>> SaveSlots::GameScript(std::string_view name) const {
  return ReadScript(p_.archives, name);
}

void SaveSlots::Tell(const std::string& text) const {
  Diagnostic(text);
  p_.dialogs.MessageBox(text, "Error!", DialogButtons::Ok, DialogIcon::Stop);
}

// --- Saving ----------------------------------------------------------------------

save::SlotFile SaveSlots::Snapshot(bool thumbnail) const {
  const EngineState& s = p_.state;
  const Variables& v = p_.vars;
  const MessageWindow& window = p_.messageWindow;
  using namespace save;
  SlotFile f;

  const CalendarTime now = p_.clock.LocalTime();
  f.header.date = DateText(now.year, now.month, now.day, now.hour, now.minute, now.second);
  f.header.title = saveTitle;
  if (s.engineMode == ModeMapScreen) f.header.title += kMapSuffix;

  CopyBits(v.f.Bytes(), f.flagsF);
  f.reserved = reservedArea;
  // The first f.v.size() cells fill f.v, and the cells from kSBase on fill f.s.
  std::copy_n(v.cells.begin(), f.v.size(), f.v.begin());
  std::copy_n(v.cells.begin() + kSBase, f.s.size(), f.s.begin());
  CopyBits(window.readMarks(), f.readMarks);
  CopyBits(v.t.Bytes(), f.flagsT);

  // Where the game resumes: a choice is not saved, so a game saved while one
  // is open starts again at its command line, or at the "backto" point; the
  // map screen starts again at its "map" line, in script mode.
  int32_t resume = s.readPos;
  int32_t mode = s.engineMode;
  if (s.engineMode == ModeMapScreen) {
    resume = s.lineStart;
    mode = ModeScript;
  } else if (s.choiceState != NoChoice) {
    // A zero in kChoiceReturn means no "backto" point, so the line's start is used instead.
    resume = v.S(sysvar::kChoiceReturn) != 0 ? v.S(sysvar::kChoiceReturn) : s.lineStart;
  }
  auto& r = f.record;
  r[kCallDepth] = s.callDepth;
  // Every frame up to kMaxCallDepth is written whatever callDepth is, so unused frames keep
  // whatever they hold.
  for (int i = 0; i < kMaxCallDepth; ++i) r[kCallResume + i] = s.callStack[i].resumePos;
  r[kWindowOpen] = s.windowOpen ? 1 : 0;
  r[kWaitTicks] = s.waitTicks;
  r[kCharDelay] = s.charDelay;
  r[kClickWait] = s.clickWait;
  // This is `mode`, not s.engineMode, so a map-screen save records ModeScript, matching the
  // line-start resume chosen above.
  r[kEngineMode] = mode;
  r[kPrepareOnly] = p_.stage.prepareOnly ? 1 : 0;
  r[kReservedFlag] = reservedFlag ? 1 : 0;
  r[kTextCol] = s.textCol;
  r[kTextRow] = s.textRow;
  r[kWideSpacing] = window.wideSpacing() ? 1 : 0;
  r[kColourIndex] = window.colourIndex();
  r[kLogRow] = p_.backlog.logRow();
  r[kLogPos] = p_.backlog.logPos();
  r[kScriptRunning] = s.scriptRunning ? 1 : 0;
  r[kLineDone] = s.lineDone ? 1 : 0;
  r[kLineStart] = s.lineStart;
  r[kResumePos] = resume;
  r[kScriptSize] = p_.loader.scriptSize();
  r[kColumn] = s.column;
  r[kLayout] = v.S(sysvar::kTextLayout);
  r[kPageCounter] = p_.backlog.pageCounter();
  r[kPageEmpty] = window.pageEmpty() ? 1 : 0;

  // The backlog's last row does not fit the file; it is the row being
  // filled only once the log is full.
  const auto stored = p_.backlog.Stored();
  // Exactly f.backlog.size() bytes are copied, so Stored() must hold at least that many.
  std::memcpy(f.backlog.data(), stored.data(), f.backlog.size());
  f.lineBuf = s.lineBuf;

  for (size_t i = 0; i < kFrameNames; ++i) f.names.frameNames[i] = s.callStack[i].name;
  f.names.scriptName = s.scriptName;
  f.names.loadedName = s.loadedName;
  f.names.backgroundName = p_.stage.backgroundName;
  f.names.spriteLine = p_.stage.spriteLine;
  f.names.overlayName = p_.stage.overlayName;
  f.names.recordedScript = recordedScript;
  f.names.loopEffectName = p_.sound.loopEffectName;
  f.names.lastVoiceName = p_.sound.lastVoice;
  f.names.speakerName = window.speakerName();

  f.strings = v.strings;
  f.textGrid = GridBytes(window.textGrid());
  f.colourGrid = GridBytes(window.colourGrid());
  for (int i = 0; i < kHistoryEntries; ++i) {
    const PageRecord& page = p_.backlog.page(i);
    f.history.grids[i] = GridBytes(page.grid);
    f.history.overlayWeights[i] = page.overlay;
    f.history.scenes[i] = page.scene;
    f.history.voices[i] = page.voices;
    f.history.layouts[i] = page.layout;
  }
  // SnapshotBytes passes false, so in-memory snapshots carry no picture.
  if (thumbnail) f.thumbnail = MakeThumbnail(p_.stage.sceneBitmap);
  return f;
}

bool SaveSlots::SaveGame(int slot, bool silent, std::string_view comment) {
  // Slots 1..99 are valid. This check runs before anything, including the auto-mode stop, is
  // touched.
  if (slot < kFirstSlot || slot > kQuickSlot) return false;
  if (!silent) {
    // Auto mode stops even if the save then fails for lack of a folder. That later return gives
    // false without telling the player.
    p_.vars.S(sysvar::kAutoLevel) = 0;
    p_.quickButtons.Redraw();
  }
  if (directory_.empty()) return false;
  {
    // Busy covers the snapshot, the write, the sidecar and the global-data sync, but not the
    // LastSaveSlot setting written after it.
    BusyScope busy(p_.state);
    save::SlotFile file = Snapshot();
    file.header.comment = std::string(comment);
    const std::string path = SlotPath(slot);
    // Encoded once: the sidecar is made from these same bytes, so it refers to exactly what the
    // slot file holds.
    const std::vector<uint8_t> bytes = save::EncodeSlotFile(file, p_.config.encoding);
    // The folder may not exist before the first save, so it is created here each time.
    if (!MakeDirectories(directory_) || !WriteFileAtomically(path, bytes)) {
      // The previous save of the slot, if any, is still there.
      Tell("Cannot save the game to " + Utf8ToSjis(path) + "; the slot is unchanged.");
      return false;
    }
    WriteSidecar(slot, file, bytes);
    p_.globalData.SyncGlobalData();
    if (!silent) p_.screens.ShowNotice("Saved", 500);
  }
  // The quick slot 99 and slots 61..98 leave lastSaveSlot unchanged.
  if (slot <= kLastRememberedSlot) {
    p_.settings.lastSaveSlot = slot;
    WriteSetting(p_.store, p_.config, &Settings::lastSaveSlot, slot);
  }
  return true;
}

void SaveSlots::QuickSave() { SaveGame(kQuickSlot, false, "Quick Save"); }

void SaveSlots::QuickLoad() { LoadGame(kQuickSlot, false); }

bool SaveSlots::WriteSlotComment(int slot, std::string_view comment) {
  if (slot < kFirstSlot || slot > kQuickSlot || directory_.empty()) return false;
  const std::string path = SlotPath(slot);
  // Only a slot that already has a file can take a comment.
  if (!FileExists(path)) return false;
  if (WriteSlotCommentFile(path, comment, p_.config.encoding)) return true;
  DiagnosticF("cannot write the comment into %s", path.c_str());
  return false;
}

void SaveSlots::OpenSaveList(bool saveMode) {
  EngineState& s = p_.state;
  // A nonzero state means the window is already up, so a second request is ignored.
  if (s.saveScreenState != 0) return;
  s.scriptRunning = false;
  // While the window is up: 1 saving, 2 loading (the menus follow it).
  s.saveScreenState = saveMode ? 1 : 2;
  // Both actions run silently, since the window shows its own feedback. Loading opens at the last
  // saved slot; saving opens at row 0.
  SaveList list(saveMode, directory_, listMemory_,
                SaveList::Actions{[this](int slot, const std::string& comment) { return SaveGame(slot, true, comment); },
                                  [this](int slot) { return LoadGame(slot, true); }},
                saveMode ? 0 : p_.settings.lastSaveSlot);
  list.SetEncoding(p_.config.encoding);
  // While this is set, LoadBytes holds back the update notice; it is shown below once the form has
  // closed.
  inSaveList_ = true;
  p_.dialogs.RunForm(list);
  inSaveList_ = false;
  s.saveScreenState = 0;
  s.scriptRunning = true;
  if (updateNoticePending_) {
    updateNoticePending_ = false;
    p_.screens.ShowNotice(kUpdatedNotice, kUpdatedNoticeMs);
  }
}

// --- The resume sidecar ------------------------------------------------------------

void SaveSlots::WriteSidecar(int slot, const save::SlotFile& file, std::span<const uint8_t> slotBytes) const {
  // The running script as the interpreter holds it; the callers' scripts
  // from the archives.
  const auto scripts = [this](std::string_view name) -> std::optional<std::vector<uint8_t>> {
    // The running script is matched against loadedName without regard to case, in Shift-JIS. Its
    // bytes come from the loader; every other name is read from the archives.
    if (EqualsIgnoreCaseSjis(name, p_.state.loadedName)) {
      const auto running = p_.loader.Script();
      return std::vector<uint8_t>(running.begin(), running.end());
    }
    return GameScript(name);
  };
  const save::Sidecar sidecar = save::MakeSidecar(file, slot, slotBytes, p_.config.gameId, scripts);
  const std::string path = SidecarPath(slot);
  if (!WriteFileAtomically(path, save::EncodeSidecar(sidecar))) {
    // A sidecar left from an earlier save no longer matches the slot file
    // and is ignored; removing it keeps the folder tidy.
    std::remove(path.c_str());
    DiagnosticF("save: cannot write %s; the slot loads without it", path.c_str());
  }
}

std::optional<save::Sidecar> SaveSlots::ReadSidecar(int slot) const {
  const std::string path = SidecarPath(slot);
  // A missing sidecar is normal and gets no diagnostic. An unreadable or undecodable one is
  // logged, and the slot still loads without it.
  if (!FileExists(path)) return std::nullopt;
  const auto bytes = ReadWholeFile(path);
  if (!bytes) {
    DiagnosticF("load: cannot read %s; the slot loads without it", path.c_str());
    return std::nullopt;
  }
  Result<save::Sidecar> sidecar = save::DecodeSidecar(*bytes);
  if (!sidecar.ok()) {
    DiagnosticF("load: %s is ignored: %s", path.c_str(), sidecar.error().c_str());
    return std::nullopt;
  }
  return std::move(*sidecar);
}

// --- Loading ---------------------------------------------------------------------

bool SaveSlots::LoadGame(int slot, bool silent) {
  if (slot < kFirstSlot || slot > kQuickSlot || directory_.empty()) return false;
  const std::string path = SlotPath(slot);
  if (!FileExists(path)) return false;
  // Everything is read and checked before anything changes, so a damaged
  // file leaves the running game as it was.
  auto bytes = ReadWholeFile(path);
  if (!bytes) {
    Tell("Cannot read the saved game " + Utf8ToSjis(path) + ".");
    return false;
  }
  const std::optional<save::Sidecar> sidecar = ReadSidecar(slot);
  // A null sidecar pointer means the slot has none.
  if (!LoadBytes(*bytes, slot, silent, "The saved game " + Utf8ToSjis(path), sidecar ? &*sidecar : nullptr))
    return false;
  // The pages kept to return to belong to the game left behind.
  pageSnapshots_.Clear();
  return true;
}

bool SaveSlots::LoadFromBytes(std::span<const uint8_t> bytes) {
  // kNoSlot is 0, below kFirstSlot, so Restore plays no load sound. No sidecar applies to
  // in-memory bytes.
  return LoadBytes(bytes, kNoSlot, true, "The page's saved state");
}

void SaveSlots::KeepPageSnapshot(int32_t entry) {
  // Entries from `entry` on are dropped even when rollback is off, so snapshots from a path left
  // behind cannot be returned to.
  pageSnapshots_.DropFrom(entry);
  if (p_.settings.rollback != 0) pageSnapshots_.Keep(entry, SnapshotBytes());
}

bool SaveSlots::CanReturnToPage(int32_t entry) const {
  return p_.settings.rollback != 0 && pageSnapshots_.Has(entry);
}

bool SaveSlots::ReturnToPage(int32_t entry) {
  if (!CanReturnToPage(entry)) return false;
  // Has() was checked already, but the stored bytes can still come back empty, which also refuses.
  const std::optional<std::vector<uint8_t>> bytes = pageSnapshots_.Snapshot(entry);
  if (!bytes || !LoadFromBytes(*bytes)) return false;
  // The page itself is kept so it can be returned to again. Returning to 4, for example, forgets 5
  // onward.
  pageSnapshots_.DropFrom(entry + 1);
  return true;
}

bool SaveSlots::LoadBytes(std::span<const uint8_t> bytes, int slot, bool silent, const std::string& what,
                          const save::Sidecar* sidecar) {
  Result<save::SlotFile> decoded = save::DecodeSlotFile(bytes);
  // An empty `problem` means acceptable. Otherwise it holds the decode error or the record check's
  // complaint.
  std::string problem = decoded.ok() ? save::CheckRecord(*decoded) : decoded.error();
  const save::ScriptSource scripts = [this](std::string_view name) { return GameScript(name); };
  std::vector<std::string> updated;
  // The sidecar is applied only to a record that decoded and passed its check, and it may move
  // positions inside *decoded.
  if (problem.empty() && sidecar) {
    const save::SidecarOutcome outcome =
        save::ApplySidecar(*sidecar, slot, bytes, p_.config.gameId, scripts, *decoded);
    if (!outcome.ignored.empty())
      DiagnosticF("load: %s is ignored: %s", SidecarPath(slot).c_str(), outcome.ignored.c_str());
    updated = outcome.changedScripts;
  }
  // Positions are checked after the sidecar moved them, against the scripts as they are now.
  if (problem.empty()) problem = save::CheckScriptPositions(*decoded, scripts);
  if (!problem.empty()) {
    Tell(what + " was not loaded: " + problem + ".");
    return false;
  }
  Restore(*decoded, slot, silent);
  // Replaced on each successful load, so a load without changed scripts empties it.
  updatedScripts_ = std::move(updated);
  if (!updatedScripts_.empty()) {
    std::string names;
    for (const std::string& name : updatedScripts_) names += (names.empty() ? "" : ", ") + SjisToUtf8(name);
    DiagnosticF("load: the game was updated since this save (changed: %s); it resumes at %s", names.c_str(),
                p_.loader.Where(p_.state.readPos).c_str());
    if (inSaveList_) updateNoticePending_ = true;
    else p_.screens.ShowNotice(kUpdatedNotice, kUpdatedNoticeMs);
  }
  return true;
}

void SaveSlots::Restore(const save::SlotFile& f, int slot, bool silent) {
  EngineState& s = p_.state;
  Variables& v = p_.vars;
  MessageWindow& window = p_.messageWindow;
  SoundSystem& sound = p_.sound;
  const Settings& settings = p_.settings;
  using namespace save;
  const auto& r = f.record;

  // The running game stops; its read marks reach the global file before
  // the saved ones replace them.
  sound.StopAllSounds();
  s.windowOpen = false;
  v.S(sysvar::kAutoLevel) = 0;
  s.skipMode = 0;
  sound.StopLoopEffect();
  p_.choices.Drop();
  s.choiceState = NoChoice;
  BusyScope busy(s);
  s.scriptRunning = false;
  p_.globalData.SyncGlobalData();
  sound.SetMusic(0);
  // Only slots 1..20 play the sound; kNoSlot (0) and slots 21..99 load without it.
  if (slot >= kFirstSlot && slot <= kLastSoundedSlot) sound.PlaySystemSound("SSE06");
  if (!silent) p_.screens.ShowNotice("Loading", 300);

  CopyBits(f.flagsF, v.f.Bytes());
  reservedArea = f.reserved;
  std::copy(f.v.begin(), f.v.end(), v.cells.begin());
  std::copy(f.s.begin(), f.s.end(), v.cells.begin() + kSBase);
  CopyBits(f.readMarks, window.readMarks());
  CopyBits(f.flagsT, v.t.Bytes());
  // This is set again because copying the cells just brought back whatever the save held.
  v.S(sysvar::kAutoLevel) = 0;
  v.S(sysvar::kSkipButton) = 0;
  s.skipMode = 0;

  s.callDepth = r[kCallDepth];
  // The whole stack is rebuilt, pairing each frame's stored name with its resume position.
  for (int i = 0; i < kMaxCallDepth; ++i) s.callStack[i] = CallFrame{f.names.frameNames[i], r[kCallResume + i]};
  s.windowOpen = r[kWindowOpen] != 0;
  s.waitTicks = r[kWaitTicks];
  s.charDelay = r[kCharDelay];
  s.clickWait = r[kClickWait];
  // The hidden message window comes back: the screen that hid it is not
  // part of a save (CheckRecord lets no other screen's mode through).
  s.engineMode = ModeScript;
  p_.stage.prepareOnly = r[kPrepareOnly] != 0;
  reservedFlag = r[kReservedFlag] != 0;
  s.textCol = r[kTextCol];
  s.textRow = r[kTextRow];
  s.lineStart = r[kLineStart];
  s.column = r[kColumn];
  v.S(sysvar::kTextLayout) = r[kLayout];
  s.choiceState = NoChoice;
  // What belonged to the line the running game was in the middle of.
  s.stepHold = 0;
  s.voiceWait = false;
  s.showRest = false;
  s.nameLine = false;

  // The backlog rows and position come first, then each history page's grid, overlay, scene,
  // voices and layout.
  p_.backlog.Restore(f.backlog, r[kLogRow], r[kLogPos]);
  p_.backlog.SetPageCounter(r[kPageCounter]);
  for (int i = 0; i < kHistoryEntries; ++i) {
    PageRecord& page = p_.backlog.page(i);
    page.grid = GridFromBytes(f.history.grids[i]);
    page.overlay = f.history.overlayWeights[i];
    page.scene = f.history.scenes[i];
    page.voices = f.history.voices[i];
    page.layout = f.history.layouts[i];
  }
  s.lineBuf = f.lineBuf;
  s.scriptName = f.names.scriptName;
  s.loadedName = f.names.loadedName;
  p_.stage.backgroundName = f.names.backgroundName;
  p_.stage.spriteLine = f.names.spriteLine;
  p_.stage.overlayName = f.names.overlayName;
  recordedScript = f.names.recordedScript;
  sound.loopEffectName = f.names.loopEffectName;
  sound.lastVoice = f.names.lastVoiceName;
  for (int i = 0; i < kStringSlots; ++i) v.SetString(i, f.strings[i]);

  // A hero who speaks shows the names the player uses now.
  std::string speaker = f.names.speakerName;
  // kHeroSpeaker 1 uses the first player name and 2 the second. Any other value, or an empty
  // speaker, keeps the saved text.
  if (!speaker.empty() && v.S(sysvar::kHeroSpeaker) == 1) speaker = settings.playerName;
  else if (!speaker.empty() && v.S(sysvar::kHeroSpeaker) == 2) speaker = settings.playerName2;
  window.RestorePage(GridFromBytes(f.textGrid), GridFromBytes(f.colourGrid), r[kWideSpacing] != 0, r[kColourIndex],
                     r[kPageEmpty] != 0, speaker);
  // Strings 0 and 1 get the current player names, overriding what the loop above restored.
  v.SetString(0, settings.playerName);
  v.SetString(1, settings.playerName2);
  v.S(sysvar::kNamesChanged) = NamesChanged(settings, p_.config) ? 1 : 0;

  // The restored read marks are written to the global file.
  p_.globalData.SyncGlobalData();

  // The track number comes from the restored variables. Zero leaves the music stopped by
  // SetMusic(0) above.
  if (const int32_t music = v.S(sysvar::kMusicPlaying); music != 0) {
    v.S(sysvar::kMusicPlaying) = 0;
    sound.SetMusic(music);
  }

  // The stage from the stored names. The overlay comes back too: the
  // switches that draw it were restored with the variables, and the picture
  // left from the running game would be the wrong one.
  p_.stage.RestoreStage();
  const std::string& overlay = p_.stage.overlayName;
  // The overlay is loaded only when its switch is on and its name is neither empty nor "OFF" in
  // any case.
  if (v.S(sysvar::kOverlayPresent) != 0 && !overlay.empty() && !EqualsIgnoreCaseSjis(overlay, "OFF"))
    p_.pictures.LoadPicture(overlay, p_.stage.overlayBitmap);
  p_.stage.ShowStage(0);

  // The script again, at the saved position ("backto"'s point included,
  // which a fresh script load would clear).
  const int32_t backto = v.S(sysvar::kChoiceReturn);
  // A missing script is only logged. Restore goes on and sets the position anyway.
  if (!p_.loader.LoadScript(s.loadedName, ScriptTarget::Main))
    DiagnosticF("load: the script %s is missing", SjisToUtf8(s.loadedName).c_str());
  v.S(sysvar::kChoiceReturn) = backto;
  s.lineDone = r[kLineDone] != 0;
  s.scriptRunning = r[kScriptRunning] != 0;
  // kResumePos holds what Snapshot chose: the line start for a map screen, the backto point or
  // line start during a choice.
  s.readPos = r[kResumePos];

  // The read mark for the line in kReadMarkLine decides whether the page counts as read. An unread
  // line turns skipping off.
  const bool read = window.ReadMarkSet(v.S(sysvar::kReadMarkLine));
  window.SetTextAlreadyRead(read);
  if (!read) s.skipMode = 0;

  const std::string loop = sound.loopEffectName;
  // The looping effect plays again only when its sound category is on.
  if (!loop.empty() && sound.EffectCategoryOn(loop)) sound.PlaySoundByName(loop);
  p_.stage.Paint();
}

// The title is cut by the game's code page: the last letter of "Парк" is a
// Shift-JIS lead byte in CP1251 and stays.
void SaveSlots::SetSaveTitle(std::string_view title) {
  // The cut is made by the game's code page with kTitleMaxText as the limit, so a multi-byte
  // letter is judged as that encoding sees it.
  saveTitle = std::string(p_.config.encoding.CutAtNul(title, save::kTitleMaxText));
}

std::vector<uint8_t> SaveSlots::SnapshotBytes() const {
  // The header date is included, and there is no thumbnail.
  return save::EncodeSlotFile(Snapshot(false), p_.config.encoding);
}

}  // namespace kv
