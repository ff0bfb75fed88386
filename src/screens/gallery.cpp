/*
 * Works out the gallery's unlock state. Seen-picture bits are read and set only within the first
 * kSeenPictureBits. GalleryList maps upper-cased picture names to their bit index. UnlockView
 * derives each view entry's cover state and the seen and total counts, and it can also set bits
 * when plate2Missing. PercentDigits turns those counts into the digits drawn.
 */
#include "screens/gallery.h"

#include "core/variables.h"

namespace kv {

bool IsPictureSeen(const BitArray& seen, int index) {
  return index >= 0 && index < kSeenPictureBits && seen.Get(index);
}

void MarkPictureSeen(BitArray& seen, int index) {
  if (index >= 0 && index < kSeenPictureBits) seen.Set(index, true);
}

void GalleryList::Assign(std::vector<std::string> names) {
  names_ = std::move(names);
  index_.clear();
  // emplace leaves an existing key alone, so a repeated name keeps its first index.
  for (size_t i = 0; i < names_.size(); ++i) index_.emplace(names_[i], static_cast<int>(i));
}

int GalleryList::IndexOf(std::string_view upperName) const {
  const auto it = index_.find(std::string(upperName));
  return it == index_.end() ? -1 : it->second;
}

GalleryUnlock UnlockView(const ViewDefinition& view, int pictureBase, bool plate2Missing, BitArray& seenPictures,
                         const BitArray& globalFlags) {
  GalleryUnlock u;
  u.states.assign(view.pages.size(), {});
  for (size_t p = 0; p < view.pages.size(); ++p) {
    // Entries are numbered 1 to kViewEntries; slot 0 of each state array stays EntryNone.
    for (int n = 1; n <= kViewEntries; ++n) {
      const ViewEntry& e = view.pages[p].entries[n];
      if (!e.present) continue;
      uint8_t& state = u.states[p][n];
      switch (view.type) {
        case ViewGallery: {
          const int k = static_cast<int>(e.pictures.size());
          const int first = pictureBase + e.firstPicture;
          int j = 0;
          for (int i = 0; i < k; ++i) j += IsPictureSeen(seenPictures, first + i);
          // Example: an entry of 3 pictures with 1 seen and no half cover marks all 3 as seen, and
          // j becomes 3, so the entry is open.
          if (plate2Missing && j > 0) {
            for (int i = 0; i < k; ++i) MarkPictureSeen(seenPictures, first + i);
            j = k;
          }
          u.total += k;
          u.seen += j;
          state = j == 0 ? EntryLocked : j == k ? EntryOpen : EntryHalf;
          break;
        }
        case ViewSceneList:
          u.total += 1;
          state = EntryLocked;
          if (globalFlags.Get(e.flag)) {
            u.seen += 1;
            state = EntryOpen;
          }
          break;
        case ViewMusicList:
          // Music entries add nothing to total or seen.
          state = EntryHalf;
          break;
        default:
          break;
      }
    }
  }
  return u;
}

std::array<int, 3> PercentDigits(int seen, int total) {
  if (seen < total) {
    // The product is taken in 64 bits to avoid overflow. 37 of 40 gives 92, or {-1, 9, 2}, and 3
    // of 40 gives 7, or {-1, -1, 7}. q stays below 100 here.
    const int q = static_cast<int>(static_cast<int64_t>(seen) * 100 / total);
    return {-1, q > 9 ? q / 10 : -1, q % 10};
  }
  // seen >= total also covers a total of 0, which is drawn as 100.
  return {1, 0, 0};
}

}  // namespace kv
