#pragma once
// A 24-bit off-screen bitmap: rows of blue, green, red bytes, top row first,
// each row padded to a multiple of four bytes like the stage bitmaps the
// games' drawing code was written for.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kv {

class Bitmap {
 public:
  static constexpr int kStageWidth = 800;
  static constexpr int kStageHeight = 600;

  Bitmap() = default;
  Bitmap(int width, int height) { Resize(width, height); }

  void Resize(int width, int height) {
    width_ = width > 0 ? width : 0;
    height_ = height > 0 ? height : 0;
    stride_ = (width_ * 3 + 3) & ~3;
    pixels_.assign(static_cast<size_t>(stride_) * height_, 0);
  }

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
  int width_ = 0, height_ = 0, stride_ = 0;
  std::vector<uint8_t> pixels_;
};

}  // namespace kv
