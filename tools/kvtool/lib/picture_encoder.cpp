/*
 * Turns 24-bit bitmaps into packed picture members and reads PNG files into such bitmaps.
 * EncodePackedPicture copies the rows into one buffer. It can replace each byte by its difference
 * from the byte three earlier and can pass the buffer through EncodeRuns, then hands it to
 * DictionaryEncoder. That encoder takes matches per position from Find, which fills its hash
 * chains lazily and in increasing order, picks the cheapest token sequence for each stretch and
 * emits it through TokenWriter, which interleaves control bits with token bytes. ParsePng drives
 * libpng from memory, and DecodePng catches libpng errors through setjmp.
 */
#include "picture_encoder.h"

#include <png.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <span>

#include "base/files.h"
#include "graphics/picture.h"

namespace kv::tool {

namespace {

// ---------------------------------------------------------------------------
// Dictionary stage.

constexpr size_t kWindow = 16384;       // farthest distance a token can say
constexpr size_t kMaxMatch = 4096;      // longest length a token can say
// A short reference is one byte, (distance - 1) << 2 | (length - 2): distance 32 gives 31 << 2 =
// 124, so the top bit stays clear, and lengths 2 to 4 leave the low bits at 0 to 2, keeping 3 for
// literal runs.
constexpr size_t kShortMaxDistance = 32;
constexpr size_t kShortMaxLength = 4;
// A medium reference is 0x80 with the top six bits of distance - 1, then its low four bits beside
// length - 3; distance 1024 and length 18 give 63 and 15, the limits of those fields.
constexpr size_t kMediumMaxDistance = 1024;
constexpr size_t kMediumMaxLength = 18;
// The multiplicative hash of three bytes keeps this many top bits, so head_ has 65536 chains.
constexpr int kHashBits = 16;
constexpr int kChainDepth = 128;
// A match this long is taken at once instead of being weighed against others:
// it keeps flat areas linear, and costs next to nothing in compression.
constexpr size_t kNiceLength = 64;
// The parse is optimised over stretches of this many bytes.
constexpr size_t kSegment = 4096;

// Token prices in bits, the control bit included.
constexpr uint32_t kLiteralBits = 9, kShortBits = 9, kMediumBits = 17, kLongBits = 25;

// The longest length one long back-reference can say for a match of `length`.
size_t LongLength(size_t length) {
  // The long form says 3 to 255 directly and 256, 1024 or 4096 as special codes, so a longer match
  // is cut to the largest of these not above it: 700 becomes 256, and the other 444 bytes are
  // looked up again from the new position.
  return length >= 4096 ? 4096 : length >= 1024 ? 1024 : length >= 256 ? 256 : length;
}

// Writes tokens and their control bytes. Literals are held back so that
// stretches of ten or more can go out as literal runs (a bit a byte less).
class TokenWriter {
 public:
  TokenWriter(std::span<const uint8_t> input, std::vector<uint8_t>& out) : input_(input), out_(out) {}

  // Only records positions, so between flushes the calls must name consecutive bytes: a flush
  // copies pendingCount_ bytes from pendingStart_.
  void Literal(size_t position) {
    if (pendingCount_ == 0) pendingStart_ = position;
    ++pendingCount_;
  }

  // Pending literals go out first to keep input order. The first byte's top bits tell the form: 0
  // for short, 10 for medium, 11 for long.
  void Reference(size_t distance, size_t length) {
    FlushLiterals();
    Bit(true);
    const unsigned v = static_cast<unsigned>(distance - 1);
    if (distance <= kShortMaxDistance && length <= kShortMaxLength) {
      out_.push_back(static_cast<uint8_t>(v << 2 | (length - 2)));
    } else if (distance <= kMediumMaxDistance && length <= kMediumMaxLength) {
      out_.push_back(static_cast<uint8_t>(0x80 | v >> 4));
      out_.push_back(static_cast<uint8_t>((v & 0x0F) << 4 | (length - 3)));
    } else {
      // Six distance bits here and eight in the next byte hold distance - 1 up to 16383; the third
      // byte is length - 3 up to length 255, with 0xFD, 0xFE and 0xFF for 256, 1024 and 4096.
      out_.push_back(static_cast<uint8_t>(0xC0 | v >> 8));
      out_.push_back(static_cast<uint8_t>(v & 0xFF));
      out_.push_back(length == 4096 ? 0xFF : length == 1024 ? 0xFE : length == 256 ? 0xFD
                                                                                     : static_cast<uint8_t>(length - 3));
    }
  }

