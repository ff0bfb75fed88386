/*
 * Plays a scene change from stage.previousFrameBitmap to stage.frameBitmap, with one drawing loop
 * per kind. RunTransition clears the interrupt request and sizes the three stage bitmaps. It
 * forces an instant cut for negative kinds, a nonzero gMode or skip mode, then dispatches through
 * Run. Each effect draws frames, paces them by a wall-clock deadline or the frame clock's count,
 * and returns true once Interrupted() sees a request. Some effects use transitionBitmap as scratch
 * and some rewrite previousFrameBitmap in place. RunTransition then shows frameBitmap whole, so
 * every effect ends on the new picture.
 */
#include "graphics/transitions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

#include "graphics/blend.h"
#include "base/random.h"
#include "core/engine_state.h"
#include "core/system_vars.h"
#include "core/variables.h"
#include "data/settings.h"
#include "graphics/stage.h"
#include "platform/clock.h"
#include "core/frame_clock.h"

namespace kv {

namespace {

constexpr int kW = Bitmap::kStageWidth;
constexpr int kH = Bitmap::kStageHeight;
constexpr Rect kWhole{0, 0, kW, kH};
// Block edge lengths in pixels, smallest first; Mosaic walks them upward over the old frame and
// back down over the new one.
constexpr int kMosaicSizes[10] = {2, 3, 4, 6, 8, 12, 16, 20, 28, 40};

// Turns an origin and size into a Rect with exclusive right and bottom edges: Box(10, 20, 5, 1)
// gives {10, 20, 15, 21}.
Rect Box(int x, int y, int width, int height) { return Rect{x, y, x + width, y + height}; }

void EnsureStageSize(Bitmap& b) {
  if (b.Width() != kW || b.Height() != kH) b.Resize(kW, kH);
}

// Copies Stride() * kH bytes in one block, so from must already be stage-sized with the same
// stride as to; any row padding is copied along with the pixels.
void CopyFrame(const Bitmap& from, Bitmap& to) {
  EnsureStageSize(to);
  std::memcpy(to.Data(), from.Data(), static_cast<size_t>(from.Stride()) * kH);
}

}  // namespace

// Any nonzero request counts; RunTransition and TimedCrossFade zero it before drawing, so a
// request left from earlier does not end a new effect.
bool Transitions::Interrupted() const { return state_.interruptRequest != 0; }

void Transitions::RunTransition(int kind) {
  EngineState& s = state_;
  Stage& stage = stage_;
  s.busy = true;
  s.interruptible = true;
  s.interruptRequest = 0;
  vars_.S(sysvar::kCutShort) = 0;
  // Forcing kind 0 still runs the bitmap sizing and the final copy, so a skipped transition still
  // shows the new frame.
  if (kind < 0 || settings_.gMode != 0 || s.skipMode != 0) kind = 0;
  EnsureStageSize(stage.previousFrameBitmap);
  EnsureStageSize(stage.frameBitmap);
  EnsureStageSize(stage.transitionBitmap);

  // Kinds 25 and above draw nothing here and leave kCutShort at 0; only the busy flags and the
  // text-layout copy below still run.
  if (kind < 25) {
    const bool cut = Run(kind);
    // Every kind ends on the new frame (a cut one at once).
    stage.CopyToScreen(stage.frameBitmap);
    // Kinds 9, 13, 17 and 24 never report a cut here, even when Interrupted() ended them.
    if (cut && kind != 9 && kind != 13 && kind != 17 && kind != 24) vars_.S(sysvar::kCutShort) = 1;
  }
  // With a text layout the new frame also becomes the previous one, so the next transition starts
  // from what is now on screen.
  if (vars_.S(sysvar::kTextLayout) != 0) CopyFrame(stage.frameBitmap, stage.previousFrameBitmap);
  s.busy = false;
  s.interruptible = false;
}

// Kind 0 and any unknown kind are an instant cut reported as not interrupted. Kinds 9 and 13 reuse
// the public TimedCrossFade, which returns nothing, so the flag is read after it.
bool Transitions::Run(int kind) {
  switch (kind) {
    case 0: return false;
    case 1: return Blinds(true);
    case 2: return Blinds(false);
    case 3: return SoftWipe();
    case 4: return Disc();
    case 5: return RandomTiles();
    case 6: return CrossFade();
    case 7: return InterlacedWipe(false);
    case 8: return InterlacedWipe(true);
    case 9: TimedCrossFade(5); return Interrupted();
    case 10: return GrowingSquares(64, 0, 1, 32, 57);
    case 11: return GrowingSquares(32, 1, 0, 15, 59);
    case 12: return SoftEdgedWipe();
    case 13: TimedCrossFade(4); return Interrupted();
    case 14: return TornRows();
    case 15: return BandDissolve();
    case 16: return DiagonalBands();
    case 17: return SteppedDissolve();
    case 18: return ClosingDoors();
    case 19: return Push();
    case 20: return Mosaic();
    case 21: return ZoomFade();
    case 22: return SlideFade(true);
    case 23: return SlideFade(false);
    case 24: return StarIris();
    default: return false;
  }
}

// The level grows from 0 by step times the count FrameClockWait(period) returns, so a late frame
// skips levels instead of stretching the fade. With a count of 1 each time, argument 4 shows
// levels 0, 2, …, 256: 129 frames about 50 ms apart.
void Transitions::TimedCrossFade(int argument) {
  EngineState& s = state_;
  Stage& stage = stage_;
  const int step = argument == 1 ? 24 : argument == 4 ? 2 : 12;
  const int period = argument == 1 ? 40 : argument == 4 ? 50 : 40;
  s.busy = true;
  s.interruptible = true;
  s.interruptRequest = 0;
  EnsureStageSize(stage.transitionBitmap);
  frameClock_.FrameClockStart();
  for (int level = 0; level <= 256;) {
    BlendFrames(stage.frameBitmap, stage.previousFrameBitmap, level, stage.transitionBitmap);
    stage.CopyToScreen(stage.transitionBitmap);
    if (Interrupted()) break;
    level += step * frameClock_.FrameClockWait(period);
  }
  s.busy = false;
  s.interruptible = false;
  // Runs on every exit, so a fade that was cut short also ends on the new frame.
  stage.CopyToScreen(stage.frameBitmap);
}

// Kinds 1 and 2: 16 steps, each copying every 16th column (row) of the new frame.
bool Transitions::Blinds(bool vertical) {
  Stage& stage = stage_;
  for (int k = 0; k < 16; ++k) {
    // The deadline is taken before drawing, so drawing time counts towards the 15 or 20 ms step.
    const int64_t deadline = clock_.NowMs() + (vertical ? 15 : 20);
    for (int j = 0; j < (vertical ? 50 : 38); ++j)
      stage.Blit(stage.frameBitmap, vertical ? Box(16 * j + k, 0, 1, kH) : Box(0, 16 * j + k, kW, 1));
    stage.PresentScreen(kWhole);
    frameClock_.WaitUntil(deadline);
    if (Interrupted()) return true;
  }
  return false;
}

// Kind 3: 16-pixel strips, each widening from its left edge one step after its neighbour.
bool Transitions::SoftWipe() {
  Stage& stage = stage_;
  // Strip s starts at step s and is a full 16 pixels wide at step s + 15. At t = 5 strip 0 is 6
  // pixels wide and strip 5 is 1 pixel wide. Strip 49 is full at t = 64, and the loop runs on to
  // 69.
  for (int t = 0; t < 70; ++t) {
    const int64_t deadline = clock_.NowMs() + 20;
    for (int strip = 0; strip < 50; ++strip)
      if (t - strip >= 0 && t - strip <= 15) stage.Blit(stage.frameBitmap, Box(16 * strip, 0, t - strip + 1, kH));
    stage.PresentScreen(kWhole);
    frameClock_.WaitUntil(deadline);
    if (Interrupted()) return true;
  }
  return false;
}

// Kind 4: a disc growing from the centre, filled row by row with the midpoint circle walk.
bool Transitions::Disc() {
  Stage& stage = stage_;
  // The radius steps 5, 15, 25, … while it stays below 500 plus the larger of |S(kOverlayOrder) −
  // 400| and |S(kOverlayX) − 300|.
  const int limit = std::max(std::abs(vars_.S(sysvar::kOverlayOrder) - 400), std::abs(vars_.S(sysvar::kOverlayX) - 300)) + 500;
  // Draws one horizontal span of the disc centred on column 400; only y is checked here, so
  // callers cap half at 400.
  auto row = [&](int y, int half) {
    if (y >= 0 && y < kH) stage.Blit(stage.frameBitmap, Rect{400 - half, y, 400 + half + 1, y + 1});
  };
  for (int r = 5; r < limit; r += 10) {
    const int64_t deadline = clock_.NowMs() + 20;
    // Walks one octant from (r, 0) while x ≥ y. Each point gives rows 300 ± y with half-width x
    // and rows 300 ± x with half-width y. For r = 5, d starts at 5 and the walk visits (5,0),
    // (5,1), (5,2), (5,3) and (4,4); then x = 3 < y = 5 ends it.
    for (int x = r, y = 0, d = r; x >= y;) {
      // The guards skip points more than 300 rows from row 300, whose upper span would lie above
      // row 0.
      if (y <= 300) {
        row(300 - y, std::min(x, 400));
        row(300 + y, std::min(x, 400));
      }
      if (x <= 300) {
        row(300 - x, std::min(y, 400));
        row(300 + x, std::min(y, 400));
      }
      d -= 2 * y - 1;
      y += 1;
      if (d < 0) {
        d += 2 * (x - 1);
        x -= 1;
      }
    }
    stage.PresentScreen(kWhole);
    frameClock_.WaitUntil(deadline);
    if (Interrupted()) return true;
  }
  return false;
}

// Kind 5: 100 tiles in random order, each fading over 17 frames, 16 at a time.
bool Transitions::RandomTiles() {
  Stage& stage = stage_;
  Bitmap& work = stage.transitionBitmap;
  CopyFrame(stage.previousFrameBitmap, work);
  // order lists the 100 tiles of a 10 × 10 grid of 80 × 60 pixel tiles; each entry is swapped with
  // a randomly chosen one.
  int order[100];
  std::iota(order, order + 100, 0);
  for (int i = 0; i < 100; ++i) std::swap(order[i], order[random_.Next() % 100]);
  frameClock_.FrameClockStart();
  // A tile at list position p is drawn with k = p − t + 16, so its level falls 256, 240, …, 0 as t
  // goes from p to p + 16, then it is drawn up to three more times at level 0. Position 99 reaches
  // level 0 at t = 115, the last step. t advances by the frame-clock count, so a late frame skips
  // steps.
  for (int t = 0; t < 116;) {
    for (int k = -3; k <= 16; ++k) {
      const int position = t + k - 16;  // 16 empty entries stand before the list
      if (position < 0 || position >= 100) continue;
      const int tile = order[position];
      const int x = (tile % 10) * 80, y = (tile / 10) * 60;
      const int level = k < 0 ? 0 : 16 * k;
      // The 30 matches 80 pixels × 3 bytes / 8, the same count that kW * 3 / 8 gives for a full
      // row elsewhere.
      for (int r = y; r < y + 60; ++r)
        BlendUniformLevel(stage.frameBitmap.Row(r) + x * 3, stage.previousFrameBitmap.Row(r) + x * 3, 30, level,
                          work.Row(r) + x * 3);
      stage.Blit(work, Box(x, y, 80, 60));
    }
    stage.PresentScreen(kWhole);
    if (Interrupted()) return true;
    t += frameClock_.FrameClockWait(20);
  }
  return false;
}

// Kind 6: a quick cross-fade; a click is only looked at when it has finished.
bool Transitions::CrossFade() {
  Stage& stage = stage_;
  frameClock_.FrameClockStart();
  // With a count of 1 each time the levels are 48, 64, …, 240, which is 13 frames. SetBlendLevel
  // must come before the rows, since BlendUniform is given no level of its own.
  for (int level = 48; level < 256;) {
    SetBlendLevel(level);
    for (int y = 0; y < kH; ++y)
      BlendUniform(stage.previousFrameBitmap.Row(y), stage.frameBitmap.Row(y), kW * 3 / 8,
                   stage.transitionBitmap.Row(y));
    stage.CopyToScreen(stage.transitionBitmap);
    level += 16 * frameClock_.FrameClockWait(10);
  }
  return Interrupted();
}

// Kinds 7 and 8: every second row (column) from both ends towards the middle.
bool Transitions::InterlacedWipe(bool vertical) {
  Stage& stage = stage_;
  const int extent = vertical ? kW : kH;
  // Each frame copies five lines from each end: i, i + 2, …, i + 8 and their mirrors. With an even
  // extent the even lines come from the start and the odd ones from the end, so every line is
  // copied by the time i reaches extent.
  for (int i = 0; i < extent;) {
    const int64_t deadline = clock_.NowMs() + (vertical ? 10 : 15);
    for (int pair = 0; pair < 5 && i < extent; ++pair, i += 2) {
      if (vertical) {
        stage.Blit(stage.frameBitmap, Box(i, 0, 1, kH));
        stage.Blit(stage.frameBitmap, Box(kW - 1 - i, 0, 1, kH));
      } else {
        stage.Blit(stage.frameBitmap, Box(0, i, kW, 1));
        stage.Blit(stage.frameBitmap, Box(0, kH - 1 - i, kW, 1));
      }
    }
    stage.PresentScreen(kWhole);
    frameClock_.WaitUntil(deadline);
    if (Interrupted()) return true;
  }
  return false;
}

// Kinds 10 and 11: squares growing around cell centres on a diagonal wave.
bool Transitions::GrowingSquares(int cell, int halfSizeOffset, int minDelta, int maxDelta, int steps) {
  Stage& stage = stage_;
  // Cell 64 gives 10 rows and any other cell gives 19; there are always 25 columns.
  const int rows = cell == 64 ? 10 : 19;
  for (int t = 0; t < steps; ++t) {
    const int64_t deadline = clock_.NowMs() + 30;
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < 25; ++c) {
        // The cell at column c, row r starts at step c + r + minDelta, and its half-size grows by
        // one per step. For kind 11 at t = 10, cell (2, 3) has delta 5 and h 6 with centre (80,
        // 112), giving Box(74, 106, 12, 12).
        const int delta = t - (c + r);
        if (delta < minDelta || delta > maxDelta) continue;
        const int h = delta + halfSizeOffset;
        const int cx = cell * c + cell / 2, cy = cell * r + cell / 2;
        stage.Blit(stage.frameBitmap, Box(cx - h, cy - h, 2 * h, 2 * h));
      }
    stage.PresentScreen(kWhole);
    frameClock_.WaitUntil(deadline);
    if (Interrupted()) return true;
  }
  return false;
}

