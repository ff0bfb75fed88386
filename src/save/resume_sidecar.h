#pragma once
// The resume sidecar "saveNN.pos": a small file written beside each slot
// file that lets a saved game resume in a patched or translated game. For
// every place the slot resumes from (the interpreter's read position and
// current line, the "backto" point of an open choice, each used call frame)
// it holds the script's name and hash and the place's anchor (nearest label,
// line counted from it, the text of the line; save/resume_anchor.h).
//
// On load, a sidecar that belongs to the slot (same slot number, the slot
// file's identity, the same GAME_ID) moves every place whose script changed
// since the save to the anchored place in the new script. The slot file
// itself keeps its layout byte for byte; without a sidecar, or with one that
// does not belong, the slot loads as it always did. docs/saves.md describes
// the file.
//
// Layout (little-endian):
//   0   8  magic "KVRESUME"
//   8   2  version, 1
//  10   2  slot number
//  12   8  the slot file's identity (SlotIdentity)
//  20   1  length n of GAME_ID (at most 63), then n bytes
//       1  number of places (at most kMaxSidecarPlaces), then the places:
//          1 kind (PlaceKind), 1 call frame (0..8; 0 unless a call frame),
//          4 the offset saved in the slot (signed),
//          1 length of the script name (at most 29) and its bytes,
//          8 the script's hash (ScriptHash of its unmasked bytes),
//          1 length of the label (at most 127) and its bytes,
//          4 label occurrence, 4 line, 4 lines of the block,
//          1 flags (bit 0: a line is there, bit 1: a line comes before it),
//          4 hash of the line, 4 hash of the line before
//   4  CRC-32 of all bytes before it (as zlib's crc32)
// Nothing follows.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "save/resume_anchor.h"
#include "save/save_format.h"

namespace kv::save {

inline constexpr char kSidecarMagic[] = "KVRESUME";
inline constexpr uint16_t kSidecarVersion = 1;
inline constexpr size_t kMaxSidecarGameId = 63, kMaxSidecarScriptName = 29, kMaxSidecarLabel = 127;
// The read position, the current line, the "backto" point and nine frames.
inline constexpr size_t kMaxSidecarPlaces = 12;

enum class PlaceKind : uint8_t {
  Resume = 0,       // the interpreter record's resume position (readPos)
  LineStart = 1,    // lineStart
  ChoiceReturn = 2, // S010, the "backto" point, when not 0
  CallFrame = 3,    // a call frame's resume position
};

struct SidecarPlace {
  PlaceKind kind = PlaceKind::Resume;
  uint8_t frame = 0;
  int32_t savedPos = 0;
  std::string script;  // Shift-JIS, as the slot names it
  uint64_t scriptHash = 0;
  ResumeAnchor anchor;

  bool operator==(const SidecarPlace&) const = default;
};

struct Sidecar {
  uint16_t slot = 0;
  uint64_t slotIdentity = 0;
  std::string gameId;
  std::vector<SidecarPlace> places;

  bool operator==(const Sidecar&) const = default;
};

// The fields after the version, in file order; reading refuses places of
// unknown kinds, frames or flags and a place listed twice.
void Sync(Serializer& s, SidecarPlace& place);
void Sync(Serializer& s, Sidecar& sidecar);

// What ties a sidecar to its slot file: a 64-bit FNV-1a hash of the file
// without the player's comment (the save list rewrites that in place).
uint64_t SlotIdentity(std::span<const uint8_t> slotBytes);

std::vector<uint8_t> EncodeSidecar(const Sidecar& sidecar);
// Any malformed, truncated, overlong or newer-version file is refused with
// the reason.
Result<Sidecar> DecodeSidecar(std::span<const uint8_t> bytes);

// The sidecar of a slot about to be written: `file` is the snapshot and
// `slotBytes` its encoding; `scripts` gives the scripts as they are now.
// Places whose script is missing or whose offset lies outside it are left
// out (they load as they always did).
Sidecar MakeSidecar(const SlotFile& file, int slot, std::span<const uint8_t> slotBytes, std::string_view gameId,
                    const ScriptSource& scripts);

struct SidecarOutcome {
  // Why the sidecar was not used; empty when it was.
  std::string ignored;
  // Scripts that changed since the save (their places were moved).
  std::vector<std::string> changedScripts;
};

// Moves the places of `file` (decoded from `slotBytes`, the file of `slot`)
// whose scripts changed to their anchors in the scripts as they are now.
// A sidecar that does not belong to the slot, or whose places do not agree
// with it, changes nothing.
SidecarOutcome ApplySidecar(const Sidecar& sidecar, int slot, std::span<const uint8_t> slotBytes,
                            std::string_view gameId, const ScriptSource& scripts, SlotFile& file);

}  // namespace kv::save
