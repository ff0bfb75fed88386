/*
 * Packs page snapshots with a byte-oriented run-length code and holds them in a fixed ring indexed
 * by history entry modulo kHistoryPages. Keep replaces a slot whole. Has and Snapshot check the
 * stored entry number, so a slot reused by a later entry never answers for an older one. DropFrom
 * clears every slot whose entry is at or past a number.
 */
#include "save/page_snapshots.h"

#include <algorithm>

namespace kv {

namespace {
// These bounds split the control byte: runs of 3..130 encode as run + 125, giving 128..255, and
// literals of 1..128 encode as n - 1, giving 0..127.
constexpr size_t kMinRun = 3, kMaxRun = 130, kMaxLiteral = 128;
}  // namespace

std::vector<uint8_t> PackRuns(std::span<const uint8_t> bytes) {
  std::vector<uint8_t> out;
  out.reserve(bytes.size() / 8 + 16);
  size_t i = 0, literal = 0;  // literal: where the pending literal bytes start
  auto flushLiteral = [&](size_t end) {
    while (literal < end) {
      const size_t n = std::min(kMaxLiteral, end - literal);
      out.push_back(static_cast<uint8_t>(n - 1));
      out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(literal),
                 bytes.begin() + static_cast<std::ptrdiff_t>(literal + n));
      literal += n;
    }
  };
  while (i < bytes.size()) {
    size_t run = 1;
    while (i + run < bytes.size() && run < kMaxRun && bytes[i + run] == bytes[i]) ++run;
    // Runs of one or two bytes stay in the pending literal; "AAAAB" packs as 129 'A' 0 'B'.
    if (run < kMinRun) {
      i += run;
      continue;
    }
    flushLiteral(i);
    out.push_back(static_cast<uint8_t>(run + 125));
    out.push_back(bytes[i]);
    i += run;
    // The next literal starts right after the run just written.
    literal = i;
  }
  flushLiteral(bytes.size());
  return out;
}

std::optional<std::vector<uint8_t>> UnpackRuns(std::span<const uint8_t> packed) {
  std::vector<uint8_t> out;
  size_t i = 0;
  while (i < packed.size()) {
    const uint8_t c = packed[i++];
    if (c < kMaxLiteral) {
      const size_t n = size_t{c} + 1;
      // A literal that claims more bytes than remain means the input was cut short.
      if (packed.size() - i < n) return std::nullopt;
      out.insert(out.end(), packed.begin() + static_cast<std::ptrdiff_t>(i),
                 packed.begin() + static_cast<std::ptrdiff_t>(i + n));
      i += n;
    } else {
      if (i >= packed.size()) return std::nullopt;
      out.insert(out.end(), size_t{c} - 125, packed[i++]);
    }
  }
  return out;
}

void PageSnapshots::Keep(int32_t entry, std::span<const uint8_t> snapshot) {
  Kept& kept = ring_[Slot(entry)];
  kept.entry = entry;
  kept.packed = PackRuns(snapshot);
  kept.packed.shrink_to_fit();
}

bool PageSnapshots::Has(int32_t entry) const {
  const Kept& kept = ring_[Slot(entry)];
  // An empty packed vector counts as nothing kept, so an empty snapshot is never reported as held,
  // and a negative entry never matches.
  return entry >= 0 && kept.entry == entry && !kept.packed.empty();
}

std::optional<std::vector<uint8_t>> PageSnapshots::Snapshot(int32_t entry) const {
  if (!Has(entry)) return std::nullopt;
  return UnpackRuns(ring_[Slot(entry)].packed);
}

void PageSnapshots::DropFrom(int32_t entry) {
  for (Kept& kept : ring_) {
    // Clear passes INT32_MIN, which every entry number is at or above, so it empties every slot.
    if (kept.entry >= entry) {
      kept.entry = -1;
      kept.packed = {};
    }
  }
}

size_t PageSnapshots::PackedBytes() const {
  size_t total = 0;
  for (const Kept& kept : ring_) total += kept.packed.size();
  return total;
}

}  // namespace kv