// Kind 12: the new picture spreads from the left behind a 256-pixel soft edge.
bool Transitions::SoftEdgedWipe() {
  Stage& stage = stage_;
  Bitmap& work = stage.transitionBitmap;
  CopyFrame(stage.previousFrameBitmap, work);
  // 32 zero weights come first, then a ramp 0 … 255, with three equal bytes per pixel.
  std::vector<uint8_t> weights(288 * 3);
  for (int i = 0; i < 256; ++i) std::fill_n(&weights[(32 + i) * 3], 3, static_cast<uint8_t>(i));
  frameClock_.FrameClockStart();
  // Each frame blends a 288-pixel window at column p through the weights; columns the window has
  // passed keep the values last written there. At p = −280 the window is clipped to column 0 and
  // uses weights from 280 with 3 groups (8 pixels). At p = 600 it covers 3 · 200 / 8 = 75 groups,
  // 200 pixels up to column 800.
  for (int p = -280; p < 800;) {
    int column, weightStart, groups;
    if (p < 0) {
      column = 0;
      weightStart = -p;
      groups = 3 * (288 + p) / 8;
    } else if (p <= 512) {
      column = p;
      weightStart = 0;
      groups = 108;
    } else {
      column = p;
      weightStart = 0;
      groups = 3 * (800 - p) / 8;
    }
    for (int y = 0; y < kH; ++y)
      BlendMask(stage.frameBitmap.Row(y) + column * 3, stage.previousFrameBitmap.Row(y) + column * 3, groups,
                &weights[weightStart * 3], work.Row(y) + column * 3);
    stage.CopyToScreen(work);
    if (Interrupted()) return true;
    p += 8 * frameClock_.FrameClockWait(20);
  }
  return false;
}

