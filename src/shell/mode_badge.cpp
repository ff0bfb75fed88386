#include "shell/mode_badge.h"

#include <algorithm>

#include "base/sjis.h"
#include "core/engine_state.h"
#include "core/system_vars.h"
#include "core/variables.h"
#include "data/settings.h"
#include "graphics/stage.h"
#include "text/glyph_renderer.h"
#include "text/quick_buttons.h"

namespace kv {

namespace {

constexpr int kFontSize = 16;
constexpr int kW = ModeBadge::kArea.right - ModeBadge::kArea.left, kH = ModeBadge::kArea.bottom - ModeBadge::kArea.top;
// The plate: what lies under it at 3/8 of its brightness, a lighter rim, and
// the word in the dialogs' soft off-white.
constexpr int kShade = 96;  // out of 256
constexpr int kRimLift = 70;
constexpr uint8_t kInk[3] = {226, 234, 236};  // blue, green, red

bool Intersect(const Rect& a, const Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

ModeBadge::ModeBadge(Display& window, const Peers& peers) : window_(window), e_(peers) {}
ModeBadge::~ModeBadge() = default;

ModeBadge::Kind ModeBadge::Wanted() const {
  if (e_.settings.modeBadge == 0 || e_.state.engineMode != ModeScript) return Kind::None;
  if (e_.state.skipMode != 0) return e_.quickButtons.ShowsPressed(QbSkip) ? Kind::None : Kind::Skip;
  if (e_.vars.S(sysvar::kAutoLevel) != 0) return e_.quickButtons.ShowsPressed(QbAuto) ? Kind::None : Kind::Auto;
  return Kind::None;
}

const Bitmap& ModeBadge::Label(Kind kind) {
  Bitmap& label = labels_[kind == Kind::Skip ? 0 : 1];
  if (label.Width() != 0) return label;
  if (!font_) font_ = std::make_unique<GlyphRenderer>(FontSpec{SjisToUtf8(e_.settings.fontName), kFontSize, false});
  // The word in white on black, centred in the plate by its ink.
  Bitmap cell(kW, kGlyphCellHeight);
  cell.Fill(0);
  const int width = font_->DrawText(kind == Kind::Skip ? "Skip" : "Auto", 0, 0, cell, 0xFFFFFF);
  int top = kGlyphCellHeight, bottom = 0;
  for (int r = 0; r < kGlyphCellHeight; ++r)
    for (int c = 0; c < 3 * kW; ++c)
      if (cell.Row(r)[c] != 0) {
        top = std::min(top, r);
        bottom = r + 1;
      }
  label.Resize(kW, kH);
  label.Fill(0);
  if (bottom > top)
    CopyClipped(label, (kW - width) / 2, (kH - (bottom - top)) / 2, cell, 0, top, kW, bottom - top);
  return label;
}

void ModeBadge::Compose(const Bitmap& under, Kind kind) {
  if (composite_.Width() != Bitmap::kStageWidth) composite_.Resize(Bitmap::kStageWidth, Bitmap::kStageHeight);
  const Bitmap& label = Label(kind);
  const Rect a = kArea;
  for (int r = 0; r < kH; ++r) {
    const uint8_t* from = under.Row(a.top + r) + 3 * a.left;
    const uint8_t* cover = label.Row(r);
    uint8_t* to = composite_.Row(a.top + r) + 3 * a.left;
    for (int c = 0; c < kW; ++c) {
      // The corners stay open, so the plate looks rounded.
      const bool corner = (r == 0 || r == kH - 1) && (c == 0 || c == kW - 1);
      const bool rim = r == 0 || r == kH - 1 || c == 0 || c == kW - 1;
      for (int k = 0; k < 3; ++k) {
        const int i = 3 * c + k;
        if (corner) {
          to[i] = from[i];
          continue;
        }
        int plate = from[i] * kShade / 256 + (rim ? kRimLift : 0);
        plate = std::min(plate, 255);
        const int ink = cover[3 * c + 1];  // white text: every channel holds the coverage
        to[i] = static_cast<uint8_t>((plate * (255 - ink) + kInk[k] * ink) / 255);
      }
    }
  }
}

void ModeBadge::Present(const Bitmap& stage, const Rect& area) {
  window_.Present(stage, area);
  const Kind kind = Wanted();
  if (!Intersect(area, kArea) || stage.Width() != Bitmap::kStageWidth || stage.Height() != Bitmap::kStageHeight)
    return;
  if (kind == Kind::None) {
    // A picture over the whole corner took an old badge away; a part of it
    // is cleared by the next Update.
    if (area.left <= kArea.left && area.top <= kArea.top && area.right >= kArea.right &&
        area.bottom >= kArea.bottom)
      shown_ = Kind::None;
    return;
  }
  Compose(stage, kind);
  window_.Present(composite_, kArea);
  shown_ = kind;
}

void ModeBadge::Update(const Bitmap& screen) {
  if (screen.Width() != Bitmap::kStageWidth || screen.Height() != Bitmap::kStageHeight) return;
  const Kind kind = Wanted();
  if (kind == shown_) return;
  if (kind == Kind::None) {
    window_.Present(screen, kArea);
  } else {
    Compose(screen, kind);
    window_.Present(composite_, kArea);
  }
  shown_ = kind;
}

}  // namespace kv
