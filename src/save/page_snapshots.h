#pragma once
// The page history's return points: for each recorded page still in the
// history, the game as a saved game would hold it at that page's end, kept
// in memory. Returning to a page loads those bytes exactly as a slot file
// is loaded (SaveSlots::LoadFromBytes).
//
// A snapshot is a whole slot file less its thumbnail, about 145 KB, most of
// it runs of one byte (empty flags, read marks, history grids, the unused
// thumbnail); each is kept packed with a run-length code, a few kilobytes in
// a typical game. Entries are numbered as the page history numbers its pages
// (the page counter when the page was recorded) and live in a ring of the
// history's size, so an entry that leaves the history leaves here too.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "text/backlog.h"

namespace kv {

// The run-length code: a control byte c < 128 is followed by c + 1 bytes
// taken as they are; c >= 128 by one byte repeated c - 125 times (3..130).
std::vector<uint8_t> PackRuns(std::span<const uint8_t> bytes);
// Unpacks; nothing when the packed bytes end inside a run or literal.
std::optional<std::vector<uint8_t>> UnpackRuns(std::span<const uint8_t> packed);

class PageSnapshots {
 public:
  // Keeps the snapshot of the page recorded as history entry `entry`,
  // replacing what the ring held in its place.
  void Keep(int32_t entry, std::span<const uint8_t> snapshot);
  bool Has(int32_t entry) const;
  // The snapshot of `entry`, unpacked; nothing when none is kept.
  std::optional<std::vector<uint8_t>> Snapshot(int32_t entry) const;
  // Forgets the entries from `entry` on (pages undone by a return or a load).
  void DropFrom(int32_t entry);
  void Clear() { DropFrom(INT32_MIN); }
  // The memory the packed snapshots take.
  size_t PackedBytes() const;

 private:
  struct Kept {
    int32_t entry = -1;
    std::vector<uint8_t> packed;
  };
  static size_t Slot(int32_t entry) { return static_cast<size_t>(((entry % kHistoryPages) + kHistoryPages) % kHistoryPages); }
  std::array<Kept, kHistoryPages> ring_;
};

}  // namespace kv