// Kind 14: each row torn in two at a random column; the 1200 pieces arrive
// in random order, 24 per frame.
bool Transitions::TornRows() {
  Stage& stage = stage_;
  std::vector<int> split(kH), order(2 * kH);
  // Each row splits at a random column from 20 to 619.
  for (int r = 0; r < kH; ++r) split[r] = random_.Next() % 600 + 20;
  std::iota(order.begin(), order.end(), 0);
  for (int i = 0; i < 2 * kH; ++i) std::swap(order[i], order[2 * (random_.Next() % 600)]);
  // 50 frames of 24 pieces use 1200 entries of order. Piece r < kH is row r's left part [0,
  // split), and piece kH + r is its right part.
  for (int frame = 0; frame < 50; ++frame) {
    for (int i = 0; i < 24; ++i) {
      const int piece = order[frame * 24 + i];
      const int r = piece % kH;
      stage.Blit(stage.frameBitmap, piece < kH ? Box(0, r, split[r], 1) : Box(split[r], r, kW - split[r], 1));
    }
    stage.PresentScreen(kWhole);
    // The 20 ms wait starts after presenting, so drawing time adds to each step.
    frameClock_.WaitUntil(clock_.NowMs() + 20);
    if (Interrupted()) return true;
  }
  return false;
}