  // Ten or more pending literals go out as runs of up to 40 bytes, one control bit and one header
  // byte each instead of a bit per byte: 45 pending become a run of 40 and five single literals,
  // 50 become runs of 40 and 10. The header (n - 9) << 2 | 3 stays below 0x80 and differs from a
  // short reference by its low bits.
  void FlushLiterals() {
    size_t p = pendingStart_, left = pendingCount_;
    while (left >= 10) {
      const size_t n = std::min<size_t>(left, 40);
      Bit(true);
      out_.push_back(static_cast<uint8_t>((n - 9) << 2 | 3));
      out_.insert(out_.end(), input_.begin() + p, input_.begin() + p + n);
      p += n;
      left -= n;
    }
    for (; left > 0; --left, ++p) {
      Bit(false);
      out_.push_back(input_[p]);
    }
    pendingCount_ = 0;
  }

 private:
  // When the last control byte has used all eight bits, a new one is reserved at the current end,
  // so each control byte precedes the tokens it describes; bits fill from 0x80 down, and bits_
  // starting at 8 opens one for the first token.
  void Bit(bool set) {
    if (bits_ == 8) {
      control_ = out_.size();
      out_.push_back(0);
      bits_ = 0;
    }
    if (set) out_[control_] |= static_cast<uint8_t>(0x80 >> bits_);
    ++bits_;
  }

  std::span<const uint8_t> input_;
  std::vector<uint8_t>& out_;
  size_t control_ = 0;
  int bits_ = 8;
  size_t pendingStart_ = 0, pendingCount_ = 0;
};

class DictionaryEncoder {
 public:
  // `rowBytes`, when not 0, is the length of a pixel row in `data`.
  DictionaryEncoder(std::span<const uint8_t> data, size_t rowBytes)
      : data_(data), head_(size_t{1} << kHashBits, -1), prev_(kWindow, -1) {
    // Find tries the bytes one and two pixel rows back directly; 0 turns this off.
    if (rowBytes > 0) rowDistances_ = {rowBytes, 2 * rowBytes};
  }

