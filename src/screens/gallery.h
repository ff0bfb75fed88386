#pragma once
// The gallery's unlock state: which pictures have been seen (2000 bits kept
// in the global save data), the list of the gallery's picture names whose
// index is each picture's bit, and what a view's entries show from them —
// a cover while nothing of an entry was seen, a half cover while part of it
// was, the thumbnail itself once all of it was — with the completion
// percentage drawn on a gallery's pages.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "screens/view_definition.h"

namespace kv {

class BitArray;

// Bits past this are never set and never seen (the file keeps 2048).
inline constexpr int kSeenPictureBits = 2000;

bool IsPictureSeen(const BitArray& seen, int index);
void MarkPictureSeen(BitArray& seen, int index);

// The picture names of the view "VIEW_1", upper-cased, in number order.
class GalleryList {
 public:
  void Assign(std::vector<std::string> names);
  int size() const { return static_cast<int>(names_.size()); }
  const std::vector<std::string>& names() const { return names_; }
  // The first index of `upperName`, or -1.
  int IndexOf(std::string_view upperName) const;

 private:
  std::vector<std::string> names_;
  std::unordered_map<std::string, int> index_;
};

enum EntryState : uint8_t { EntryNone = 0, EntryLocked = 1, EntryHalf = 2, EntryOpen = 3 };

struct GalleryUnlock {
  // Per page, entries 1..50: an EntryState (a music list's entries are
  // EntryHalf: selectable, without cover).
  std::vector<std::array<uint8_t, kViewEntries + 1>> states;
  int total = 0;  // gallery: pictures; scene list: entries
  int seen = 0;
};

// Works out every entry's state. Gallery pictures are numbered from
// `pictureBase` on. Without a half cover (`plate2Missing`) an entry with any
// picture seen counts as seen whole, and all its pictures are marked seen.
// A scene entry is open while its global flag is set.
GalleryUnlock UnlockView(const ViewDefinition& view, int pictureBase, bool plate2Missing, BitArray& seenPictures,
                         const BitArray& globalFlags);

// The three digits of the percentage, left to right; -1 where none is
// drawn. 100 when everything (or nothing at all) was there to be seen.
std::array<int, 3> PercentDigits(int seen, int total);

}  // namespace kv