// Kind 15: a band of 128 rows moves down; inside it every byte of the old
// frame steps 16 towards the new one.
bool Transitions::BandDissolve() {
  Stage& stage = stage_;
  Bitmap& old = stage.previousFrameBitmap;
  // A row lies inside the band for 128 / 8 = 16 frames, and 16 moves of at most 16 cover any byte
  // difference up to 255. So every row reaches the new frame as the band passes.
  for (int p = -124; p < 664; p += 8) {
    for (int y = std::max(0, p); y < std::min(kH, p + 128); ++y) {
      uint8_t* o = old.Row(y);
      const uint8_t* n = stage.frameBitmap.Row(y);
      for (int i = 0; i < kW * 3; ++i) {
        const int diff = n[i] - o[i];
        // A difference of 30 moves the byte by 16, while a difference of 10 sets it straight to
        // the new value. The old frame changes in place, so previousFrameBitmap ends as the new
        // picture.
        o[i] = static_cast<uint8_t>(diff > 16 ? o[i] + 16 : diff < -16 ? o[i] - 16 : n[i]);
      }
    }
    stage.CopyToScreen(old);
    // Nothing paces these frames, so the speed depends on drawing time; only window messages are
    // handled between frames.
    frameClock_.ProcessMessages();
    if (Interrupted()) return true;
  }
  return false;
}