  // steps[k] holds the cheapest known way to reach pos + k in this segment. Each position is
  // relaxed with a literal at 9 bits and with every length of its short, medium and long match at
  // 9, 17 and 25 bits: three bytes by a medium match cost 17 against 27 as literals.
  std::vector<uint8_t> Encode() {
    std::vector<uint8_t> out;
    out.reserve(data_.size() / 2 + 64);
    TokenWriter writer(data_, out);
    std::vector<Step> steps(kSegment + 1);
    std::vector<size_t> path;
    size_t pos = 0;
    while (pos < data_.size()) {
      const size_t end = std::min(data_.size(), pos + kSegment);
      // Resets only the end - pos + 1 entries this segment uses.
      for (size_t k = 0; k <= end - pos; ++k) steps[k].cost = UINT32_MAX;
      steps[0].cost = 0;
      size_t stop = end;
      Matches nice;
      for (size_t i = pos; i < end; ++i) {
        const Matches m = Find(i);
        // A match of at least kNiceLength ends the search at i: the cheapest path to i is written,
        // the match follows as one long reference, and the next segment starts after it. Every
        // long length relaxed below is therefore under 64, which the long form says as is.
        if (m.longLength >= kNiceLength) {
          stop = i;
          nice = m;
          break;
        }
        // room keeps every step inside the segment.
        const size_t k = i - pos, room = end - i;
        const uint32_t base = steps[k].cost;
        Relax(steps, k + 1, base + kLiteralBits, 1, 0);
        for (size_t l = 2; l <= std::min(m.shortLength, room); ++l) Relax(steps, k + l, base + kShortBits, l, m.shortDistance);
        for (size_t l = 3; l <= std::min(m.mediumLength, room); ++l)
          Relax(steps, k + l, base + kMediumBits, l, m.mediumDistance);
        for (size_t l = 3; l <= std::min(m.longLength, room); ++l) Relax(steps, k + l, base + kLongBits, l, m.longDistance);
      }
      // Walk the cheapest path back from `stop`, then write it forwards.
      path.clear();
      // Each position is reachable, because a literal links it to the next, so the walk back
      // always arrives at 0.
      for (size_t k = stop - pos; k > 0; k -= steps[k].length) path.push_back(k);
      for (auto it = path.rbegin(); it != path.rend(); ++it) {
        const Step& step = steps[*it];
        if (step.distance == 0) writer.Literal(pos + *it - 1);
        else writer.Reference(step.distance, step.length);
      }
      // Without a nice match stop is end; with one, pos moves past the part LongLength lets one
      // reference say.
      pos = stop;
      if (nice.longLength > 0) {
        const size_t length = LongLength(nice.longLength);
        writer.Reference(nice.longDistance, length);
        pos += length;
      }
    }
    writer.FlushLiterals();
    return out;
  }

 private:
  struct Step {
    uint32_t cost;
    uint16_t length;
    uint16_t distance;  // 0: a literal
  };

  // The best match in each distance class at one position: the longest,
  // and the nearest of equally long ones.
  struct Matches {
    size_t shortLength = 0, shortDistance = 0;
    size_t mediumLength = 0, mediumDistance = 0;
    size_t longLength = 0, longDistance = 0;
  };

  static void Relax(std::vector<Step>& steps, size_t k, uint32_t cost, size_t length, size_t distance) {
    if (cost < steps[k].cost) steps[k] = {cost, static_cast<uint16_t>(length), static_cast<uint16_t>(distance)};
  }

  uint32_t Hash(size_t i) const {
    const uint32_t v = data_[i] | data_[i + 1] << 8 | data_[i + 2] << 16;
    return (v * 2654435761u) >> (32 - kHashBits);
  }

  // Adds every position before `end` to the hash chains.
  void InsertUpTo(size_t end) {
    // The last two positions cannot start a three-byte hash and are skipped, but inserted_ still
    // moves to end; with fewer than three bytes nothing is inserted.
    const size_t last = data_.size() >= 3 ? std::min(end, data_.size() - 2) : 0;
    for (; inserted_ < last; ++inserted_) {
      const uint32_t h = Hash(inserted_);
      prev_[inserted_ & (kWindow - 1)] = head_[h];
      head_[h] = static_cast<int32_t>(inserted_);
    }
    inserted_ = std::max(inserted_, end);
  }

  // Compares eight bytes at a time; for little-endian 64-bit loads the lowest set bit of the XOR,
  // divided by eight, is the index of the first differing byte. The caller's limit keeps both
  // ranges inside data_.
  size_t MatchLength(size_t earlier, size_t i, size_t limit) const {
    const uint8_t* a = data_.data() + earlier;
    const uint8_t* b = data_.data() + i;
    size_t n = 0;
    while (n + 8 <= limit) {
      uint64_t x, y;
      std::memcpy(&x, a + n, 8);
      std::memcpy(&y, b + n, 8);
      if (x != y) return n + (__builtin_ctzll(x ^ y) >> 3);
      n += 8;
    }
    while (n < limit && a[n] == b[n]) ++n;
    return n;
  }

