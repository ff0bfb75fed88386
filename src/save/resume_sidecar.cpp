/*
 * Builds, writes, reads and applies the resume sidecar of a slot file. MakeSidecar lists the
 * slot's places with PlacesOf, fetches each place's script once through ScriptCache and anchors
 * its saved offset. EncodeSidecar and DecodeSidecar frame the Sync fields with the magic, the
 * version and a trailing CRC-32. ApplySidecar first checks that the sidecar belongs to the slot
 * and agrees with it place by place. It then moves each place whose script hash changed and keeps
 * the read position and the current line next to each other.
 */
#include "save/resume_sidecar.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>

#include "base/bytes.h"
#include "base/sjis.h"
#include "core/system_vars.h"

namespace kv::save {

namespace {

// The magic without the NUL that ends kSidecarMagic; only these 8 bytes are written and compared.
constexpr size_t kMagicSize = 8;
// Bits of the flags byte that hold the anchor's two booleans.
constexpr uint8_t kHasLine = 1, kHasPreviousLine = 2;

// A text as its field keeps it: cut only when too long, so every text a
// sidecar holds is written back byte for byte.
std::string_view Fit(std::string_view text, size_t max) { return text.size() > max ? CutSjis(text, max) : text; }

// Starting the table-driven register at all ones and inverting the result gives the reflected
// CRC-32 with polynomial 0xEDB88320, the one zlib's crc32 computes.
uint32_t Crc32(std::span<const uint8_t> bytes) { return ~GlobalChecksum(bytes, 0xFFFFFFFFu); }

struct PlaceRef {
  PlaceKind kind;
  uint8_t frame;
};

// The places a slot resumes from, in the order the sidecar lists them.
std::vector<PlaceRef> PlacesOf(const SlotFile& file) {
  // The read position and the current line are always listed first; the "backto" point only when
  // it is nonzero. Frames are listed up to the call depth, clamped to 0..kFrameNames so that a
  // damaged depth cannot index past the frame arrays.
  std::vector<PlaceRef> places{{PlaceKind::Resume, 0}, {PlaceKind::LineStart, 0}};
  if (file.s[sysvar::kChoiceReturn] != 0) places.push_back({PlaceKind::ChoiceReturn, 0});
  const int depth = std::clamp(file.record[kCallDepth], 0, static_cast<int>(kFrameNames));
  for (int i = 0; i < depth; ++i) places.push_back({PlaceKind::CallFrame, static_cast<uint8_t>(i)});
  return places;
}

// The offset a place keeps in the slot (const or not, as the file is).
template <class File>
auto& PlaceValue(File& file, PlaceRef place) {
  // Resume leaves the switch and reaches the final return, so every kind yields a reference;
  // assigning through it writes the slot's field.
  switch (place.kind) {
    case PlaceKind::LineStart: return file.record[kLineStart];
    case PlaceKind::ChoiceReturn: return file.s[sysvar::kChoiceReturn];
    case PlaceKind::CallFrame: return file.record[kCallResume + place.frame];
    case PlaceKind::Resume: break;
  }
  return file.record[kResumePos];
}

// A call frame resumes in the script it names; every other place lies in the loaded script.
const std::string& PlaceScript(const SlotFile& file, PlaceRef place) {
  return place.kind == PlaceKind::CallFrame ? file.names.frameNames[place.frame] : file.names.loadedName;
}

// Scripts by upper-cased name, each asked for once.
class ScriptCache {
 public:
  explicit ScriptCache(const ScriptSource& source) : source_(source) {}
  // The key is upper-cased so that names differing only in case share one fetch, while the source
  // still gets the name as given. A missing script is cached as an empty optional and is not asked
  // for again.
  const std::optional<std::vector<uint8_t>>& Get(const std::string& name) {
    const std::string key = UpperSjis(name);
    auto it = scripts_.find(key);
    if (it == scripts_.end()) it = scripts_.emplace(key, source_(name)).first;
    return it->second;
  }