// Kind 16: diagonal bands along x + y = 20d widen one pixel per step.
bool Transitions::DiagonalBands() {
  Stage& stage = stage_;
  Bitmap& old = stage.previousFrameBitmap;
  int64_t stepStart = clock_.NowMs();
  for (int t = 0; t < 95; ++t) {
    // Steps go in pairs: the time is taken on even steps and the screen is updated on odd ones, 30
    // ms per pair.
    if (t % 2 == 0) stepStart = clock_.NowMs();
    for (int y = 0; y < kH; ++y)
      for (int d = std::max(0, t - 19); d <= t; ++d) {
        // Band d starts at column 20d − y and is t − d + 1 pixels wide. It reaches width 20 at t =
        // d + 19, where it meets the next band and leaves the range. At y = 0 and t = 3, bands 0
        // to 3 cover columns 0–3, 20–22, 40–41 and 60.
        const int left = std::max(0, 20 * d - y), right = std::min(kW, 20 * d - y + t - d + 1);
        if (right > left)
          std::memcpy(old.Row(y) + left * 3, stage.frameBitmap.Row(y) + left * 3, static_cast<size_t>(right - left) * 3);
      }
    if (t % 2 == 1) {
      stage.CopyToScreen(old);
      frameClock_.WaitUntil(stepStart + 30);
      if (Interrupted()) return true;
    }
  }
  return false;
}

