/*
 * Encodes a Bitmap as PNG bytes in memory through libpng, then hands them to WriteFileAtomically,
 * so the file is written only after encoding has finished. libpng's write callback,
 * AppendToVector, collects each chunk into a vector. WritePng swaps each row from blue-green-red
 * to red-green-blue before writing it.
 */
#include "base/png.h"

#include <png.h>

#include <cstdio>
#include <vector>

#include "base/files.h"
#include "base/bitmap.h"

namespace kv {

namespace {
void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
}  // namespace

bool WritePng(const std::string& path, const Bitmap& bitmap) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  std::vector<uint8_t> encoded;
  std::vector<uint8_t> row(static_cast<size_t>(bitmap.Width()) * 3);
  // libpng reports an error by a longjmp back to this point. The structs are freed and false is
  // returned, and nothing has reached the file yet.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_set_write_fn(png, &encoded, AppendToVector, nullptr);
  png_set_IHDR(png, info, bitmap.Width(), bitmap.Height(), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < bitmap.Height(); ++y) {
    const uint8_t* src = bitmap.Row(y);
    for (int x = 0; x < bitmap.Width(); ++x) {
      // Byte 0 of a source pixel is blue, so it moves to byte 2. For example, source bytes (10,
      // 20, 30) are written as (30, 20, 10).
      row[x * 3] = src[x * 3 + 2];
      row[x * 3 + 1] = src[x * 3 + 1];
      row[x * 3 + 2] = src[x * 3];
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return WriteFileAtomically(path, encoded);
}

}  // namespace kv