 private:
  const ScriptSource& source_;
  std::map<std::string, std::optional<std::vector<uint8_t>>> scripts_;
};

// The offset just past the NUL that ends the line holding `pos`, or the script's end when no NUL
// follows. For "ab\0cd\0" and pos 0 this gives 3.
int32_t LineAfter(std::span<const uint8_t> script, int32_t pos) {
  const auto size = static_cast<int32_t>(script.size());
  if (pos >= size) return size;
  const void* nul = std::memchr(script.data() + pos, 0, static_cast<size_t>(size - pos));
  return nul ? static_cast<int32_t>(static_cast<const uint8_t*>(nul) - script.data()) + 1 : size;
}

}  // namespace

// FNV-1a with the 64-bit offset basis and prime. When the index reaches the comment field it jumps
// to the field's end, and it stops if the slot is shorter than that end.
uint64_t SlotIdentity(std::span<const uint8_t> slotBytes) {
  uint64_t h = 14695981039346656037ull;
  const size_t commentStart = kHeader.offset + kCommentOffset, commentEnd = commentStart + kCommentSize;
  for (size_t i = 0; i < slotBytes.size(); ++i) {
    if (i == commentStart) i = commentEnd;
    if (i >= slotBytes.size()) break;
    h = (h ^ slotBytes[i]) * 1099511628211ull;
  }
  return h;
}

void Sync(Serializer& s, SidecarPlace& p) {
  ResumeAnchor& a = p.anchor;
  // The kind goes through a local byte and is checked once all fields are read, so an unknown
  // value never becomes a PlaceKind; when writing, the byte simply holds p.kind.
  auto kind = static_cast<uint8_t>(p.kind);
  s.U8(kind, "a place's kind");
  s.U8(p.frame, "a place's call frame");
  s.I32(p.savedPos, "a place's offset");
  s.CountedText(p.script, kMaxSidecarScriptName, "a script name");
  s.U64(p.scriptHash, "a script hash");
  s.CountedText(a.label, kMaxSidecarLabel, "a label");
  s.U32(a.labelOccurrence, "a label occurrence");
  s.U32(a.line, "a line");
  s.U32(a.blockLines, "a block's lines");
  auto flags = static_cast<uint8_t>((a.hasLine ? kHasLine : 0) | (a.hasPreviousLine ? kHasPreviousLine : 0));
  s.U8(flags, "a place's flags");
  s.U32(a.lineHash, "a line hash");
  s.U32(a.previousLineHash, "a line hash");
  // Validation is done only for a load that has not already failed.
  if (!s.loading() || !s.ok()) return;
  if (kind > static_cast<uint8_t>(PlaceKind::CallFrame)) return s.Fail("unknown kind " + std::to_string(kind));
  p.kind = static_cast<PlaceKind>(kind);
  // A frame index must lie below kFrameNames and must be 0 for every place that is not a call
  // frame.
  if (p.frame >= kFrameNames || (p.kind != PlaceKind::CallFrame && p.frame != 0))
    return s.Fail("call frame " + std::to_string(p.frame));
  if (flags & ~(kHasLine | kHasPreviousLine)) return s.Fail("unknown flags " + std::to_string(flags));
  a.hasLine = flags & kHasLine;
  a.hasPreviousLine = flags & kHasPreviousLine;
}

void Sync(Serializer& s, Sidecar& sidecar) {
  s.U16(sidecar.slot, "the slot");
  s.U64(sidecar.slotIdentity, "the slot identity");
  s.CountedText(sidecar.gameId, kMaxSidecarGameId, "GAME_ID");
  // When writing, a list longer than kMaxSidecarPlaces is cut to its first 12 places; when
  // reading, a larger count is refused.
  auto count = static_cast<uint8_t>(std::min(sidecar.places.size(), kMaxSidecarPlaces));
  s.U8(count, "the number of places");
  if (!s.ok()) return;
  if (count > kMaxSidecarPlaces) return s.Fail(std::to_string(count) + " places (at most 12)");
  if (s.loading()) sidecar.places.reserve(count);
  for (size_t i = 0; i < count && s.ok(); ++i) {
    SidecarPlace read;
    // A load reads into a fresh place and appends it only after the duplicate check; a write syncs
    // the listed place itself.
    SidecarPlace& place = s.loading() ? read : sidecar.places[i];
    {
      Serializer::Context context(s, {"place", static_cast<int>(i) + 1});
      Sync(s, place);
    }
    if (!s.loading() || !s.ok()) continue;
    for (const SidecarPlace& before : sidecar.places)
      if (before.kind == read.kind && before.frame == read.frame)
        return s.Fail("place " + std::to_string(i + 1) + " is listed twice");
    sidecar.places.push_back(std::move(read));
  }
}

std::vector<uint8_t> EncodeSidecar(const Sidecar& sidecar) {
  // Magic, then version, then the fields; the CRC covers all of these bytes and is appended last.
  std::vector<uint8_t> out(kSidecarMagic, kSidecarMagic + kMagicSize);
  Serializer s = Serializer::Writer(out);
  uint16_t version = kSidecarVersion;
  s.U16(version, "the version");
  Sync(s, const_cast<Sidecar&>(sidecar));  // a writing Sync only reads the sidecar
  AppendLE32(out, static_cast<int32_t>(Crc32(out)));
  return out;
}

Result<Sidecar> DecodeSidecar(std::span<const uint8_t> bytes) {
  using R = Result<Sidecar>;
  if (bytes.size() < kMagicSize || std::memcmp(bytes.data(), kSidecarMagic, kMagicSize) != 0)
    return R::Fail("no \"KVRESUME\" at its start");
  if (bytes.size() < kMagicSize + 4) return R::Fail("it is cut short");
  // The checksum first: a damaged file tells nothing reliable.
  const auto body = bytes.first(bytes.size() - 4);
  const uint32_t stored = static_cast<uint32_t>(ReadLE32(bytes, bytes.size() - 4));
  Serializer s = Serializer::Reader(body.subspan(kMagicSize));
  uint16_t version = 0;
  s.U16(version, "the version");
  if (!s.ok()) return R::Fail(s.error());
  // The version is compared before the checksum, so a file of another version is reported as such
  // even when its CRC also fails.
  if (version != kSidecarVersion)
    return R::Fail("version " + std::to_string(version) + " (this engine reads version " +
                   std::to_string(kSidecarVersion) + ")");
  if (Crc32(body) != stored) return R::Fail("the checksum does not match");
  Sidecar sidecar;
  Sync(s, sidecar);
  if (!s.ok()) return R::Fail(s.error());
  // The bytes of the body left after what Sync consumed; s.position() counts from the end of the
  // magic.
  const size_t after = body.size() - kMagicSize - s.position();
  if (after != 0) return R::Fail(std::to_string(after) + " bytes after the places");
  return sidecar;
}

Sidecar MakeSidecar(const SlotFile& file, int slot, std::span<const uint8_t> slotBytes, std::string_view gameId,
                    const ScriptSource& scripts) {
  Sidecar sidecar;
  sidecar.slot = static_cast<uint16_t>(slot);
  sidecar.slotIdentity = SlotIdentity(slotBytes);
  // The game id is cut exactly as ApplySidecar cuts it when comparing, so the two agree.
  sidecar.gameId = std::string(Fit(gameId, kMaxSidecarGameId));
  ScriptCache cache(scripts);
  for (const PlaceRef ref : PlacesOf(file)) {
    const std::string& name = PlaceScript(file, ref);
    const auto& script = cache.Get(name);
    // A place whose script is missing or whose name would not fit its field is left out.
    if (!script || name.size() > kMaxSidecarScriptName) continue;
    const int32_t pos = PlaceValue(file, ref);
    std::optional<ResumeAnchor> anchor = AnchorPosition(*script, pos);
    // Nothing comes back for an offset outside the script, and a label too long for its field is
    // dropped as well.
    if (!anchor || anchor->label.size() > kMaxSidecarLabel) continue;
    sidecar.places.push_back(SidecarPlace{ref.kind, ref.frame, pos, name, ScriptHash(*script), std::move(*anchor)});
  }
  return sidecar;
}

SidecarOutcome ApplySidecar(const Sidecar& sidecar, int slot, std::span<const uint8_t> slotBytes,
                            std::string_view gameId, const ScriptSource& scripts, SlotFile& file) {
  SidecarOutcome outcome;
  if (sidecar.slot != slot) {
    outcome.ignored = "it was written for slot " + std::to_string(sidecar.slot);
    return outcome;
  }
  if (sidecar.gameId != Fit(gameId, kMaxSidecarGameId)) {
    outcome.ignored = "it was written for the game \"" + sidecar.gameId + "\"";
    return outcome;
  }
  if (sidecar.slotIdentity != SlotIdentity(slotBytes)) {
    outcome.ignored = "it was written for another save in this slot";
    return outcome;
  }
  // Every place must be one the slot has, at the offset the sidecar saw.
  const std::vector<PlaceRef> places = PlacesOf(file);
  for (const SidecarPlace& p : sidecar.places) {
    const bool known = std::any_of(places.begin(), places.end(),
                                   [&](PlaceRef ref) { return ref.kind == p.kind && ref.frame == p.frame; });
    const PlaceRef ref{p.kind, p.frame};
    if (!known || PlaceValue(file, ref) != p.savedPos || !EqualsIgnoreCaseSjis(PlaceScript(file, ref), p.script)) {
      outcome.ignored = "its places do not match the save";
      return outcome;
    }
  }

  ScriptCache cache(scripts);
  std::map<PlaceKind, MappedPosition> current;  // the read position and line, once moved
  for (const SidecarPlace& p : sidecar.places) {
    const auto& script = cache.Get(p.script);
    // A missing script, or one whose hash is unchanged, leaves the place at its saved offset.
    if (!script || ScriptHash(*script) == p.scriptHash) continue;
    if (std::none_of(outcome.changedScripts.begin(), outcome.changedScripts.end(),
                     [&](const std::string& name) { return EqualsIgnoreCaseSjis(name, p.script); }))
      outcome.changedScripts.push_back(p.script);
    std::optional<MappedPosition> moved = MapAnchor(*script, p.anchor);
    // Neither label nor text is left: the start of the line the old offset
    // now falls in, never the middle of one.
    if (!moved) moved = MappedPosition{StartOfLineAt(*script, p.savedPos), -1};
    PlaceValue(file, {p.kind, p.frame}) = moved->pos;
    if (p.kind == PlaceKind::Resume || p.kind == PlaceKind::LineStart) current[p.kind] = *moved;
  }

  // The current line and the read position after it stay neighbours: the
  // one found more surely places the other.
  const auto find = [&](PlaceKind kind) -> const SidecarPlace* {
    for (const SidecarPlace& p : sidecar.places)
      if (p.kind == kind) return &p;
    return nullptr;
  };
  const SidecarPlace* resume = find(PlaceKind::Resume);
  const SidecarPlace* line = find(PlaceKind::LineStart);
  // Reconciled only when both places moved and the read position was anchored exactly one line
  // after the current line, in the same label block. The place with the higher quality then sets
  // the other; on a tie the read position wins. For example, with r.pos 120 and l.quality below
  // r.quality, lineStart becomes the start of the line holding byte 119.
  if (resume && line && current.count(PlaceKind::Resume) && current.count(PlaceKind::LineStart) &&
      EqualsIgnoreCaseSjis(resume->anchor.label, line->anchor.label) &&
      resume->anchor.labelOccurrence == line->anchor.labelOccurrence && resume->anchor.line == line->anchor.line + 1) {
    // Resume was moved, so its script (the loaded one) was found in the cache and has a value.
    const auto& script = *cache.Get(resume->script);
    const MappedPosition r = current[PlaceKind::Resume], l = current[PlaceKind::LineStart];
    if (l.quality > r.quality) file.record[kResumePos] = LineAfter(script, l.pos);
    else if (r.pos > 0) file.record[kLineStart] = StartOfLineAt(script, r.pos - 1);
  }
  // The script size recorded in the slot follows the loaded script whenever any script changed.
  if (const auto& script = cache.Get(file.names.loadedName); script && !outcome.changedScripts.empty())
    file.record[kScriptSize] = static_cast<int32_t>(script->size());
  return outcome;
}

}  // namespace kv::save