// Kind 17: a 2 x 2 pixel pattern in four phases; each step moves every pixel
// one N-th of the way from old to new.
bool Transitions::SteppedDissolve() {
  Stage& stage = stage_;
  const int s016 = vars_.S(sysvar::kTransitionSteps);
  // A value outside 1 to 128 falls back to 16 steps.
  const int steps = (s016 >= 1 && s016 <= 128) ? s016 : 16;
  Bitmap& work = stage.transitionBitmap;
  CopyFrame(stage.previousFrameBitmap, work);
  std::vector<uint8_t> table(65536);
  // Each step i rebuilds a 65536-entry table in which table[a + 256b] lies i/steps of the way from
  // old byte a to new byte b. With 16 steps, i = 4, a = 0 and b = 200, the entry is 50.
  for (int i = 1; i <= steps; ++i) {
    for (int b = 0; b < 256; ++b)
      for (int a = 0; a < 256; ++a) table[a + 256 * b] = static_cast<uint8_t>((a * (steps - i) + b * i) / steps);
    // Phases 0 to 3 update, in turn, even rows' even pixels, odd rows' odd pixels, even rows' odd
    // pixels and odd rows' even pixels, 50 ms each. The default 16 steps take 64 frames, about 3.2
    // s.
    for (int phase = 0; phase < 4; ++phase) {
      const int64_t deadline = clock_.NowMs() + 50;
      const int rowParity = (phase == 0 || phase == 2) ? 0 : 1;
      const int firstPixel = (phase == 0 || phase == 3) ? 0 : 1;
      for (int y = rowParity; y < kH; y += 2) {
        const uint8_t* o = stage.previousFrameBitmap.Row(y);
        const uint8_t* n = stage.frameBitmap.Row(y);
        uint8_t* w = work.Row(y);
        for (int x = firstPixel; x < kW; x += 2)
          for (int c = 0; c < 3; ++c) w[x * 3 + c] = table[o[x * 3 + c] + 256 * n[x * 3 + c]];
      }
      stage.CopyToScreen(work);
      frameClock_.WaitUntil(deadline);
      if (Interrupted()) return true;
    }
  }
  return false;
}

// Kind 18: the new picture closes in from both sides like doors.
bool Transitions::ClosingDoors() {
  Stage& stage = stage_;
  frameClock_.FrameClockStart();
  for (int w = 32; w <= 400;) {
    // The doors carry the inner halves of the new picture. At w = 32, screen columns 0–31 show new
    // columns 368–399, and the right door starts with new column 400.
    CopyClipped(stage.screen, 0, 0, stage.frameBitmap, 400 - w, 0, w, kH);
    CopyClipped(stage.screen, kW - w, 0, stage.frameBitmap, 400, 0, w, kH);
    stage.PresentScreen(kWhole);
    if (Interrupted()) return true;
    w += 32 * frameClock_.FrameClockWait(40);
  }
  return false;
}

// Kind 19: the new picture pushes the old one out to the right.
bool Transitions::Push() {
  Stage& stage = stage_;
  frameClock_.FrameClockStart();
  for (int x = 0; x < kW;) {
    // At x = 200 the left of the screen shows the new frame from column kW − 200, and the old
    // frame's column 0 is drawn at screen column 200.
    CopyClipped(stage.screen, 0, 0, stage.frameBitmap, kW - x, 0, x + 1, kH);
    CopyClipped(stage.screen, x, 0, stage.previousFrameBitmap, 0, 0, kW - x, kH);
    stage.PresentScreen(kWhole);
    if (Interrupted()) return true;
    x += 20 * frameClock_.FrameClockWait(15);
  }
  return false;
}

