// Picture decoding: a packed 800 x 600 photo-like picture beside libpng
// decoding the same pixels from a PNG, measured in the same run. The packed
// decoder should not be slower than libpng.

#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "graphics/picture.h"
#include "picture_encoder.h"

namespace {

// Smooth colour fields with soft shapes and sensor-like noise, reproducible.
const kv::Bitmap& Photo() {
  // Built once on first use with a fixed seed, so every run and every benchmark decodes the same
  // pixels and the generation stays out of the timed loops.
  static const kv::Bitmap bitmap = [] {
    kv::Bitmap b(800, 600);
    std::mt19937 rng(1234);
    std::normal_distribution<double> noise(0.0, 1.5);
    for (int y = 0; y < 600; ++y)
      for (int x = 0; x < 800; ++x) {
        const double shade = 40 * std::sin(x / 90.0) * std::cos(y / 70.0);
        const double sky = y * 0.25, light = x * 0.15;
        const double values[3] = {120 + shade + sky, 100 + shade * 0.5 + light, 90 - shade + (sky + light) * 0.5};
        uint8_t* p = b.Row(y) + x * 3;
        // Clamping before the cast keeps noisy values in byte range: 255.0 + 1.2 becomes 255
        // rather than wrapping to 0.
        for (int i = 0; i < 3; ++i) p[i] = static_cast<uint8_t>(std::clamp(values[i] + noise(rng), 0.0, 255.0));
      }
    return b;
  }();
  return bitmap;
}

// One encoded member per flag combination, built on first request and then reused; bit 0 and bit 1
// of flags pick the two encoder options, so flags must lie in 0..3.
const std::vector<uint8_t>& Packed(int flags) {
  static std::vector<uint8_t> members[4];
  if (members[flags].empty()) members[flags] = kv::tool::EncodePackedPicture(Photo(), flags & 1, flags & 2);
  return members[flags];
}

// libpng's write callback: each chunk libpng emits is appended to the vector given to
// png_set_write_fn.
void Append(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

const std::vector<uint8_t>& Png() {
  static const std::vector<uint8_t> bytes = [] {
    const kv::Bitmap& b = Photo();
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, Append, nullptr);
    png_set_IHDR(png, info, b.Width(), b.Height(), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The bitmap's rows are blue, green, red; this makes libpng swap them into RGB order in the
    // file.
    png_set_bgr(png);
    png_write_info(png, info);
    for (int y = 0; y < b.Height(); ++y) png_write_row(png, b.Row(y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
  }();
  return bytes;
}

struct Reader {
  const std::vector<uint8_t>* bytes;
  size_t offset;
};

// libpng's read callback: copies the next length bytes from the cursor and advances it, so
// successive calls walk the PNG from its start.
void Read(png_structp png, png_bytep out, png_size_t length) {
  auto* r = static_cast<Reader*>(png_get_io_ptr(png));
  std::memcpy(out, r->bytes->data() + r->offset, length);
  r->offset += length;
}

void BM_DecodePacked(benchmark::State& state) {
  const auto& member = Packed(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto result = kv::DecodePackedPicture(member);
    benchmark::DoNotOptimize(result->Data());
  }
  state.SetBytesProcessed(state.iterations() * 800 * 600 * 3);
  // The encoded size, reported beside the time so each flag combination's speed can be weighed
  // against its size.
  state.counters["member"] = static_cast<double>(member.size());
}
// 0: dictionary only; 1: with runs; 2: with the delta filter; 3: both.
BENCHMARK(BM_DecodePacked)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The baseline: libpng into a bitmap of the same layout, blue, green, red.
void BM_DecodePngBaseline(benchmark::State& state) {
  const auto& bytes = Png();
  for (auto _ : state) {
    // A fresh bitmap and cursor each iteration, so every pass decodes the whole PNG into new
    // memory.
    kv::Bitmap b(800, 600);
    Reader reader{&bytes, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_read_fn(png, &reader, Read);
    png_read_info(png, info);
    // Set after png_read_info and before png_read_update_info, so the BGR swap is part of the row
    // format png_read_row produces.
    png_set_bgr(png);
    png_read_update_info(png, info);
    for (int y = 0; y < 600; ++y) png_read_row(png, b.Row(y), nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    benchmark::DoNotOptimize(b.Data());
  }
  state.SetBytesProcessed(state.iterations() * 800 * 600 * 3);
  state.counters["member"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_DecodePngBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