  Matches Find(size_t i) {
    InsertUpTo(i);
    Matches m;
    const size_t limit = std::min(kMaxMatch, data_.size() - i);
    if (limit < 2) return m;
    const uint8_t* d = data_.data();
    const size_t shortLimit = std::min(kShortMaxLength, limit);
    // The 32 nearest distances are tested directly, nearest first; a match only replaces a
    // strictly shorter one, so the nearest of equal length stays, and reaching shortLimit ends the
    // scan.
    for (size_t distance = 1; distance <= std::min(kShortMaxDistance, i); ++distance) {
      if (d[i - distance] != d[i] || d[i - distance + 1] != d[i + 1]) continue;
      size_t length = 2;
      while (length < shortLimit && d[i - distance + length] == d[i + length]) ++length;
      if (length > m.shortLength) {
        m.shortLength = length;
        m.shortDistance = distance;
        if (length == shortLimit) break;
      }
    }
    // The hash chains need three bytes.
    if (limit < 3) return m;
    int32_t candidate = head_[Hash(i)];
    for (int depth = 0; candidate >= 0 && depth < kChainDepth; ++depth) {
      const size_t distance = i - static_cast<size_t>(candidate);
      if (distance > kWindow) break;
      const bool wantMedium = distance <= kMediumMaxDistance && m.mediumLength < kMediumMaxLength;
      // A candidate can only beat the current long match if it also agrees at offset longLength,
      // so that byte is checked before the full comparison unless a medium match is still wanted.
      if (wantMedium || d[candidate + m.longLength] == d[i + m.longLength]) {
        const size_t length = MatchLength(candidate, i, limit);
        if (length >= 3) {
          if (wantMedium && std::min(length, kMediumMaxLength) > m.mediumLength) {
            m.mediumLength = std::min(length, kMediumMaxLength);
            m.mediumDistance = distance;
          }
          if (length > m.longLength) {
            m.longLength = length;
            m.longDistance = distance;
            if (length == limit) break;
          }
        }
      }
      candidate = prev_[candidate & (kWindow - 1)];
    }
    // The pixel rows above: in flat areas the chains fill up with the
    // nearest positions and never reach them.
    for (size_t distance : rowDistances_) {
      // Rows are tried nearer first and stop once one lies before the data or beyond the window,
      // or once no longer match is possible.
      if (distance > i || distance > kWindow || m.longLength == limit) break;
      const size_t length = MatchLength(i - distance, i, limit);
      if (length < 3) continue;
      if (distance <= kMediumMaxDistance && std::min(length, kMediumMaxLength) > m.mediumLength) {
        m.mediumLength = std::min(length, kMediumMaxLength);
        m.mediumDistance = distance;
      }
      if (length > m.longLength) {
        m.longLength = length;
        m.longDistance = distance;
      }
    }
    return m;
  }

