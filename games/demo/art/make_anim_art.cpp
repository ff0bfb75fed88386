// Draws the demo's moving pictures: the frames of the lighthouse beam
// animation (a key frame, strips of the beam as partial frames, catch-up
// points) with its chime, the harbour lamp's flicker for a background
// animation, a tall picture of the tower to scroll over and the emotion
// mark. Everything is computed, so the build reproduces it byte for byte.
//
//   make_anim_art STAGING_DIR   writes STAGING_DIR/pictures/*.png and
//                               STAGING_DIR/anim/beam/ (frames, frames.txt,
//                               sound.wav)

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "base/bitmap.h"
#include "base/files.h"
#include "base/png.h"
#include "base/wav.h"

namespace {

using kv::Bitmap;

void Put(Bitmap& b, int x, int y, double r, double g, double bl) {
  if (x < 0 || y < 0 || x >= b.Width() || y >= b.Height()) return;
  uint8_t* p = b.Row(y) + 3 * x;
  p[0] = static_cast<uint8_t>(std::clamp(bl, 0.0, 255.0));
  p[1] = static_cast<uint8_t>(std::clamp(g, 0.0, 255.0));
  p[2] = static_cast<uint8_t>(std::clamp(r, 0.0, 255.0));
}

// Adds light of colour (r, g, b) at strength `a` (0..1) to a pixel.
void Glow(Bitmap& b, int x, int y, double r, double g, double bl, double a) {
  if (x < 0 || y < 0 || x >= b.Width() || y >= b.Height() || a <= 0) return;
  uint8_t* p = b.Row(y) + 3 * x;
  Put(b, x, y, p[2] + r * a, p[1] + g * a, p[0] + bl * a);
}

// Night sky over a dark sea, the horizon at `horizon`.
void Night(Bitmap& b, int horizon, int top = 0) {
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const double t = static_cast<double>(y + top) / (horizon + top);
      if (y < horizon) Put(b, x, y, 8 + 20 * t, 12 + 30 * t, 40 + 50 * t);
      else Put(b, x, y, 6, 14 + 8 * std::sin(x * 0.05 + y * 0.3), 30 + 10 * std::sin(x * 0.02 - y * 0.2));
    }
}

void Tower(Bitmap& b, int cx, int top, int bottom) {
  for (int y = top; y < bottom; ++y) {
    const double half = 10 + 14.0 * (y - top) / std::max(1, bottom - top);
    for (int x = static_cast<int>(cx - half); x <= cx + half; ++x) {
      const bool band = ((y - top) / 24) % 2 == 0;
      Put(b, x, y, band ? 200 : 120, band ? 196 : 30, band ? 186 : 34);
    }
  }
  for (int y = top - 14; y < top; ++y)
    for (int x = cx - 9; x <= cx + 9; ++x) Put(b, x, y, 255, 230, 150);
}

// The beam: a wedge of light from (cx, cy) at angle `a` (radians).
void Beam(Bitmap& b, int cx, int cy, double a) {
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const double dx = x - cx, dy = y - cy;
      const double d = std::hypot(dx, dy);
      if (d < 4) continue;
      double off = std::atan2(dy, dx) - a;
      while (off > M_PI) off -= 2 * M_PI;
      while (off < -M_PI) off += 2 * M_PI;
      const double strength = std::clamp(1 - std::abs(off) / 0.12, 0.0, 1.0) * std::clamp(1 - d / 260, 0.0, 1.0);
      Glow(b, x, y, 255, 236, 170, 0.8 * strength);
    }
}

void Save(const std::filesystem::path& path, const Bitmap& b) {
  if (!kv::WritePng(path.string(), b)) {
    std::fprintf(stderr, "make_anim_art: cannot write %s\n", path.string().c_str());
    std::exit(1);
  }
}

Bitmap Crop(const Bitmap& b, int x, int y, int w, int h) {
  Bitmap out(w, h);
  for (int r = 0; r < h; ++r) std::copy_n(b.Row(y + r) + 3 * x, 3 * w, out.Row(r));
  return out;
}

