#pragma once
// A 24-bit off-screen bitmap: rows of blue, green, red bytes, top row first,
// each row padded to a multiple of four bytes like the stage bitmaps the
// games' drawing code was written for.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace kv {

class Bitmap {
 public:
  static constexpr int kStageWidth = 800;
  static constexpr int kStageHeight = 600;

  Bitmap() = default;
  Bitmap(int width, int height) { Resize(width, height); }
  // Copies and moves keep the count of pixel bytes alive (LiveBytes) true.
  Bitmap(const Bitmap& other)
      : width_(other.width_), height_(other.height_), stride_(other.stride_), pixels_(other.pixels_) {
    Count(pixels_.size());
  }
  Bitmap(Bitmap&& other) noexcept
      : width_(std::exchange(other.width_, 0)),
        height_(std::exchange(other.height_, 0)),
        stride_(std::exchange(other.stride_, 0)),
        pixels_(std::move(other.pixels_)) {
    other.pixels_.clear();
  }
  Bitmap& operator=(const Bitmap& other) {
    if (this == &other) return *this;
    Count(-static_cast<ptrdiff_t>(pixels_.size()));
    width_ = other.width_;
    height_ = other.height_;
    stride_ = other.stride_;
    pixels_ = other.pixels_;
    Count(pixels_.size());
    return *this;
  }
  Bitmap& operator=(Bitmap&& other) noexcept {
    if (this == &other) return *this;
    Count(-static_cast<ptrdiff_t>(pixels_.size()));
    width_ = std::exchange(other.width_, 0);
    height_ = std::exchange(other.height_, 0);
    stride_ = std::exchange(other.stride_, 0);
    pixels_ = std::move(other.pixels_);
    other.pixels_.clear();
    return *this;
  }
  ~Bitmap() { Count(-static_cast<ptrdiff_t>(pixels_.size())); }

  void Resize(int width, int height) {
    Count(-static_cast<ptrdiff_t>(pixels_.size()));
    width_ = width > 0 ? width : 0;
    height_ = height > 0 ? height : 0;
    stride_ = (width_ * 3 + 3) & ~3;
    const size_t bytes = static_cast<size_t>(stride_) * height_;
    // A bitmap made much smaller gives its memory back.
    if (bytes < pixels_.capacity() / 2) std::vector<uint8_t>().swap(pixels_);
    pixels_.assign(bytes, 0);
    Count(pixels_.size());
  }

  // Bytes of pixels held by every bitmap in the process: what the picture
  // loader's memory budget weighs a new picture against.
  static size_t LiveBytes() { return static_cast<size_t>(liveBytes_.load(std::memory_order_relaxed)); }
  size_t Bytes() const { return pixels_.size(); }

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Stride() const { return stride_; }
  uint8_t* Row(int y) { return pixels_.data() + static_cast<size_t>(y) * stride_; }
  const uint8_t* Row(int y) const { return pixels_.data() + static_cast<size_t>(y) * stride_; }
  uint8_t* Data() { return pixels_.data(); }
  const uint8_t* Data() const { return pixels_.data(); }

  // Fills with a colour in the engine's 0x00BBGGRR order.
  void Fill(uint32_t colour) {
    uint8_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    for (int y = 0; y < height_; ++y) {
      uint8_t* p = Row(y);
      for (int x = 0; x < width_; ++x, p += 3) {
        p[0] = b;
        p[1] = g;
        p[2] = r;
      }
    }
  }

 private:
  static void Count(ptrdiff_t bytes) { liveBytes_.fetch_add(bytes, std::memory_order_relaxed); }

  int width_ = 0, height_ = 0, stride_ = 0;
  std::vector<uint8_t> pixels_;
  static inline std::atomic<ptrdiff_t> liveBytes_{0};
};

}  // namespace kv
