#pragma once
// Game data archives ("*.kvl"): an index of member names, offsets and sizes at
// the start of the file, followed by the member data.
//
// Script archives ("kv_data.kvl", "kv_data2.kvl"), little-endian:
//   int32 n; then n entries of 24 bytes:
//     char name[16] (NUL-terminated, NUL-padded), int32 offset, int32 size
// Media archives (every other family):
//   int32 n; int32 L; then n entries of L + 8 bytes:
//     char name[L] (NUL-terminated within the field), int32 offset, int32 size
// Offsets count from the start of the file. Names are matched without regard
// to ASCII case (Shift-JIS aware); the first of two equal names wins.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace kv {

enum class ArchiveFormat { Script, Media };

inline constexpr int kScriptNameField = 16;
inline constexpr int kScriptEntrySize = 24;
inline constexpr int kDefaultMediaNameLength = 32;
// Name fields longer than this are taken as a damaged header, not a format.
inline constexpr int kMaxMediaNameLength = 4096;

// One archive's index, kept for the whole run. Its memory is a small constant
// per entry plus the names' bytes: the names as written lie back to back in
// one buffer, and lookups go through an open-addressing table of positions
// hashed on the upper-cased name (no string per entry).
struct ArchiveIndex {
  std::string path;                // file actually used; empty when absent
  ArchiveFormat format = ArchiveFormat::Media;
  std::vector<int32_t> offsets;
  std::vector<int32_t> sizes;
  int32_t count = 0;
  int32_t nameLength = 0;          // media archives: L as read
  int64_t fileSize = 0;

  bool Absent() const { return path.empty(); }
  // Position of the first member with this name (any case), or -1.
  int Lookup(std::string_view name) const;
  // Whether the member lies wholly inside the file.
  bool MemberInBounds(int position) const;
  // A member's name as written in the index (for tools), and upper-cased.
  std::string_view StoredName(int position) const;
  std::string Name(int position) const;
  // Bytes of memory the index holds (its arrays, names and table).
  size_t MemoryBytes() const;

  // Filled by the readers below.
  std::string nameBytes;               // every stored name, back to back
  std::vector<uint32_t> nameStarts;    // count + 1 starts into nameBytes
  struct Slot {
    int32_t position = -1;  // -1: empty
    uint32_t hash = 0;      // of the upper-cased name, so most probes compare no bytes
  };
  std::vector<Slot> table;             // open addressing, linear probing
};

// Parses an index from the first bytes of an archive. `fileSize` is the size
// of the whole file: an index whose member count or name field the file
// cannot hold is refused before anything is allocated, naming the field. The
// index has an empty `path`.
Result<ArchiveIndex> ParseArchiveIndex(std::span<const uint8_t> head, ArchiveFormat format, int64_t fileSize);

// Reads an archive's index from disk, a slice of entries at a time (the
// index's bytes are never held whole). A file that cannot be opened gives an
// absent archive ("cannot open"); a damaged index does too, with the reason,
// and so does one too large for the memory there is.
Result<ArchiveIndex> OpenArchiveIndex(const std::string& path, ArchiveFormat format);

// Reads one member. A position outside the index, a member reaching past the
// end of the file or a failing read gives nothing: the member is missing.
std::optional<std::vector<uint8_t>> ReadMember(const ArchiveIndex& index, int position);

// Told of every member a run reads (kvtool's route coverage lists what a game
// never uses); none by default. One observer for the process, like the
// diagnostic sink.
using MemberReadObserver = std::function<void(const ArchiveIndex& index, int position)>;
void SetMemberReadObserver(MemberReadObserver observer);

// Builds a complete archive in memory. Names keep the case they are given;
// a name that does not fit its field (with its NUL) is an error.
struct ArchiveMember {
  std::string name;  // Shift-JIS
  std::vector<uint8_t> data;
};
Result<std::vector<uint8_t>> BuildArchive(ArchiveFormat format, const std::vector<ArchiveMember>& members,
                                          int nameLength = kDefaultMediaNameLength);

}  // namespace kv
