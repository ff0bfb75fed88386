#pragma once
// Pictures: the members of the picture archives, decoded into 24-bit bitmaps.
//
// kv_gjp.kvl holds plain JPEG files. kv_gra.kvl, kv_gra2.kvl and kv_gra3.kvl
// hold packed pictures, laid out as follows (multi-byte fields little-endian):
//
//   offset size
//        0    2  not interpreted
//        2    1  flags: 0x40 a run-length stage follows the dictionary stage;
//                0x80 the delta filter was applied; bits 0-5 are ignored
//        3    1  bytes per pixel (3 in every picture the engine draws)
//        4    4  payload size: the number of bytes that follow the header
//        8    4  with flag 0x40, the length T of the dictionary stage's output
//                (the run-length stream); ignored otherwise
//       12    2  width
//       14    2  height
//       16    -  the payload: the dictionary-coded stream
//
// The raw image is R = width x height x bytes-per-pixel bytes: rows from the
// top down, width x 3 bytes each with nothing between them, every pixel blue,
// green, red. Bytes per pixel only sizes R; the filter and the rows always
// take pixels as 3 bytes. Fewer than 3 leaves R short of the rows and is an
// error; more than 3 makes R longer and only its first width x height x 3
// bytes become rows.
//
// Decoding runs the stages in order:
//
// 1. Dictionary stage, producing exactly T bytes (T = R without flag 0x40).
//    A control byte's bits, most significant first, say what each of the
//    next eight tokens is; after the eighth the next payload byte is the new
//    control byte. A clear bit is a literal: one payload byte is copied. A
//    set bit is a coded token, decided by its first byte b1:
//      b1 < 0x80, b1 & 3 == 3   literal run: the next (b1 >> 2) + 9 bytes
//                               (9..40) are copied
//      b1 < 0x80 otherwise      back-reference, distance (b1 >> 2) + 1
//                               (1..32), length (b1 & 3) + 2 (2..4)
//      0x80 <= b1 < 0xC0, b2    distance ((b1 & 0x3F) << 4 | b2 >> 4) + 1
//                               (1..1024), length (b2 & 0x0F) + 3 (3..18)
//      b1 >= 0xC0, b2, b3       distance ((b1 & 0x3F) << 8 | b2) + 1
//                               (1..16384), length b3 + 3 (3..255), except
//                               b3 = 0xFD: 256, 0xFE: 1024, 0xFF: 4096
//    A back-reference copies byte by byte from `distance` bytes back, so a
//    distance shorter than the length repeats the latest bytes. The stage
//    stops once T bytes are out; what a last token would add beyond T is
//    dropped, and the payload needs to hold only the bytes that are kept.
// 2. Run-length stage (flag 0x40), turning those T bytes into R. A byte
//    c < 0x80 copies the next c + 1 bytes (1..128). A byte c >= 0x80 and a
//    byte n make a run: count ((c & 0x1F) << 8 | n) + 1 (1..8192) of a unit
//    of ((c >> 5) & 3) + 1 bytes (1..4) that follows. A run reaching past R
//    is cut to the whole units that fit; a copy reaching past R to the bytes
//    that fit.
// 3. Delta filter (flag 0x80): in each of the three byte lanes (every third
//    byte from byte 0, 1 and 2) each byte has the previous decoded byte of
//    its lane added, modulo 256, running on across row ends.
//
// A damaged picture is refused with a reason, never partly decoded: a header
// or payload shorter than it says, a width or height of 0, a raw image above
// kMaxPictureBytes, a back-reference before the first byte, a run-length
// stream that ends early, is longer than 3R + 6 bytes (more than the stage
// can read) or has a run of which not one unit fits.
//
// Sizes are believed only as far as the bytes can make them, checked before
// anything is allocated: T no more than MaxDictionaryOutput(payload size) and,
// with the run-length stage, R no more than MaxRunLengthOutput(T). So the
// picture a member declares is bounded by the member's size.

#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bitmap.h"
#include "base/result.h"