// Kind 20: the old frame dissolves into ever larger blocks, then the new one
// forms from them.
bool Transitions::Mosaic() {
  Stage& stage = stage_;
  Bitmap& work = stage.transitionBitmap;
  auto drawBlocks = [&](const Bitmap& from, int size) {
    for (int by = 0; by < kH; by += size)
      for (int bx = 0; bx < kW; bx += size) {
        // Each block takes the colour of its top-left pixel; blocks at the right and bottom edges
        // are cut to the stage.
        const uint8_t* colour = from.Row(by) + bx * 3;
        for (int y = by; y < std::min(kH, by + size); ++y) {
          uint8_t* p = work.Row(y) + bx * 3;
          for (int x = bx; x < std::min(kW, bx + size); ++x, p += 3) std::memcpy(p, colour, 3);
        }
      }
    stage.CopyToScreen(work);
  };
  frameClock_.FrameClockStart();
  for (int i = 0; i <= 9;) {
    drawBlocks(stage.previousFrameBitmap, kMosaicSizes[i]);
    if (Interrupted()) return true;
    // A count above 1 skips sizes; the second loop starts again from the largest size.
    i += frameClock_.FrameClockWait(80);
  }
  for (int i = 9; i >= 0;) {
    drawBlocks(stage.frameBitmap, kMosaicSizes[i]);
    if (Interrupted()) return true;
    i -= frameClock_.FrameClockWait(80);
  }
  return false;
}

// Kind 21: the old frame grows about the centre while the new one fades in.
bool Transitions::ZoomFade() {
  Stage& stage = stage_;
  std::vector<uint8_t> row(kW * 3);
  std::vector<int> sourceX(kW);
  frameClock_.FrameClockStart();
  for (int level = 8; level < 256;) {
    // Since 76800 / 256 = 300, a sample lies 300 / (level + 300) of its distance from the centre,
    // with division truncating toward zero. At level 8 screen column 0 reads old column 11; at
    // level 248 it reads column 182. The sample therefore stays inside the old frame.
    for (int x = 0; x < kW; ++x) sourceX[x] = 400 + (x - 400) * 76800 / (level + 300) / 256;
    for (int y = 0; y < kH; ++y) {
      const int sy = 300 + (y - 300) * 76800 / (level + 300) / 256;
      const uint8_t* old = stage.previousFrameBitmap.Row(sy);
      for (int x = 0; x < kW; ++x) std::memcpy(&row[x * 3], old + sourceX[x] * 3, 3);
      BlendUniformLevel(row.data(), stage.frameBitmap.Row(y), kW * 3 / 8, level, stage.transitionBitmap.Row(y));
    }
    stage.CopyToScreen(stage.transitionBitmap);
    if (Interrupted()) return true;
    level += 8 * frameClock_.FrameClockWait(15);
  }
  return false;
}

// Kinds 22 and 23: the old picture slides out and fades while the new one
// slides in from the other side.
bool Transitions::SlideFade(bool toLeft) {
  Stage& stage = stage_;
  // Each row is laid in zero-filled buffers 256 pixels wider than the stage, so the parts that
  // shift in come out black.
  constexpr int kBuffer = kW + 256;
  std::vector<uint8_t> a(kBuffer * 3), b(kBuffer * 3);
  frameClock_.FrameClockStart();
  for (int level = 8; level < 256;) {
    for (int y = 0; y < kH; ++y) {
      std::fill(a.begin(), a.end(), 0);
      std::fill(b.begin(), b.end(), 0);
      const uint8_t* old = stage.previousFrameBitmap.Row(y);
      const uint8_t* neu = stage.frameBitmap.Row(y);
      int from;
      // Sliding left, screen column x reads old column x + level and new column x + level − 256.
      // At level 128 the old picture has moved 128 pixels left and the new one starts at screen
      // column 128. Sliding right mirrors this with from = 256 − level.
      if (toLeft) {
        std::memcpy(a.data(), old, kW * 3);
        std::memcpy(b.data() + 256 * 3, neu, kW * 3);
        from = level;
      } else {
        std::memcpy(a.data() + 256 * 3, old, kW * 3);
        std::memcpy(b.data(), neu, kW * 3);
        from = 256 - level;
      }
      BlendUniformLevel(a.data() + from * 3, b.data() + from * 3, kW * 3 / 8, level, stage.transitionBitmap.Row(y));
    }
    stage.CopyToScreen(stage.transitionBitmap);
    if (Interrupted()) return true;
    level += 8 * frameClock_.FrameClockWait(15);
  }
  return false;
}

