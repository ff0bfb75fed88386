#pragma once
// The engine's save files, byte for byte: the slot files "saveNN.dat" (one
// saved game each), the global file "save0.dat" (what belongs to the
// installation: global flags, seen pictures and scenes, read marks) and the
// replay playlists "kaiso.dat". The engine and kvtool both read and write
// them through this header only.
//
// All integers are little-endian; text is Shift-JIS in fixed fields,
// NUL-terminated and cut to fit (never inside a two-byte character). Slot
// files have no magic number, version or checksum: a file is recognised by
// its name and its exact size, 144,978 bytes.
//
// Slot file layout (offset, size):
//        0    128  header: date "YYYY/MM/DD hh:mm:ss" (19 bytes), two blanks,
//                  the save title at 21 (bytes 94 and 95 always 0), the
//                  player's comment at 96 (32 bytes, at most 30 of text)
//      128    128  F flags, 1024 bits
//      256   1024  a reserved area of the engine state, kept unchanged
//     1280   4000  V000..V999
//     5280    800  S000..S199
//     6080  10240  read marks, bit n in byte n / 8 at bit n % 8
//    16320   1250  T flags, 10000 bits
//    17570    256  interpreter record, 64 signed 32-bit values (below)
//    17826  14000  backlog text, 200 rows of 70 bytes, oldest first
//    31826   2048  lineBuf, the line being run
//    33874   1024  names record (below)
//    34898    640  string slots, 10 x 64 bytes
//    35538   2000  text grid of the page, 20 rows x 100 bytes
//    37538   2000  colour grid, the same shape
//    39538  40000  page history: the 20 entries' text grids
//    79538     80  page history: the 20 entries' S023
//    79618   2560  page history: the 20 entries' "background,sprites" texts
//    82178   5120  page history: the 20 entries' voice lists
//    87298     80  page history: the 20 entries' layouts (S150)
//    87378  57600  thumbnail, 160 x 120 pixels, blue-green-red, top row first
//
// Bits in every bit array count from the least significant bit of the first
// byte.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "core/playlists.h"
#include "save/serializer.h"

