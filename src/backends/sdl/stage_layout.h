#pragma once
// Where the toolbar strip and the 800 x 600 stage land in a window of any
// size, and the way back from a window pixel to a stage position.
//
// The window's contents are laid out at their natural size (the 24 pixel
// strip above the stage, 800 x 624 in all; the stage alone in full screen),
// scaled by one factor so they fit the window with the aspect ratio kept, and
// centred; the bars left over are black. Pure arithmetic, so the tests can use
// it without a window.
//
// The player's ScaleFilter setting ([Display] in kvengine.ini) chooses how:
//   smooth       fill the window, filtered (the default);
//   sharp        fill the window, every stage pixel a block of whole window
//                pixels (nearest neighbour: exact squares at whole scales);
//   pixel-exact  the largest whole scale that fits, centred, with bars all
//                round (a window smaller than the stage falls back to sharp).

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace kv {

struct LayoutBox {
  int x = 0, y = 0, w = 0, h = 0;
};

enum class ScaleFilter { Smooth, Sharp, PixelExact };

// The setting's value (any case); unknown or empty values are smooth.
constexpr ScaleFilter ScaleFilterNamed(std::string_view name) {
  auto same = [name](std::string_view word) {
    if (name.size() != word.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
      const char c = name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] + 32) : name[i];
      if (c != word[i]) return false;
    }
    return true;
  };
  if (same("sharp")) return ScaleFilter::Sharp;
  if (same("pixel-exact") || same("pixelexact") || same("exact")) return ScaleFilter::PixelExact;
  return ScaleFilter::Smooth;
}

struct StageLayout {
  static constexpr int kStageWidth = 800;
  static constexpr int kStageHeight = 600;
  static constexpr int kStripHeight = 24;

  LayoutBox content;  // strip and stage together, in window pixels
  LayoutBox strip;    // zero height when the strip is hidden
  LayoutBox stage;
};

namespace layout_detail {

// Division rounding towards minus infinity; positions left of or above the
// stage must map to negative coordinates, not to 0.
constexpr int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

constexpr int64_t RoundDiv(int64_t a, int64_t b) { return (a + b / 2) / b; }

}  // namespace layout_detail

constexpr StageLayout ComputeStageLayout(int winW, int winH, bool showStrip,
                                        ScaleFilter filter = ScaleFilter::Smooth) {
  using layout_detail::RoundDiv;
  const int stripH = showStrip ? StageLayout::kStripHeight : 0;
  const int64_t natW = StageLayout::kStageWidth;
  const int64_t natH = StageLayout::kStageHeight + stripH;
  StageLayout l;
  if (winW <= 0 || winH <= 0) return l;

  int64_t cw, ch;
  const int64_t whole = filter == ScaleFilter::PixelExact ? std::min(winW / natW, winH / natH) : 0;
  if (whole >= 1) {
    cw = natW * whole;
    ch = natH * whole;
  } else if (winW * natH <= winH * natW) {  // the width limits the scale
    cw = winW;
    ch = RoundDiv(winW * natH, natW);
  } else {
    ch = winH;
    cw = RoundDiv(winH * natW, natH);
  }
  l.content = {static_cast<int>((winW - cw) / 2), static_cast<int>((winH - ch) / 2), static_cast<int>(cw),
               static_cast<int>(ch)};
  const int scaledStrip = static_cast<int>(RoundDiv(stripH * ch, natH));
  l.strip = {l.content.x, l.content.y, l.content.w, scaledStrip};
  l.stage = {l.content.x, l.content.y + scaledStrip, l.content.w, l.content.h - scaledStrip};
  return l;
}

// Maps a window pixel to the stage pixel drawn there. Positions over the
// strip come out with negative y, positions in the black bars outside the
// stage's range. The mapping follows the stage box exactly as it is drawn, so
// a click always lands on the stage pixel under the pointer.
constexpr void WindowToStage(const StageLayout& l, int wx, int wy, int* sx, int* sy) {
  using layout_detail::FloorDiv;
  if (l.stage.w <= 0 || l.stage.h <= 0) {  // minimised: nothing is drawn
    *sx = wx;
    *sy = wy;
    return;
  }
  // Take the centre of the window pixel (2 * d + 1 over 2) so that
  // enlarged stage pixels are split evenly between the window pixels.
  *sx = static_cast<int>(FloorDiv((2 * int64_t{wx - l.stage.x} + 1) * StageLayout::kStageWidth, 2 * int64_t{l.stage.w}));
  *sy = static_cast<int>(FloorDiv((2 * int64_t{wy - l.stage.y} + 1) * StageLayout::kStageHeight, 2 * int64_t{l.stage.h}));
}

// Maps a stage pixel to the window pixel over its centre, the way back of
// WindowToStage: a pointer put there is reported at the same stage pixel
// whenever the stage is drawn at its natural size or larger.
constexpr void StageToWindow(const StageLayout& l, int sx, int sy, int* wx, int* wy) {
  using layout_detail::FloorDiv;
  if (l.stage.w <= 0 || l.stage.h <= 0) {
    *wx = sx;
    *wy = sy;
    return;
  }
  *wx = l.stage.x + static_cast<int>(FloorDiv((2 * int64_t{sx} + 1) * l.stage.w, 2 * int64_t{StageLayout::kStageWidth}));
  *wy = l.stage.y + static_cast<int>(FloorDiv((2 * int64_t{sy} + 1) * l.stage.h, 2 * int64_t{StageLayout::kStageHeight}));
}

constexpr void WindowToStage(int winW, int winH, bool showStrip, int wx, int wy, int* sx, int* sy) {
  WindowToStage(ComputeStageLayout(winW, winH, showStrip), wx, wy, sx, sy);
}

}  // namespace kv