namespace kv {

struct ArchiveIndex;
struct ArchiveSet;

inline constexpr size_t kPackedPictureHeaderSize = 16;
inline constexpr uint8_t kPictureRunLengthFlag = 0x40;
inline constexpr uint8_t kPictureDeltaFlag = 0x80;
// Above this a picture is taken as damaged rather than drawn (64 MiB, far
// beyond any stage-sized picture).
inline constexpr uint64_t kMaxPictureBytes = 64u << 20;
// Nor does the loader take a picture wider or taller than this (the format
// allows 65535): the stage is 800 x 600, and the tallest scrolled pictures
// of real games are a few thousand rows.
inline constexpr int kMaxPictureSide = 8192;

// The most bytes of pixels all bitmaps together may hold when a picture is
// loaded (Bitmap::LiveBytes: the stage and its layers, every cache, the
// screens' pictures). A game's pictures take a few tens of megabytes; a
// game whose small members decode to huge pictures would otherwise hold
// gigabytes. Kept pictures go first to make room, least recently used
// first; a picture that still does not fit is refused with a message.
inline constexpr size_t kPictureMemoryBudget = 240u << 20;

// The most bytes the dictionary stage can make from `payloadBytes`: a
// control byte, a literal (nothing is there to refer back to yet), then
// three-byte references of 4096 bytes, eight to each later control byte,
// and what the bytes left over can add (a two-byte reference makes 18, a
// one-byte one 4).
uint64_t MaxDictionaryOutput(uint64_t payloadBytes);
// The most bytes the run-length stage can make from `streamBytes`: runs of
// 8192 four-byte units from six bytes each, and what the bytes left over can
// add.
uint64_t MaxRunLengthOutput(uint64_t streamBytes);

// Pure functions over a member's bytes; they never read or write outside
// their buffers. A JPEG that does not decode completely (truncated data
// included) gives no picture.
Result<Bitmap> DecodePackedPicture(std::span<const uint8_t> member);
Result<Bitmap> DecodeJpeg(std::span<const uint8_t> member);

// Decoded pictures kept for their next use, most recent first, up to this
// many bytes of pixels (about twenty stage-sized pictures). Skipping through
// read pages shows the same few backgrounds again and again; decoding each
// one anew was most of the time a skipped page took.
inline constexpr size_t kPictureCacheBytes = 32u << 20;

// Finds pictures by name in a game's picture archives.
class PictureLoader {
 public:
  explicit PictureLoader(const ArchiveSet& archives, size_t cacheBytes = kPictureCacheBytes,
                         size_t memoryBudget = kPictureMemoryBudget)
      : archives_(archives), cacheBudget_(cacheBytes), memoryBudget_(memoryBudget) {}

  // Something else that keeps pictures it can let go of (the standing
  // pictures the stage keeps but does not show): called when a picture does
  // not fit the budget, it releases its least recently used one and says
  // whether it had one.
  using Releaser = std::function<bool()>;
  void AddReleaser(Releaser releaser) { releasers_.push_back(std::move(releaser)); }

  // Searches kv_gjp, then kv_gra3, kv_gra2, kv_gra; the first archive whose
  // index holds the name (any case) supplies the member. Not found, or a
  // member that cannot be read or decoded: false, and `bitmap` is left as it
  // was (a damaged member is reported through Diagnostic). Decoded pictures
  // are kept (kPictureCacheBytes); a damaged member is read again each time,
  // so each use reports it.
  bool LoadPicture(std::string_view name, Bitmap& bitmap) const;
  // Whether any of those indexes holds the name; reads no data.
  bool PictureExists(std::string_view name) const;
  // Drops the kept pictures: the archives were opened again and their
  // members may have changed.
  void Forget() const;
  // Bytes of pixels kept now.
  size_t CachedBytes() const { return cachedBytes_; }

 private:
  struct Cached {
    const ArchiveIndex* archive;
    int position;
    Bitmap picture;
  };
  // Makes room for `bytes` more (replacing `replaced`), letting kept
  // pictures go; false when even then they do not fit.
  bool MakeRoom(size_t bytes, const Bitmap& replaced) const;
  void DropOldest() const;

  const ArchiveSet& archives_;
  size_t cacheBudget_;
  size_t memoryBudget_;
  std::vector<Releaser> releasers_;
  // Engine thread only, as every caller is.
  mutable std::list<Cached> cache_;
  mutable size_t cachedBytes_ = 0;
};

}  // namespace kv
