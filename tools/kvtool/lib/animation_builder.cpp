/*
 * Turns a folder of pictures into the bytes of an animation member, and turns a parsed member back
 * into readable text. ReadAnimationFolder fills an AnimationSource either from the lines of
 * frames.txt or, when that file is absent, from every picture in the folder sorted by path, each
 * taken as a key frame; an optional sound.wav is encoded with EncodeByteDelta. Every frame ends up
 * as JPEG bytes: a PNG is decoded and re-encoded, while a JPEG is decoded only to check it and
 * read its size, and its own bytes are kept. WriteAnimationMember then lays out the header, the
 * per-frame tables, the sound and the frame data in one buffer.
 */
#include "animation_builder.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>

#include "base/files.h"
#include "picture_encoder.h"
#include "base/wav.h"
#include "graphics/picture.h"
#include "jpeg_encoder.h"
#include "wady_encoder.h"

namespace kv::tool {

namespace fs = std::filesystem;

namespace {

// Writes in place at a fixed index and never grows the buffer, so `out` must already reach `at +
// 1`; the value is little-endian, with negatives going through uint16_t as two's complement, so -2
// becomes FE FF.
void Put16(std::vector<uint8_t>& out, size_t at, int16_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
}
// Little-endian, low byte first; like Put16, this only overwrites bytes that already exist.
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The extension is lowercased first, so "A.PNG" and "b.Jpeg" both count as pictures.
bool IsPicture(const fs::path& p) {
  const std::string e = Lower(p.extension().string());
  return e == ".png" || e == ".jpg" || e == ".jpeg";
}

// A picture file as JPEG bytes, with its size.
bool ReadFrame(const fs::path& file, std::vector<uint8_t>& jpeg, int& width, int& height, std::string& error) {
  // The error is prefixed with the bare file name, except when the file cannot be read, where the
  // full path is given.
  const std::string shown = file.filename().string();
  if (Lower(file.extension().string()) == ".png") {
    Result<Bitmap> bitmap = ReadPng(file.string());
    if (!bitmap.ok()) {
      error = shown + ": " + bitmap.error();
      return false;
    }
    width = bitmap->Width();
    height = bitmap->Height();
    jpeg = EncodeJpeg(*bitmap);
    return true;
  }
  auto bytes = ReadWholeFile(file.string());
  if (!bytes) {
    error = "cannot read " + file.string();
    return false;
  }
  Result<Bitmap> check = DecodeJpeg(*bytes);
  if (!check.ok()) {
    error = shown + ": " + check.error();
    return false;
  }
  width = check->Width();
  height = check->Height();
  jpeg = std::move(*bytes);
  return true;
}

}  // namespace

// The header holds, at offsets 0 to 20, the frame count, the period, the width, the height, the
// sound size and the sound offset. After it come five column tables, each n entries long: kinds, x
// and y as 16-bit values, then offsets and sizes as 32-bit values. For n = 3, the x table starts
// at kAnimationHeaderSize + 6 and the offsets table at kAnimationHeaderSize + 18. The sound
// follows the tables, then each frame's JPEG bytes in frame order.
std::vector<uint8_t> WriteAnimationMember(const AnimationSource& source) {
  const size_t n = source.frames.size();
  const size_t tables = kAnimationHeaderSize + kAnimationBytesPerFrame * n;
  std::vector<uint8_t> out(tables);
  Put32(out, 0, static_cast<uint32_t>(n));
  Put32(out, 4, source.period);
  Put32(out, 8, source.width);
  Put32(out, 12, source.height);
  Put32(out, 16, static_cast<uint32_t>(source.sound.size()));
  // When there is no sound, the offset is written as 0 rather than as the end of the tables.
  Put32(out, 20, source.sound.empty() ? 0 : static_cast<uint32_t>(out.size()));
  out.insert(out.end(), source.sound.begin(), source.sound.end());
  uint32_t lastKeyOffset = 0, lastKeySize = 0;
  for (size_t i = 0; i < n; ++i) {
    const AnimationSourceFrame& f = source.frames[i];
    // A catch-up point adds no bytes and reuses the offset and size of the latest key frame, or 0
    // and 0 if no key frame has come before it. A partial frame gets its own data but does not
    // replace the remembered key frame.
    uint32_t offset = lastKeyOffset, size = lastKeySize;
    if (f.kind != CatchUpPoint) {
      offset = static_cast<uint32_t>(out.size());
      size = static_cast<uint32_t>(f.jpeg.size());
      out.insert(out.end(), f.jpeg.begin(), f.jpeg.end());
      if (f.kind == KeyFrame) {
        lastKeyOffset = offset;
        lastKeySize = size;
      }
    }
    // These writes index into the table area that was sized up front, so the JPEG bytes appended
    // above cannot move them.
    Put16(out, kAnimationHeaderSize + 2 * i, f.kind);
    Put16(out, kAnimationHeaderSize + 2 * n + 2 * i, f.x);
    Put16(out, kAnimationHeaderSize + 4 * n + 2 * i, f.y);
    Put32(out, kAnimationHeaderSize + 6 * n + 4 * i, offset);
    Put32(out, kAnimationHeaderSize + 10 * n + 4 * i, size);
  }
  return out;
}

// `source` is reset first, so a failure leaves it partly filled. The width and height come only
// from the first key frame read; partial frames never set them.
bool ReadAnimationFolder(const std::string& dirName, AnimationSource& source, std::string& error) {
  const fs::path dir(dirName);
  const std::string shown = "anim/" + dir.filename().string();
  source = AnimationSource();
  // A frame's error gains the "anim/<folder>/" prefix, so the message names both the folder and
  // the file.
  auto addFrame = [&](const fs::path& file, int16_t kind, int16_t x, int16_t y) {
    AnimationSourceFrame frame;
    frame.kind = kind;
    frame.x = x;
    frame.y = y;
    int width = 0, height = 0;
    if (!ReadFrame(file, frame.jpeg, width, height, error)) {
      error = shown + "/" + error;
      return false;
    }
    if (kind == KeyFrame && source.width == 0) {
      source.width = static_cast<uint32_t>(width);
      source.height = static_cast<uint32_t>(height);
    }
    source.frames.push_back(std::move(frame));
    return true;
  };

  if (fs::exists(dir / "frames.txt")) {
    auto bytes = ReadWholeFile((dir / "frames.txt").string());
    if (!bytes) {
      error = "cannot read " + (dir / "frames.txt").string();
      return false;
    }
    std::istringstream lines(std::string(bytes->begin(), bytes->end()));
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
      // Everything after '#' is dropped and blank lines are skipped, but the line number still
      // counts them, so messages point at the real line.
      if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
      std::istringstream words(line);
      std::string word, file;
      if (!(words >> word)) continue;
      const std::string where = shown + "/frames.txt line " + std::to_string(number);
      int x = 0, y = 0;
      if (word == "period") {
        long period = 0;
        // The value is parsed as a long and must be above zero before it is narrowed to 32 bits.
        if (!(words >> period) || period <= 0) {
          error = where + ": period needs a number of milliseconds";
          return false;
        }
        source.period = static_cast<uint32_t>(period);
      } else if (word == "key" && (words >> file)) {
        if (!addFrame(dir / file, KeyFrame, 0, 0)) return false;
      } else if (word == "partial" && (words >> file >> x >> y)) {
        // x and y were parsed as int, so they are checked here before being narrowed to the 16-bit
        // fields.
        if (x < -32768 || x > 32767 || y < -32768 || y > 32767) {
          error = where + ": the position does not fit 16 bits";
          return false;
        }
        if (!addFrame(dir / file, PartialFrame, static_cast<int16_t>(x), static_cast<int16_t>(y))) return false;
      } else if (word == "catchup") {
        AnimationSourceFrame frame;
        frame.kind = CatchUpPoint;
        source.frames.push_back(std::move(frame));
      } else {
        error = where + ": expected period MS, key FILE, partial FILE X Y or catchup";
        return false;
      }
    }
  } else {
    std::vector<fs::path> files;
    // Names starting with '.' and anything that is not a regular file are skipped; the sorted
    // paths give the frame order.
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.is_regular_file() && IsPicture(entry.path()) && entry.path().filename().string()[0] != '.')
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files)
      if (!addFrame(file, KeyFrame, 0, 0)) return false;
  }
  if (source.frames.empty()) {
    error = shown + ": no frames";
    return false;
  }
  // This is checked only when the list ends in a catch-up point: at least one key frame must have
  // been read before it.
  if (source.frames.back().kind == CatchUpPoint && source.width == 0) {
    error = shown + ": no key frame";
    return false;
  }
  // The sound is optional; when the file exists, a read or encode failure stops the whole folder.
  if (fs::exists(dir / "sound.wav")) {
    Result<WavData> wav = ReadWav((dir / "sound.wav").string());
    if (!wav.ok()) {
      error = shown + "/sound.wav: " + wav.error();
      return false;
    }
    ByteDeltaResult encoded = EncodeByteDelta(*wav, std::nullopt);
    if (!encoded.ok()) {
      error = shown + "/sound.wav: " + encoded.error;
      return false;
    }
    source.sound = std::move(encoded.member);
  }
  return true;
}

// Kinds 0 to 2 are printed by name, and any other value as "kind N", so a damaged member can still
// be described without reading past the name table.
std::string DescribeAnimationMember(const AnimationMember& m) {
  static const char* const kKinds[] = {"key", "partial", "catch-up"};
  std::ostringstream out;
  out << "frames " << m.frames.size() << "\nperiod " << m.period << "\nsize " << m.width << "x" << m.height
      << "\nsound " << m.soundSize << " bytes at " << m.soundOffset << "\n";
  for (size_t i = 0; i < m.frames.size(); ++i) {
    const AnimationFrame& f = m.frames[i];
    out << i << " " << (f.kind >= 0 && f.kind <= 2 ? kKinds[f.kind] : "kind " + std::to_string(f.kind)) << " x "
        << f.x << " y " << f.y << " offset " << f.offset << " size " << f.size << "\n";
  }
  return out.str();
}

}  // namespace kv::tool
