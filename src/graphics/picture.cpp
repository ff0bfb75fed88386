#include "graphics/picture.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

#include "base/diag.h"
#include "data/archive_set.h"

namespace kv {

namespace {

uint32_t LE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

uint16_t LE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

Result<Bitmap> Refuse(std::string reason) {
  return Result<Bitmap>::Fail(std::move(reason));
}

// Writes `length` bytes at `out`, each a copy of the byte `distance` back.
// The bytes between the source and `out` repeat with period `distance`, so
// each copy may take as much as has been written since the source.
inline void CopyBack(uint8_t* out, size_t distance, size_t length) {
  const uint8_t* source = out - distance;
  if (distance >= length) {
    std::memcpy(out, source, length);
  } else if (distance == 1) {
    std::memset(out, *source, length);
  } else {
    while (length > 0) {
      size_t n = std::min(length, static_cast<size_t>(out - source));
      std::memcpy(out, source, n);
      out += n;
      length -= n;
    }
  }
}

// Input and output room for a group of eight tokens in the fast loop: the
// control byte and eight 41-byte literal runs in; eight tokens of up to 40
// bytes out, plus what the last one's fixed-size copy may write beyond.
constexpr ptrdiff_t kGroupIn = 1 + 8 * 41;
constexpr ptrdiff_t kGroupOut = 8 * 40 + 40;

// The dictionary stage: fills out[0, outSize) from in[0, inSize). Returns
// nullptr on success, else the reason.
//
// While both buffers have room for a whole group of eight tokens, tokens are
// decoded without further bounds checks, copying fixed sizes (bytes past a
// token's length are overwritten by the tokens after it). Near the ends a
// careful loop takes over that checks every byte.
const char* Unpack(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize) {
  static constexpr const char* kEndsEarly = "payload ends early";
  static constexpr const char* kBeforeStart = "back-reference reaches before the start of the picture";
  const uint8_t* ip = in;
  const uint8_t* const ie = in + inSize;
  uint8_t* op = out;
  uint8_t* const oe = out + outSize;
  unsigned control = 0;
  int bits = 0;
  while (op < oe) {
    while (bits == 0 && ie - ip >= kGroupIn && oe - op >= kGroupOut) {
      control = *ip++;
      if (control == 0) {  // eight literals: the usual lot in noisy pictures
        std::memcpy(op, ip, 8);
        op += 8;
        ip += 8;
        continue;
      }
      for (bits = 8; bits > 0;) {
        --bits;
        const bool coded = control & 0x80;
        control <<= 1;
        const unsigned b1 = *ip++;
        if (!coded) {
          *op++ = static_cast<uint8_t>(b1);
        } else if (b1 < 0x80 && (b1 & 3) == 3) {
          const size_t length = (b1 >> 2) + 9;
          std::memcpy(op, ip, 40);
          op += length;
          ip += length;
        } else if (b1 < 0x80) {
          const size_t distance = (b1 >> 2) + 1;
          if (distance > static_cast<size_t>(op - out)) return kBeforeStart;
          const uint8_t* source = op - distance;
          op[0] = source[0];  // a byte at a time: the source may overlap
          op[1] = source[1];
          op[2] = source[2];
          op[3] = source[3];
          op += (b1 & 3) + 2;
        } else if (b1 < 0xC0) {
          const unsigned b2 = *ip++;
          const size_t distance = ((b1 & 0x3F) << 4 | b2 >> 4) + 1, length = (b2 & 0x0F) + 3;
          if (distance > static_cast<size_t>(op - out)) return kBeforeStart;
          if (distance >= 8) {
            const uint8_t* source = op - distance;
            std::memcpy(op, source, 8);
            std::memcpy(op + 8, source + 8, 8);
            std::memcpy(op + 16, source + 16, 8);
          } else {
            CopyBack(op, distance, length);
          }
          op += length;
        } else {
          const unsigned b2 = ip[0], b3 = ip[1];
          ip += 2;
          const size_t distance = ((b1 & 0x3F) << 8 | b2) + 1;
          size_t length = b3 == 0xFF ? 4096 : b3 == 0xFE ? 1024 : b3 == 0xFD ? 256 : b3 + 3;
          if (distance > static_cast<size_t>(op - out)) return kBeforeStart;
          // Too near the end for the rest of the group: the careful loop
          // finishes it.
          const bool nearEnd = static_cast<ptrdiff_t>(length) > oe - op - kGroupOut;
          length = std::min(length, static_cast<size_t>(oe - op));
          CopyBack(op, distance, length);
          op += length;
          if (nearEnd) break;
        }
      }
    }
    if (op >= oe) break;

    if (bits == 0) {
      if (ip == ie) return kEndsEarly;
      control = *ip++;
      bits = 8;
    }
    --bits;
    const bool coded = control & 0x80;
    control <<= 1;
    if (ip == ie) return kEndsEarly;
    if (!coded) {
      *op++ = *ip++;
      continue;
    }
    const unsigned b1 = *ip++;
    size_t distance, length;
    if (b1 < 0x80) {
      if ((b1 & 3) == 3) {
        length = std::min(static_cast<size_t>((b1 >> 2) + 9), static_cast<size_t>(oe - op));
        if (static_cast<size_t>(ie - ip) < length) return kEndsEarly;
        std::memcpy(op, ip, length);
        op += length;
        ip += length;
        continue;
      }
      distance = (b1 >> 2) + 1;
      length = (b1 & 3) + 2;
    } else if (b1 < 0xC0) {
      if (ip == ie) return kEndsEarly;
      const unsigned b2 = *ip++;
      distance = ((b1 & 0x3F) << 4 | b2 >> 4) + 1;
      length = (b2 & 0x0F) + 3;
    } else {
      if (ie - ip < 2) return kEndsEarly;
      const unsigned b2 = ip[0], b3 = ip[1];
      ip += 2;
      distance = ((b1 & 0x3F) << 8 | b2) + 1;
      length = b3 == 0xFF ? 4096 : b3 == 0xFE ? 1024 : b3 == 0xFD ? 256 : b3 + 3;
    }
    if (distance > static_cast<size_t>(op - out)) return kBeforeStart;
    length = std::min(length, static_cast<size_t>(oe - op));
    CopyBack(op, distance, length);
    op += length;
  }
  return nullptr;
}

// The run-length stage: fills out[0, outSize) from in[0, inSize).
const char* ExpandRuns(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize) {
  const uint8_t* ip = in;
  const uint8_t* const ie = in + inSize;
  uint8_t* op = out;
  uint8_t* const oe = out + outSize;
  while (op < oe) {
    if (ip == ie) return "run-length stream ends early";
    const unsigned c = *ip++;
    if (c < 0x80) {
      size_t length = std::min(static_cast<size_t>(c + 1), static_cast<size_t>(oe - op));
      if (static_cast<size_t>(ie - ip) < length) return "run-length stream ends early";
      std::memcpy(op, ip, length);
      op += length;
      ip += length;
      continue;
    }
    const size_t unit = ((c >> 5) & 3) + 1;
    if (static_cast<size_t>(ie - ip) < 1 + unit) return "run-length stream ends early";
    size_t count = ((c & 0x1F) << 8 | *ip++) + 1;
    const uint8_t* value = ip;
    ip += unit;
    const size_t left = oe - op;
    if (count * unit > left) {
      count = left / unit;
      if (count == 0) return "a run does not fit the end of the picture";
    }
    if (unit == 1) {
      std::memset(op, *value, count);
    } else {
      std::memcpy(op, value, unit);
      CopyBack(op + unit, unit, count * unit - unit);
    }
    op += count * unit;
  }
  return nullptr;
}

void UndoDelta(uint8_t* p, size_t size) {
  for (size_t k = 3; k < size; ++k) p[k] = static_cast<uint8_t>(p[k] + p[k - 3]);
}

std::string Sizes(uint64_t a, const char* what) { return std::to_string(a) + " " + what; }

}  // namespace

uint64_t MaxDictionaryOutput(uint64_t payloadBytes) {
  // Bytes of tokens (with slots for them in their group) to output: whole
  // long references, then a medium or short one from what is left.
  auto tokens = [](uint64_t bytes) {
    constexpr uint64_t kLeftOver[3] = {0, 4, 18};
    return bytes / 3 * 4096 + kLeftOver[bytes % 3];
  };
  constexpr uint64_t kFirstGroup = 1 + 1 + 7 * 3, kGroup = 1 + 8 * 3;
  if (payloadBytes < 2) return 0;
  if (payloadBytes <= kFirstGroup) return 1 + tokens(payloadBytes - 2);
  const uint64_t rest = payloadBytes - kFirstGroup;
  const uint64_t partial = rest % kGroup;
  return 1 + 7 * 4096 + rest / kGroup * 8 * 4096 + (partial == 0 ? 0 : tokens(partial - 1));
}

uint64_t MaxRunLengthOutput(uint64_t streamBytes) {
  // Left over: nothing from one byte, a copy of one from two, and runs of
  // 8192 units of 1, 2 or 3 bytes from three, four or five.
  constexpr uint64_t kLeftOver[6] = {0, 0, 1, 8192, 2 * 8192, 3 * 8192};
  return streamBytes / 6 * 4 * 8192 + kLeftOver[streamBytes % 6];
}

Result<Bitmap> DecodePackedPicture(std::span<const uint8_t> member) {
  if (member.size() < kPackedPictureHeaderSize)
    return Refuse("picture of " + Sizes(member.size(), "bytes is shorter than its 16-byte header"));
  const uint8_t* header = member.data();
  const uint8_t flags = header[2];
  const unsigned bytesPerPixel = header[3];
  const uint64_t payloadSize = LE32(header + 4);
  const uint64_t stageLength = LE32(header + 8);
  const int width = LE16(header + 12), height = LE16(header + 14);
  const bool runLength = flags & kPictureRunLengthFlag;

  if (width == 0 || height == 0)
    return Refuse("picture of " + std::to_string(width) + "x" + std::to_string(height) + " has no pixels");
  const uint64_t rowBytes = static_cast<uint64_t>(width) * 3;
  const uint64_t imageBytes = rowBytes * height;
  const uint64_t rawBytes = static_cast<uint64_t>(width) * height * bytesPerPixel;
  if (rawBytes < imageBytes)
    return Refuse("picture holds fewer bytes than its rows need (" + std::to_string(bytesPerPixel) +
                  " bytes per pixel)");
  if (rawBytes > kMaxPictureBytes)
    return Refuse("picture of " + std::to_string(width) + "x" + std::to_string(height) + " at " +
                  Sizes(bytesPerPixel, "bytes per pixel is implausibly large"));
  if (payloadSize > member.size() - kPackedPictureHeaderSize)
    return Refuse("payload of " + Sizes(payloadSize, "bytes runs past the end of the member (") +
                  Sizes(member.size() - kPackedPictureHeaderSize, "bytes follow the header)"));
  const uint64_t dictionaryBytes = runLength ? stageLength : rawBytes;
  // A header promising more than its bytes can make is damaged, and saying
  // so now spares a large allocation.
  if (dictionaryBytes > MaxDictionaryOutput(payloadSize))
    return Refuse("payload of " + Sizes(payloadSize, "bytes cannot hold ") +
                  Sizes(dictionaryBytes, "bytes; payload ends early"));
  if (runLength && rawBytes > MaxRunLengthOutput(dictionaryBytes))
    return Refuse("run-length stream of " + Sizes(dictionaryBytes, "bytes cannot hold the picture"));
  // Nor does the run-length stage read more than 3 bytes a byte it writes
  // (a last run aside): a longer stream is damage, not slack.
  if (runLength && dictionaryBytes > rawBytes * 3 + 6)
    return Refuse("run-length stream of " + Sizes(dictionaryBytes, "bytes is longer than a picture of ") +
                  Sizes(rawBytes, "bytes can use"));

  Bitmap bitmap(width, height);
  // Rows without padding are the raw image itself: decode straight into them.
  const bool direct = rawBytes == imageBytes && static_cast<uint64_t>(bitmap.Stride()) == rowBytes;
  std::unique_ptr<uint8_t[]> rawBuffer;
  uint8_t* raw = bitmap.Data();
  if (!direct) {
    rawBuffer.reset(new uint8_t[rawBytes]);
    raw = rawBuffer.get();
  }
  const uint8_t* payload = member.data() + kPackedPictureHeaderSize;
  if (runLength) {
    std::unique_ptr<uint8_t[]> stream(new uint8_t[dictionaryBytes]);
    if (const char* error = Unpack(payload, payloadSize, stream.get(), dictionaryBytes)) return Refuse(error);
    if (const char* error = ExpandRuns(stream.get(), dictionaryBytes, raw, rawBytes)) return Refuse(error);
  } else {
    if (const char* error = Unpack(payload, payloadSize, raw, rawBytes)) return Refuse(error);
  }
  if (flags & kPictureDeltaFlag) UndoDelta(raw, imageBytes);
  if (!direct)
    for (int y = 0; y < height; ++y) std::memcpy(bitmap.Row(y), raw + y * rowBytes, rowBytes);

  return bitmap;
}

bool PictureLoader::PictureExists(std::string_view name) const {
  if (archives_.jpegPictures.Lookup(name) >= 0) return true;
  for (const auto& archive : archives_.pictures)
    if (archive.Lookup(name) >= 0) return true;
  return false;
}

void PictureLoader::DropOldest() const {
  cachedBytes_ -= cache_.back().picture.Bytes();
  cache_.pop_back();
}

bool PictureLoader::MakeRoom(size_t bytes, const Bitmap& replaced) const {
  auto fits = [&] { return Bitmap::LiveBytes() - std::min(replaced.Bytes(), Bitmap::LiveBytes()) + bytes <= memoryBudget_; };
  while (!fits() && !cache_.empty()) DropOldest();
  for (const Releaser& release : releasers_)
    while (!fits() && release()) {
    }
  return fits();
}

bool PictureLoader::LoadPicture(std::string_view name, Bitmap& bitmap) const {
  const ArchiveIndex* searched[] = {&archives_.jpegPictures, &archives_.pictures[2], &archives_.pictures[1],
                                    &archives_.pictures[0]};
  auto refuse = [&](const ArchiveIndex* archive, int width, int height, size_t bytes) {
    DiagnosticF("picture %.*s in %s: %dx%d (%zu MiB) does not fit the %zu MiB the engine gives pictures",
                static_cast<int>(name.size()), name.data(), archive->path.c_str(), width, height, bytes >> 20,
                memoryBudget_ >> 20);
    return false;
  };
  auto tooLarge = [&](const ArchiveIndex* archive, int width, int height) {
    DiagnosticF("picture %.*s in %s: %dx%d is larger than the engine shows (at most %d pixels a side)",
                static_cast<int>(name.size()), name.data(), archive->path.c_str(), width, height, kMaxPictureSide);
    return false;
  };
  for (const ArchiveIndex* archive : searched) {
    const int position = archive->Lookup(name);
    if (position < 0) continue;
    for (auto kept = cache_.begin(); kept != cache_.end(); ++kept) {
      if (kept->archive != archive || kept->position != position) continue;
      cache_.splice(cache_.begin(), cache_, kept);
      // The copy costs its bytes too (the kept one stays, most recent now).
      const Bitmap& picture = cache_.front().picture;
      if (!MakeRoom(picture.Bytes(), bitmap)) return refuse(archive, picture.Width(), picture.Height(), picture.Bytes());
      bitmap = cache_.front().picture;
      return true;
    }
    auto member = ReadMember(*archive, position);
    if (!member) return false;  // ReadMember has said why
    // A packed picture's header gives its size: one larger than the engine
    // shows is refused, and room is made before it is decoded, so a refused
    // one never takes its memory even for a moment.
    if (archive != &archives_.jpegPictures && member->size() >= kPackedPictureHeaderSize) {
      const int width = (*member)[12] | (*member)[13] << 8, height = (*member)[14] | (*member)[15] << 8;
      if (width > kMaxPictureSide || height > kMaxPictureSide) return tooLarge(archive, width, height);
      const size_t bytes = static_cast<size_t>((width * 3 + 3) & ~3) * static_cast<size_t>(height);
      if (!MakeRoom(bytes, bitmap)) return refuse(archive, width, height, bytes);
    }
    Result<Bitmap> decoded = archive == &archives_.jpegPictures ? DecodeJpeg(*member) : DecodePackedPicture(*member);
    if (!decoded.ok()) {
      DiagnosticF("picture %.*s in %s: %s", static_cast<int>(name.size()), name.data(), archive->path.c_str(),
                  decoded.error().c_str());
      return false;
    }
    // A JPEG's size is known once it is decoded; it counts already.
    const Bitmap& picture = decoded.value();
    if (picture.Width() > kMaxPictureSide || picture.Height() > kMaxPictureSide)
      return tooLarge(archive, picture.Width(), picture.Height());
    if (!MakeRoom(0, bitmap)) return refuse(archive, picture.Width(), picture.Height(), picture.Bytes());
    bitmap = std::move(decoded).value();
    const size_t bytes = bitmap.Bytes();
    // A kept copy doubles what the picture holds; one that does not fit
    // the memory budget beside the picture is not kept.
    if (bytes <= cacheBudget_ && MakeRoom(bytes, Bitmap())) {
      while (cachedBytes_ + bytes > cacheBudget_) DropOldest();
      cache_.push_front({archive, position, bitmap});
      cachedBytes_ += bytes;
    }
    return true;
  }
  return false;
}

void PictureLoader::Forget() const {
  cache_.clear();
  cachedBytes_ = 0;
}

}  // namespace kv