// The beam animation, 320 x 200: the tower in the middle, the beam turning.
// Key frames at whole turns of the lamp, the beam's strip as partial frames
// between them, a catch-up point after each run of partial frames.
void BeamAnimation(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  constexpr int kW = 320, kH = 200, kStripY = 20, kStripH = 120;
  std::string list = "# The lighthouse beam: a key frame, strips of the beam, catch-up points.\nperiod 100\n";
  int index = 0;
  for (int turn = 0; turn < 3; ++turn) {
    for (int step = 0; step < 6; ++step) {
      Bitmap frame(kW, kH);
      Night(frame, 150);
      Tower(frame, kW / 2, 70, 150);
      Beam(frame, kW / 2, 62, -M_PI + step * M_PI / 5 + turn * 0.1);
      char name[32];
      std::snprintf(name, sizeof name, "f%02d.png", index++);
      if (step == 0) {
        Save(dir / name, frame);
        list += std::string("key ") + name + "\n";
      } else {
        Save(dir / name, Crop(frame, 0, kStripY, kW, kStripH));
        list += std::string("partial ") + name + " 0 " + std::to_string(kStripY) + "\n";
      }
    }
    list += "catchup\n";
  }
  // The animation ends on a whole picture.
  Bitmap last(kW, kH);
  Night(last, 150);
  Tower(last, kW / 2, 70, 150);
  Save(dir / "last.png", last);
  list += "key last.png\n";
  kv::WriteFileAtomically((dir / "frames.txt").string(),
                          std::span(reinterpret_cast<const uint8_t*>(list.data()), list.size()));

  // A bell-like chime: two partials decaying over a second and a half.
  kv::WavData wav;
  wav.channels = 1;
  wav.sampleRate = 22050;
  for (int i = 0; i < wav.sampleRate * 3 / 2; ++i) {
    const double t = static_cast<double>(i) / wav.sampleRate;
    const double v = std::exp(-3 * t) * (0.5 * std::sin(2 * M_PI * 660 * t) + 0.25 * std::sin(2 * M_PI * 1320 * t));
    wav.samples.push_back(static_cast<int16_t>(v * 20000));
  }
  if (!kv::WriteWav((dir / "sound.wav").string(), wav)) std::exit(1);
}

// The harbour lamp's flicker: three frames of the same quay, the lamp's glow
// a little larger or smaller each time.
void LampFrames(const std::filesystem::path& dir) {
  const double radii[3] = {70, 90, 60};
  for (int i = 0; i < 3; ++i) {
    Bitmap b(800, 600);
    Night(b, 360);
    // The quay and the lamp post.
    for (int y = 380; y < 600; ++y)
      for (int x = 0; x < 800; ++x) Put(b, x, y, 40 + (y - 380) / 6, 36 + (y - 380) / 7, 34);
    for (int y = 200; y < 390; ++y)
      for (int x = 396; x < 404; ++x) Put(b, x, y, 30, 30, 36);
    for (int y = 0; y < 600; ++y)
      for (int x = 0; x < 800; ++x) {
        const double d = std::hypot(x - 400.0, y - 196.0);
        Glow(b, x, y, 255, 200, 110, std::clamp(1 - d / radii[i], 0.0, 1.0));
      }
    char name[32];
    std::snprintf(name, sizeof name, "lamp%d.png", i);
    Save(dir / name, b);
  }
}

// The tower from the sea up to the lamp, 800 x 1400, to scroll over.
void TallTower(const std::filesystem::path& dir) {
  Bitmap b(800, 1400);
  Night(b, 1150);
  Tower(b, 400, 120, 1150);
  for (int y = 0; y < 1400; ++y)
    for (int x = 0; x < 800; ++x) {
      const double d = std::hypot(x - 400.0, y - 110.0);
      Glow(b, x, y, 255, 230, 150, std::clamp(1 - d / 180, 0.0, 1.0));
    }
  Save(dir / "Atower.png", b);
}

// The emotion mark: a drop of sweat over its mask, side by side (2 x 40 x 56).
void SweatMark(const std::filesystem::path& dir) {
  Bitmap b(80, 56);
  for (int y = 0; y < 56; ++y)
    for (int x = 0; x < 40; ++x) {
      // A drop: a disc below, a point above.
      const double dx = x - 20.0, dy = y - 36.0;
      const double inside = dy > 0 ? 16 - std::hypot(dx, dy) : (16 + dy * 0.5) - std::abs(dx) * (1 + (-dy) / 16);
      const double a = std::clamp(inside, 0.0, 1.0);
      const double light = std::clamp(1 - std::hypot(x - 15.0, y - 32.0) / 8, 0.0, 1.0);
      Put(b, x, y, 120 + 135 * light, 190 + 65 * light, 255);
      Put(b, 40 + x, y, 255 * a, 255 * a, 255 * a);
    }
  Save(dir / "mk_sweat.png", b);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_anim_art STAGING_DIR\n");
    return 2;
  }
  const std::filesystem::path staging(argv[1]);
  std::filesystem::create_directories(staging / "pictures");
  BeamAnimation(staging / "anim" / "beam");
  LampFrames(staging / "pictures");
  TallTower(staging / "pictures");
  SweatMark(staging / "pictures");
  return 0;
}