  std::span<const uint8_t> data_;
  std::vector<int32_t> head_;
  std::vector<int32_t> prev_;  // by position modulo the window
  size_t inserted_ = 0;
  std::vector<size_t> rowDistances_;
};

// ---------------------------------------------------------------------------
// Run-length stage: runs of a repeated 1- to 4-byte unit where they save
// bytes, literal blocks of up to 128 between them.

constexpr size_t kMaxRunCount = 8192;
constexpr size_t kMaxLiteralBlock = 128;

// The output is a series of blocks: a byte below 0x80 holding n - 1 then n literal bytes, or two
// header bytes and one unit for a run.
std::vector<uint8_t> EncodeRuns(std::span<const uint8_t> data) {
  std::vector<uint8_t> out;
  out.reserve(data.size() + data.size() / kMaxLiteralBlock + 16);
  size_t literalStart = 0;
  auto flush = [&](size_t end) {
    while (literalStart < end) {
      const size_t n = std::min(kMaxLiteralBlock, end - literalStart);
      out.push_back(static_cast<uint8_t>(n - 1));
      out.insert(out.end(), data.begin() + literalStart, data.begin() + literalStart + n);
      literalStart += n;
    }
  };
  size_t p = 0;
  while (p < data.size()) {
    size_t bestUnit = 0, bestCount = 0;
    long bestGain = 1;  // a run must save more than the literal block it may split
    // Each unit size is measured by how far bytes keep equalling the byte one unit back; only a
    // strictly larger gain replaces the best, so ties keep the smaller unit.
    for (size_t unit = 1; unit <= 4; ++unit) {
      if (p + 2 * unit > data.size()) break;
      const size_t limit = std::min(data.size(), p + kMaxRunCount * unit);
      size_t j = p + unit;
      while (j < limit && data[j] == data[j - unit]) ++j;
      const size_t count = (j - p) / unit;
      // A run costs two header bytes plus one unit for count * unit bytes: five equal bytes give 5
      // - 3 = 2 and become a run, four give 1 and stay literal.
      const long gain = static_cast<long>(count * unit) - static_cast<long>(2 + unit);
      if (count >= 2 && gain > bestGain) {
        bestGain = gain;
        bestUnit = unit;
        bestCount = count;
      }
    }
    if (bestUnit == 0) {
      ++p;
      continue;
    }
    flush(p);
    const size_t c = bestCount - 1;
    // The top bit marks a run, bits 5 and 6 hold unit - 1, and the low five bits with the next
    // byte hold count - 1, up to 8191.
    out.push_back(static_cast<uint8_t>(0x80 | (bestUnit - 1) << 5 | c >> 8));
    out.push_back(static_cast<uint8_t>(c & 0xFF));
    out.insert(out.end(), data.begin() + p, data.begin() + p + bestUnit);
    p += bestCount * bestUnit;
    literalStart = p;
  }
  flush(data.size());
  return out;
}

void PutLE16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void PutLE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

bool Encodable(int width, int height) {
  return width > 0 && height > 0 && width <= 0xFFFF && height <= 0xFFFF &&
         static_cast<uint64_t>(width) * height * 3 <= kMaxPictureBytes;
}

}  // namespace

std::vector<uint8_t> EncodePackedPicture(const Bitmap& bitmap, bool runLength, bool delta) {
  const int width = bitmap.Width(), height = bitmap.Height();
  if (!Encodable(width, height)) return {};
  const size_t rowBytes = static_cast<size_t>(width) * 3;
  std::vector<uint8_t> raw(rowBytes * height);
  for (int y = 0; y < height; ++y) std::memcpy(raw.data() + y * rowBytes, bitmap.Row(y), rowBytes);
  if (delta)
    for (size_t k = raw.size() - 1; k >= 3; --k) raw[k] = static_cast<uint8_t>(raw[k] - raw[k - 3]);
  if (runLength) raw = EncodeRuns(raw);
  // Runs shift the bytes, so rows line up only without them.
  std::vector<uint8_t> payload = DictionaryEncoder(raw, runLength ? 0 : rowBytes).Encode();

  // Flags at byte 2, the value 3 at byte 3, then little-endian payload size, size of the
  // dictionary input (after the run stage), width and height; bytes 0 and 1 stay zero here.
  std::vector<uint8_t> member(kPackedPictureHeaderSize);
  member[2] = static_cast<uint8_t>((runLength ? kPictureRunLengthFlag : 0) | (delta ? kPictureDeltaFlag : 0));
  member[3] = 3;
  PutLE32(&member[4], static_cast<uint32_t>(payload.size()));
  PutLE32(&member[8], static_cast<uint32_t>(raw.size()));
  PutLE16(&member[12], static_cast<uint32_t>(width));
  PutLE16(&member[14], static_cast<uint32_t>(height));
  member.insert(member.end(), payload.begin(), payload.end());
  return member;
}

std::vector<uint8_t> EncodePackedPictureSmallest(const Bitmap& bitmap) {
  std::vector<uint8_t> best;
  for (bool runLength : {false, true})
    for (bool delta : {false, true}) {
      auto encoded = EncodePackedPicture(bitmap, runLength, delta);
      if (best.empty() || encoded.size() < best.size()) best = std::move(encoded);
    }
  return best;
}

// ---------------------------------------------------------------------------
// PNG input.

namespace {

struct PngSource {
  std::span<const uint8_t> bytes;
  size_t offset = 0;
};

// A read past the end raises png_error, which does not return; the check subtracts offset, which
// never passes the size, so it cannot overflow.
void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (length > source->bytes.size() - source->offset) png_error(png, "PNG data ends early");
  std::memcpy(out, source->bytes.data() + source->offset, length);
  source->offset += length;
}

void OnPngError(png_structp png, png_const_charp message) {
  auto* text = static_cast<char*>(png_get_error_ptr(png));
  std::snprintf(text, 256, "%s", message);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Decodes into `out`, which lives outside this frame so that nothing here
// needs to survive the jump back from an error. Returns nullptr or the reason.
const char* DecodePng(PngSource& source, Bitmap& out, char (&message)[256]) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, message, OnPngError, OnPngWarning);
  if (!png) return "out of memory";
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return "out of memory";
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return message;
  }
  png_set_read_fn(png, &source, ReadFromMemory);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  // Clamping to INT_MAX before the cast keeps large dimensions from turning negative, so they fail
  // Encodable.
  if (!Encodable(static_cast<int>(std::min<png_uint_32>(width, INT_MAX)),
                 static_cast<int>(std::min<png_uint_32>(height, INT_MAX)))) {
    std::snprintf(message, sizeof message, "%ux%u is too large for a picture (at most 65535 a side, %llu MiB)",
                  static_cast<unsigned>(width), static_cast<unsigned>(height),
                  static_cast<unsigned long long>(kMaxPictureBytes >> 20));
    png_destroy_read_struct(&png, &info, nullptr);
    return message;
  }
  // Deflate expands at most about 1032 times: a picture whose rows the
  // file's bytes cannot hold is refused before its pixels are allocated.
  const uint64_t rawBytes = static_cast<uint64_t>(png_get_rowbytes(png, info) + 1) * height;
  // Uses the untransformed row size plus one filter byte per row: 1000 rows of 3000 bytes need
  // 3001000 bytes, and 3001000 / 1032 = 2907, so a file under 2907 bytes is refused.
  if (rawBytes / 1032 > source.bytes.size()) {
    std::snprintf(message, sizeof message, "%ux%u needs more data than the file's %zu bytes can hold",
                  static_cast<unsigned>(width), static_cast<unsigned>(height), source.bytes.size());
    png_destroy_read_struct(&png, &info, nullptr);
    return message;
  }
  // Together these turn any colour type into 8-bit blue, green, red triples; the row size check
  // after png_read_update_info confirms three bytes per pixel.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_strip_alpha(png);
  png_set_gray_to_rgb(png);
  png_set_bgr(png);
  // Interlaced images are read once per pass, each pass filling in more of the same rows.
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 3) png_error(png, "unexpected row layout");
  out.Resize(static_cast<int>(width), static_cast<int>(height));
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, out.Row(static_cast<int>(y)), nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return nullptr;
}

}  // namespace

Result<Bitmap> ParsePng(std::span<const uint8_t> bytes) {
  using R = Result<Bitmap>;
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) return R::Fail("not a PNG file");
  PngSource source{bytes};
  // The buffer lives in this frame so the pointer DecodePng returns into it stays valid after
  // DecodePng's frame is gone.
  char message[256] = "";
  Bitmap decoded;
  if (const char* reason = DecodePng(source, decoded, message)) return R::Fail(reason);
  return decoded;
}

Result<Bitmap> ReadPng(const std::string& path) {
  using R = Result<Bitmap>;
  auto bytes = ReadWholeFile(path);
  if (!bytes) return R::Fail(path + ": cannot read");
  auto decoded = ParsePng(*bytes);
  if (!decoded.ok()) return R::Fail(path + ": " + decoded.error());
  return decoded;
}

}  // namespace kv::tool