namespace {

// Fills a polygon (even-odd rule, pixel centres) with a grey level.
void FillPolygon(Bitmap& target, const int (&xs)[10], const int (&ys)[10], uint8_t grey) {
  // Rows are sampled at their centres y + 0.5. The half-open test on each edge counts a vertex
  // shared by two edges once and skips horizontal edges. A span fills the pixels whose centres lie
  // between paired crossings: crossings at 10.2 and 15.7 fill columns 10 to 15.
  const int top = std::max(0, *std::min_element(ys, ys + 10));
  const int bottom = std::min(target.Height() - 1, *std::max_element(ys, ys + 10));
  std::vector<double> crossings;
  for (int y = top; y <= bottom; ++y) {
    const double cy = y + 0.5;
    crossings.clear();
    for (int i = 0; i < 10; ++i) {
      const int j = (i + 1) % 10;
      const double y0 = ys[i], y1 = ys[j];
      if ((y0 <= cy && y1 > cy) || (y1 <= cy && y0 > cy))
        crossings.push_back(xs[i] + (cy - y0) * (xs[j] - xs[i]) / (y1 - y0));
    }
    std::sort(crossings.begin(), crossings.end());
    for (size_t k = 0; k + 1 < crossings.size(); k += 2) {
      const int from = std::max(0, static_cast<int>(std::ceil(crossings[k] - 0.5)));
      const int to = std::min(target.Width() - 1, static_cast<int>(std::ceil(crossings[k + 1] - 0.5)) - 1);
      if (to >= from) std::memset(target.Row(y) + from * 3, grey, static_cast<size_t>(to - from + 1) * 3);
    }
  }
}

}  // namespace

// Kind 24: a turning star grows from the centre, its inside brightening from
// the old picture towards the new.
bool Transitions::StarIris() {
  Stage& stage = stage_;
  // The mask's bytes act as per-byte blend weights, 0 outside the star.
  Bitmap mask(kW, kH);
  // Converts degrees to radians.
  constexpr double kDegrees = 0.0174532925;
  frameClock_.FrameClockStart();
  for (int radius = 5, s = 0; radius < 660;) {
    mask.Fill(0);
    int xs[10], ys[10];
    // Even vertices lie on radius and odd ones on (radius + s) / 2; adding radius to the angle
    // turns the star as it grows.
    for (int k = 0; k < 10; ++k) {
      const double angle = (36 * k + radius) * kDegrees;
      const int r = k % 2 == 0 ? radius : (radius + s) / 2;
      xs[k] = static_cast<int>(400 - r * std::cos(angle));
      ys[k] = static_cast<int>(300 + r * std::sin(angle));
    }
    // The grey level min(radius / 2, 255) brightens the inside as the star grows.
    FillPolygon(mask, xs, ys, static_cast<uint8_t>(std::min(radius / 2, 255)));
    for (int y = 0; y < kH; ++y)
      BlendMask(stage.previousFrameBitmap.Row(y), stage.frameBitmap.Row(y), kW * 3 / 8, mask.Row(y),
                stage.transitionBitmap.Row(y));
    stage.CopyToScreen(stage.transitionBitmap);
    if (Interrupted()) return true;
    const int n = frameClock_.FrameClockWait(40);
    // With a count of 1 per frame, radius gains 5 and s gains 3. After 19 frames radius is 100 and
    // the inner vertices sit at (100 + 57) / 2 = 78, so the points grow blunter.
    s += n + 2;
    radius += 5 * n;
  }
  return false;
}

}  // namespace kv