namespace kv {

class Bitmap;

namespace save {

// --- Slot files ----------------------------------------------------------------

struct Block {
  const char* name;
  size_t offset;
  size_t size;
};

inline constexpr Block kHeader{"header", 0, 128};
inline constexpr Block kFlagsF{"F", 128, 128};
inline constexpr Block kReserved{"reserved", 256, 1024};
inline constexpr Block kVariablesV{"V", 1280, 4000};
inline constexpr Block kVariablesS{"S", 5280, 800};
inline constexpr Block kReadMarks{"readMarks", 6080, 10240};
inline constexpr Block kFlagsT{"T", 16320, 1250};
inline constexpr Block kInterpreter{"interpreter", 17570, 256};
inline constexpr Block kBacklogText{"backlog", 17826, 14000};
inline constexpr Block kLineBuf{"lineBuf", 31826, 2048};
inline constexpr Block kNames{"names", 33874, 1024};
inline constexpr Block kStrings{"strings", 34898, 640};
inline constexpr Block kTextGrid{"textGrid", 35538, 2000};
inline constexpr Block kColourGrid{"colourGrid", 37538, 2000};
inline constexpr Block kHistoryGrids{"historyGrids", 39538, 40000};
inline constexpr Block kHistoryOverlay{"historyS023", 79538, 80};
inline constexpr Block kHistoryScenes{"historyScenes", 79618, 2560};
inline constexpr Block kHistoryVoices{"historyVoices", 82178, 5120};
inline constexpr Block kHistoryLayouts{"historyLayouts", 87298, 80};
inline constexpr Block kThumbnail{"thumbnail", 87378, 57600};

// The blocks in file order; each starts where the one before ends.
inline constexpr Block kSlotBlocks[] = {
    kHeader,      kFlagsF,     kReserved,    kVariablesV,   kVariablesS,     kReadMarks,     kFlagsT,
    kInterpreter, kBacklogText, kLineBuf,    kNames,        kStrings,        kTextGrid,      kColourGrid,
    kHistoryGrids, kHistoryOverlay, kHistoryScenes, kHistoryVoices, kHistoryLayouts, kThumbnail,
};
inline constexpr size_t kSlotFileSize = 144978;

constexpr bool BlocksAreContiguous() {
  size_t at = 0;
  for (const Block& b : kSlotBlocks) {
    if (b.offset != at) return false;
    at += b.size;
  }
  return at == kSlotFileSize;
}
static_assert(BlocksAreContiguous(), "slot blocks must tile the file");

// Header fields (offsets inside the header).
inline constexpr size_t kDateOffset = 0, kDateSize = 19;
inline constexpr size_t kTitleOffset = 21, kTitleSize = 73;  // bytes 94 and 95 stay 0
inline constexpr size_t kCommentOffset = 96, kCommentSize = 32, kCommentMaxText = 30;
inline constexpr size_t kTitleMaxText = 63;  // "stitle " keeps at most this much
inline constexpr char kMapSuffix[] = "(Map)";
static_assert(kTitleOffset + kTitleSize == 94 && kCommentOffset + kCommentSize == kHeader.size);

// Interpreter record: value indices.
enum RecordIndex : int {
  kCallDepth = 0,
  kCallResume = 1,  // 1..9: the resume offsets of the nine call frames
  kWindowOpen = 10,
  kWaitTicks = 11,
  kCharDelay = 12,
  kClickWait = 13,
  kEngineMode = 14,
  kPrepareOnly = 15,  // which background command drew last: 0 "gra ", 1 "grb "
  kReservedFlag = 16,
  kTextCol = 17,
  kTextRow = 18,
  kWideSpacing = 19,
  kColourIndex = 20,
  kLogRow = 21,
  kLogPos = 22,
  kScriptRunning = 23,
  kLineDone = 24,
  kLineStart = 25,
  kResumePos = 26,  // restored into readPos
  kScriptSize = 27,
  kColumn = 28,
  kLayout = 29,  // a copy of S150
  kPageCounter = 30,
  kAlwaysZero = 31,
  kPageEmpty = 32,
  kRecordValues = 64,
};

inline constexpr size_t kFrameNameSize = 30, kFrameNames = 9;
inline constexpr int kHistoryEntries = 20;
inline constexpr size_t kGridBytes = 2000;  // 20 rows x 100 bytes
inline constexpr size_t kSceneTextSize = 128, kVoiceListSize = 256;
inline constexpr int kThumbWidth = 160, kThumbHeight = 120;
inline constexpr size_t kStringSlotBytes = 64;

using Grid = std::array<uint8_t, kGridBytes>;

// Each record below comes with its Sync: the fields in file order, each with
// the name kvtool's JSON and the load checks give it. A field added to a
// record is added to its Sync, in its place in the file.

struct SlotHeader {
  std::string date;     // "YYYY/MM/DD hh:mm:ss"
  std::string title;    // the "stitle " text, and "(Map)" when saved on the map
  std::string comment;  // the player's comment
};
inline void Sync(Serializer& s, SlotHeader& h) {
  s.Text(h.date, kDateSize, kDateSize, "date");  // no NUL: two blanks follow
  s.Fill(2, ' ');
  s.Text(h.title, kTitleSize, "title");
  s.Fill(2);
  s.Text(h.comment, kCommentSize, kCommentMaxText, "comment");
}

// The interpreter record: 64 signed 32-bit values indexed by RecordIndex.
// The values kept as 0 or 1 are restored as truth values.
struct InterpreterRecord : std::array<int32_t, kRecordValues> {};
inline void Sync(Serializer& s, InterpreterRecord& r) {
  const size_t start = s.position();
  // A value synced out of its index's place would move every value after
  // it: that stops the Sync.
  auto at = [&](RecordIndex index) -> int32_t& {
    if (s.position() != start + 4 * static_cast<size_t>(index))
      s.Fail("the record's value " + std::to_string(index) + " is synced out of its place");
    return r[index];
  };
  s.I32(at(kCallDepth), "callDepth");
  s.I32s(std::span(r).subspan(kCallResume, kFrameNames), {});  // shown with the frames' names
  s.Flag(at(kWindowOpen), "windowOpen");
  s.I32(at(kWaitTicks), "waitTicks");
  s.I32(at(kCharDelay), "charDelay");
  s.I32(at(kClickWait), "clickWait");
  s.I32(at(kEngineMode), "engineMode");
  s.Flag(at(kPrepareOnly), "prepareOnly");
  s.Flag(at(kReservedFlag), "reservedFlag");
  s.I32(at(kTextCol), "textCol");
  s.I32(at(kTextRow), "textRow");
  s.Flag(at(kWideSpacing), "wideSpacing");
  s.I32(at(kColourIndex), "colourIndex");
  s.I32(at(kLogRow), "logRow");
  s.I32(at(kLogPos), "logPos");
  s.Flag(at(kScriptRunning), "scriptRunning");
  s.Flag(at(kLineDone), "lineDone");
  s.I32(at(kLineStart), "lineStart");
  s.I32(at(kResumePos), "resumePos");
  s.I32(at(kScriptSize), "scriptSize");
  s.I32(at(kColumn), "column");
  s.I32(at(kLayout), "layout");
  s.I32(at(kPageCounter), "pageCounter");
  s.I32(at(kAlwaysZero), {});
  s.Flag(at(kPageEmpty), "pageEmpty");
  s.I32s(std::span(r).subspan((s.position() - start) / 4), {});  // the rest, unused
}

// The names record: the call frames' scripts, then the names of what the
// game shows and plays; the rest of its 1024 bytes is unused.
struct NamesRecord {
  std::array<std::string, kFrameNames> frameNames;
  std::string scriptName, loadedName, backgroundName, spriteLine, overlayName, recordedScript, loopEffectName,
      lastVoiceName, speakerName;
};
inline void Sync(Serializer& s, NamesRecord& n) {
  const size_t start = s.position();
  for (size_t i = 0; i < kFrameNames; ++i)
    s.Text(n.frameNames[i], kFrameNameSize, {"the name of call frame", static_cast<int>(i) + 1});
  s.Text(n.scriptName, 30, "scriptName");  // at 270
  s.Text(n.loadedName, 30, "loadedName");
  s.Text(n.backgroundName, 30, "backgroundName");
  s.Text(n.spriteLine, 60, "spriteLine");  // at 360
  s.Text(n.overlayName, 30, "overlayName");
  s.Text(n.recordedScript, 30, "recordedScript");
  s.Text(n.loopEffectName, 30, "loopEffectName");
  s.Text(n.lastVoiceName, 30, "lastVoiceName");
  s.Text(n.speakerName, 20, "speakerName");  // at 540
  s.PadTo(start + kNames.size);
}

// The page history as stored: ring entries indexed by the page counter
// modulo 20.
struct PageHistoryBlocks {
  std::array<Grid, kHistoryEntries> grids{};
  std::array<int32_t, kHistoryEntries> overlayWeights{};  // S023 of each page
  std::array<std::string, kHistoryEntries> scenes;        // "background,sprites"
  std::array<std::string, kHistoryEntries> voices;        // names, each followed by a blank
  std::array<int32_t, kHistoryEntries> layouts{};         // S150 of each page
};
inline void Sync(Serializer& s, PageHistoryBlocks& h) {
  for (int i = 0; i < kHistoryEntries; ++i) s.Bytes(h.grids[i], {"page history text", i});
  s.I32s(h.overlayWeights, "page history S023");
  for (int i = 0; i < kHistoryEntries; ++i) s.Text(h.scenes[i], kSceneTextSize, {"page history scene", i});
  for (int i = 0; i < kHistoryEntries; ++i) s.Text(h.voices[i], kVoiceListSize, {"page history voices", i});
  s.I32s(h.layouts, "page history layouts");
}

// One saved game, decoded. Text fields hold their text without the NUL;
// grids, bit arrays and the backlog stay as the raw bytes they are.
struct SlotFile {
  SlotHeader header;
  std::array<uint8_t, 128> flagsF{};
  std::array<uint8_t, 1024> reserved{};
  std::array<int32_t, 1000> v{};
  std::array<int32_t, 200> s{};
  std::array<uint8_t, 10240> readMarks{};
  std::array<uint8_t, 1250> flagsT{};
  InterpreterRecord record{};
  std::array<uint8_t, 14000> backlog{};
  std::string lineBuf;
  NamesRecord names;
  std::array<std::string, 10> strings;
  Grid textGrid{}, colourGrid{};
  PageHistoryBlocks history;
  std::array<uint8_t, kThumbWidth * kThumbHeight * 3> thumbnail{};
};
inline void Sync(Serializer& s, SlotFile& f) {
  Sync(s, f.header);
  s.Bytes(f.flagsF, "F");
  s.Bytes(f.reserved, "reserved");
  s.I32s(f.v, "V");
  s.I32s(f.s, "S");
  s.Bytes(f.readMarks, "readMarks");
  s.Bytes(f.flagsT, "T");
  Sync(s, f.record);
  s.Bytes(f.backlog, "backlog");
  s.Text(f.lineBuf, kLineBuf.size, "lineBuf");
  Sync(s, f.names);
  for (size_t i = 0; i < f.strings.size(); ++i) s.Text(f.strings[i], kStringSlotBytes, {"string slot", static_cast<int>(i)});
  s.Bytes(f.textGrid, "textGrid");
  s.Bytes(f.colourGrid, "colourGrid");
  Sync(s, f.history);
  s.Bytes(f.thumbnail, "thumbnail");
}

// The whole file, exactly kSlotFileSize bytes; text is cut to its fields by
// the game's code page.
std::vector<uint8_t> EncodeSlotFile(const SlotFile& file, TextEncoding encoding = {});

// Reads a slot file; any size other than kSlotFileSize is refused.
Result<SlotFile> DecodeSlotFile(std::span<const uint8_t> bytes);

// What in a slot file the engine cannot resume from, as far as the file
// alone tells: a call depth past the stack or a used call frame without a
// name, a row past the backlog, negative positions, waits and delays longer
// than a script can ask for (kMaxWaitTicks), an engine mode the game cannot
// resume in, a value outside its kinds (click waits, layouts, the 0/1
// flags), a text field without its NUL. The first problem found, or empty.
std::string CheckRecord(const SlotFile& file);

// The game's scripts by name (any case), unmasked, as the interpreter would
// run them; nothing when the game has no such script.
using ScriptSource = std::function<std::optional<std::vector<uint8_t>>(std::string_view name)>;

// Whether the slot's script positions can be resumed in the game's scripts:
// the script it reloads and each used call frame's script exist, and the
// resume position, lineStart and the frames' resume positions lie inside
// their script at the start of a line (where the interpreter only ever
// leaves them). The first problem found, or empty. Expects CheckRecord to
// have passed.
std::string CheckScriptPositions(const SlotFile& file, const ScriptSource& scripts);

// Writes `comment` into the header of an encoded slot file (cut to 30
// bytes); false when `bytes` is not a slot file.
bool PatchComment(std::span<uint8_t> bytes, std::string_view comment, TextEncoding encoding = {});

// The header text "YYYY/MM/DD hh:mm:ss".
std::string DateText(int year, int month, int day, int hour, int minute, int second);

// The 160 x 120 picture of a save: each thumbnail pixel is the average of
// the block of the scene it covers.
std::array<uint8_t, kThumbWidth * kThumbHeight * 3> MakeThumbnail(const Bitmap& scene);

// A text grid as rows of text in the game's code page (empty cells as
// blanks, trailing blanks and empty last rows dropped).
std::vector<std::string> GridRows(const Grid& grid, TextEncoding encoding = {});

// Backlog rows with text, oldest first.
std::vector<std::string> BacklogRows(std::span<const uint8_t> backlog);

// --- The global file "save0.dat" ----------------------------------------------

inline constexpr size_t kEFlagsBytes = 128, kSeenPictureBytes = 256, kSeenSceneBytes = 256, kMarkBytes = 10240;
inline constexpr size_t kGlobalBodySize = kEFlagsBytes + kSeenPictureBytes + kSeenSceneBytes + kMarkBytes;
inline constexpr size_t kGlobalFileSize = kGlobalBodySize + 4;
static_assert(kGlobalFileSize == 10884);
inline constexpr uint32_t kChecksumStart = 1234;

// The four arrays, in file order.
struct GlobalBlocks {
  std::array<uint8_t, kEFlagsBytes> eFlags{};
  std::array<uint8_t, kSeenPictureBytes> seenPictures{};
  std::array<uint8_t, kSeenSceneBytes> seenScenes{};
  std::array<uint8_t, kMarkBytes> readMarks{};
};
inline void Sync(Serializer& s, GlobalBlocks& b) {
  s.Bytes(b.eFlags, "E");
  s.Bytes(b.seenPictures, "seenPictures");
  s.Bytes(b.seenScenes, "seenScenes");
  s.Bytes(b.readMarks, "readMarks");
}

// The file's checksum: the table-driven CRC-32 of the reflected polynomial
// 0xEDB88320, with the register starting at 1234 and no final complement.
uint32_t GlobalChecksum(std::span<const uint8_t> bytes, uint32_t start = kChecksumStart);

std::vector<uint8_t> EncodeGlobalFile(const GlobalBlocks& blocks);

// A decoded global file. The arrays are read even when the checksum does not
// hold, so a damaged file can still be shown; the engine does not trust them.
struct GlobalFile {
  GlobalBlocks blocks;
  uint32_t storedChecksum = 0, computedChecksum = 0;
  bool checksumHolds = false;
};
// Why such a file is set aside, in the engine's diagnostics.
inline constexpr const char* kChecksumMismatch = "the checksum does not match the data";
// Reads the first kGlobalFileSize bytes; a shorter file is refused.
Result<GlobalFile> DecodeGlobalFile(std::span<const uint8_t> bytes);

// --- The playlist dump "kaiso.dat" ---------------------------------------------

using kv::kPlaylistEntries;
using kv::kPlaylists;
using kv::kPlaylistTitleSize;
using kv::Playlists;
inline constexpr size_t kKaisoFileSize = kPlaylists * kPlaylistEntries * 4 + kPlaylists * kPlaylistTitleSize;
static_assert(kKaisoFileSize == 2640);
inline void Sync(Serializer& s, Playlists& p) {
  for (int list = 0; list < kPlaylists; ++list) s.I32s(p.scenes[list], {"playlist", list});
  for (int list = 0; list < kPlaylists; ++list) s.Text(p.titles[list], kPlaylistTitleSize, {"playlist title", list});
}

std::vector<uint8_t> EncodeKaisoFile(const Playlists& playlists);
// Reads the first kKaisoFileSize bytes back; a shorter file is refused. A
// scene index outside the 2000 the seen bits number, or negative, ends its
// list there, as does a title without its NUL (cut to 63 bytes).
Result<Playlists> DecodeKaisoFile(std::span<const uint8_t> bytes);

}  // namespace save
}  // namespace kv
