/*
 * Builds each displayed frame from layered off-screen bitmaps and copies it to the window through
 * a screen mirror. Script commands (Gra, Bg, Spr, Clrb, Ovr and the parts commands) change the
 * background, overlay or standing-picture state, then usually call ShowStage. ShowStage swaps the
 * current frame into previousFrameBitmap, composes sceneBitmap (background, overlay, standing
 * pictures, filter), builds frameBitmap with the registered overlay painters, and hands over to
 * the transition. Standing pictures come from a five-slot cache reused in rotation, and presents
 * can be held so that a burst of changes reaches the window as one union rectangle.
 */
#include "graphics/stage.h"

#include <algorithm>
#include <cstring>

#include "base/diag.h"
#include "base/numbers.h"
#include "base/sjis.h"
#include "data/game_config.h"
#include "graphics/blend.h"
#include "core/engine_state.h"
#include "core/system_vars.h"
#include "core/variables.h"
#include "graphics/picture.h"
#include "graphics/transitions.h"
#include "platform/clock.h"
#include "core/frame_clock.h"

namespace kv {

namespace {

constexpr int kW = Bitmap::kStageWidth;
constexpr int kH = Bitmap::kStageHeight;

// Local short form of PictureNameOf, used by every command parser below.
std::string_view NameOf(std::string_view operand) { return PictureNameOf(operand); }

}  // namespace

// Scans up to the first blank, comma or ']', and never past kMaxNameLength characters; for example
// "A01,3" gives "A01", and an operand starting with a comma gives an empty name.
std::string_view PictureNameOf(std::string_view operand) {
  size_t end = 0;
  while (end < operand.size() && end < kMaxNameLength && operand[end] != ' ' && operand[end] != ',' &&
         operand[end] != ']')
    ++end;
  return operand.substr(0, end);
}

namespace {

// Resizes the target only when its size differs, then copies the whole pixel buffer in one block.
void CopyWhole(const Bitmap& from, Bitmap& to) {
  if (to.Width() != from.Width() || to.Height() != from.Height()) to.Resize(from.Width(), from.Height());
  std::memcpy(to.Data(), from.Data(), static_cast<size_t>(from.Stride()) * from.Height());
}

void EnsureStageSize(Bitmap& b) {
  if (b.Width() != kW || b.Height() != kH) b.Resize(kW, kH);
}

// ASCII-only upper case, used for single command letters and side markers; any other byte passes
// through unchanged.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

}  // namespace

// Clips the source rectangle first and the destination second, so each shift moves the other
// corner too. For example, sx = -10, x = 5 and width 100 become sx 0, x 15 and width 90.
void CopyClipped(Bitmap& dest, int x, int y, const Bitmap& source, int sx, int sy, int width, int height,
                 int64_t colourKey) {
  // Clip the source rectangle to the source, then the target to the destination.
  if (sx < 0) { x -= sx; width += sx; sx = 0; }
  if (sy < 0) { y -= sy; height += sy; sy = 0; }
  width = std::min(width, source.Width() - sx);
  height = std::min(height, source.Height() - sy);
  if (x < 0) { sx -= x; width += x; x = 0; }
  if (y < 0) { sy -= y; height += y; y = 0; }
  width = std::min(width, dest.Width() - x);
  height = std::min(height, dest.Height() - y);
  if (width <= 0 || height <= 0) return;
  // The key is read as 0x00BBGGRR and compared against pixel bytes stored blue, green, red; a
  // negative key (the default -1) turns keying off and copies whole rows.
  const uint8_t kb = static_cast<uint8_t>(colourKey >> 16), kg = static_cast<uint8_t>(colourKey >> 8),
                kr = static_cast<uint8_t>(colourKey);
  for (int r = 0; r < height; ++r) {
    const uint8_t* from = source.Row(sy + r) + sx * 3;
    uint8_t* to = dest.Row(y + r) + x * 3;
    if (colourKey < 0) {
      std::memcpy(to, from, static_cast<size_t>(width) * 3);
      continue;
    }
    for (int i = 0; i < width; ++i, from += 3, to += 3)
      if (!(from[0] == kb && from[1] == kg && from[2] == kr)) std::memcpy(to, from, 3);
  }
}

Stage::Stage(EngineState& state, Variables& vars, const GameConfig& config, const PictureLoader& pictures,
             Display& display, Clock& clock, FrameClock& frameClock, Transitions& transitions)
    : state_(state), vars_(vars), config_(config), pictures_(pictures), display_(display), clock_(clock),
      frameClock_(frameClock), transitions_(transitions) {}

void Stage::CreateBitmaps() {
  for (Bitmap* b : {&backgroundBitmap, &sceneBitmap, &frameBitmap, &previousFrameBitmap, &transitionBitmap,
                    &textPageBitmap, &spriteLoadBitmap, &screen})
    b->Resize(kW, kH);
}

// Ten entries grouped as one, two, three and four positions (indices 0, 1-2, 3-5, 6-9), matching
// the base offsets 0, 1, 3 and 6 that DrawStandingPictures adds to 80; each group's x centres are
// spread evenly across the stage.
void Stage::SetDefaultPositions() {
  Variables& v = vars_;
  const int xs[10] = {400, 250, 550, 200, 400, 600, 100, 300, 500, 700};
  for (int i = 0; i < 10; ++i) {
    v.S(sysvar::kSpriteX + i) = xs[i];
    v.S(sysvar::kSpriteY + i) = 0;
  }
}

void Stage::Blit(const Bitmap& source, const Rect& area) {
  CopyClipped(screen, area.left, area.top, source, area.left, area.top, area.Width(), area.Height());
}

// While holding, only the union of requested areas is kept; empty areas are ignored, and an empty
// held_ (right <= left) is simply replaced. For example, {0,0,100,100} held plus {50,50,200,150}
// gives {0,0,200,150}.
void Stage::PresentScreen(const Rect& area) {
  if (!holding_) {
    display_.Present(screen, area);
    return;
  }
  if (area.right <= area.left || area.bottom <= area.top) return;
  if (held_.right <= held_.left) {
    held_ = area;
    return;
  }
  held_ = {std::min(held_.left, area.left), std::min(held_.top, area.top), std::max(held_.right, area.right),
           std::max(held_.bottom, area.bottom)};
}

void Stage::ReleasePresents() {
  holding_ = false;
  if (held_.right > held_.left) display_.Present(screen, held_);
  // Reset so the next hold starts from an empty rectangle.
  held_ = {};
}

void Stage::Paint() {
  const Bitmap& shown = state_.engineMode == ModeWindowHidden ? sceneBitmap : frameBitmap;
  // Skips painting while the chosen bitmap does not have the stage size.
  if (shown.Width() != kW || shown.Height() != kH) return;
  CopyToScreen(shown);
}

void Stage::Repaint() { PresentScreen({0, 0, kW, kH}); }

void Stage::ShowPicture(const Bitmap& picture, int x, int y) {
  CopyClipped(screen, x, y, picture, 0, 0, picture.Width(), picture.Height());
  // The area presented is the picture's rectangle clipped to the stage; for example, x = -50 with
  // width 200 presents columns 0 to 150.
  const Rect area{std::max(x, 0), std::max(y, 0), std::min(x + picture.Width(), kW), std::min(y + picture.Height(), kH)};
  if (area.right > area.left && area.bottom > area.top) PresentScreen(area);
}

void Stage::PresentOffset(int dx, int dy) {
  // When presents are held, Repaint only records the full area, so any offset is dropped.
  if ((dx == 0 && dy == 0) || holding_) {
    Repaint();
    return;
  }
  // The moved copy is presented instead of screen, so the mirror keeps its unmoved pixels for
  // later repaints.
  Bitmap moved(kW, kH);
  CopyClipped(moved, dx, dy, screen, 0, 0, kW, kH);
  display_.Present(moved, {0, 0, kW, kH});
}

// --- Composition -------------------------------------------------------------

void Stage::ShowStage(int kind) {
  state_.busy = true;
  // The frame shown so far becomes the previous one; the frame itself is
  // made anew below from the scene (PresentFrame copies all of it), so the
  // two can trade their pixels instead of copying them.
  std::swap(frameBitmap, previousFrameBitmap);
  ComposeScene();
  ApplyFilter();
  Variables& v = vars_;
  // Two-step reveal happens only with text layout 1; mode 2 always uses it, and mode 1 only after
  // a background change.
  if (v.S(sysvar::kTextLayout) == 1 && (v.S(sysvar::kTwoStepReveal) == 2 || (v.S(sysvar::kTwoStepReveal) == 1 && backgroundChanged))) {
    // Two-step reveal: the picture changes first, then the text page fades in.
    CopyWhole(sceneBitmap, frameBitmap);
    // First transition: the bare scene. Copying the result into previousFrameBitmap makes the
    // second transition, with kind 6, start from that picture rather than the older frame.
    transitions_.RunTransition(kind);
    CopyWhole(frameBitmap, previousFrameBitmap);
    backgroundChanged = false;
    kind = 6;
    // Set again before the second transition starts.
    state_.busy = true;
  }
  PresentFrame();
  transitions_.RunTransition(kind);
}

void Stage::ComposeScene() {
  // A new scene: the window image built over the old one is stale, whichever
  // command changed it.
  windowCacheValid = false;
  EnsureStageSize(sceneBitmap);
  // A full-size background is copied directly; any other size is drawn from the top left over
  // black.
  if (backgroundBitmap.Width() == kW && backgroundBitmap.Height() == kH) {
    CopyWhole(backgroundBitmap, sceneBitmap);
  } else {
    sceneBitmap.Fill(0);
    CopyClipped(sceneBitmap, 0, 0, backgroundBitmap, 0, 0, backgroundBitmap.Width(), backgroundBitmap.Height());
  }
  const Variables& v = vars_;
  // Overlay order 0 draws the overlay below the standing pictures, and order 1 draws it above
  // them.
  if (v.S(sysvar::kOverlayPresent) != 0 && v.S(sysvar::kOverlayOrder) == 0) DrawOverlay();
  DrawStandingPictures();
  if (v.S(sysvar::kOverlayPresent) != 0 && v.S(sysvar::kOverlayOrder) == 1) DrawOverlay();
}

void Stage::DrawStandingPictures() {
  // Counts outside 1..4, including the value 5 that SetSprites can produce, draw no standing
  // pictures.
  if (spriteCount < 1 || spriteCount > 4) return;
  const Variables& v = vars_;
  const bool reversed = v.S(sysvar::kSpriteOrder) != 0;
  // Drawing order per count, normal and reversed; later entries land on top. With three positions
  // the middle one (index 1) is always drawn last.
  static const std::vector<int> kOrders[5][2] = {
      {{}, {}}, {{0}, {0}}, {{0, 1}, {1, 0}}, {{0, 2, 1}, {0, 2, 1}}, {{0, 1, 3, 2}, {3, 2, 0, 1}}};
  // Start of this layout's x variables; y comes ten entries later. With four positions, x is
  // S086..S089 and y is S096..S099.
  const int base = 80 + spriteCount * (spriteCount - 1) / 2;  // S080, S081, S083, S086
  for (int position : kOrders[spriteCount][reversed ? 1 : 0]) {
    // In the single layout an empty name is still drawn if its cache entry is set; in other
    // layouts an empty position is skipped.
    if (spriteCount != 1 && spriteNames[position].empty()) continue;
    const int entry = spriteEntry[position];
    if (entry < 0) continue;
    const SpriteCacheEntry& sprite = spriteCache[entry];
    // Position variables hold the picture's horizontal centre, so half the picture width is
    // subtracted.
    const int x = v.S(base + position) - sprite.picture.Width() / 2;
    const int y = v.S(base + 10 + position);
    DrawMasked(sceneBitmap, sprite.picture, x, y, sprite.mask);
  }
}

void Stage::DrawOverlay() {
  const Variables& v = vars_;
  const int x = v.S(sysvar::kOverlayX), y = v.S(sysvar::kOverlayY), opacity = v.S(sysvar::kOverlayOpacity);
  // Opacity 0 uses the side-masked drawing instead of the uniform blend.
  if (opacity == 0) {
    DrawSideMasked(sceneBitmap, x, overlayBitmap, y);
    return;
  }
  // The uniform blend, kept inside the scene (a stray position must not
  // write outside it).
  int left = std::max(0, x), right = std::min(kW, x + overlayBitmap.Width());
  if (right <= left) return;
  // The clipped row's byte count divided by 8; for example, 800 pixels give 2400 bytes and 300
  // groups.
  const int groups = 3 * (right - left) / 8;
  for (int r = std::max(0, y); r < std::min(kH, y + overlayBitmap.Height()); ++r) {
    uint8_t* scene = sceneBitmap.Row(r) + left * 3;
    // The source offset (left - x) * 3 skips overlay columns that lie left of the scene.
    BlendUniformLevel(scene, overlayBitmap.Row(r - y) + (left - x) * 3, groups, opacity, scene);
  }
}

void Stage::ApplyFilter() {
  const Variables& v = vars_;
  const int filter = v.S(sysvar::kScreenFilter);
  if (filter < 1 || filter > 4) return;
  if (filter == 4) {
    // Turned by 180 degrees: pixel (x, y) swaps with (799 - x, 599 - y).
    for (int y = 0; y < kH / 2; ++y) {
      uint8_t* top = sceneBitmap.Row(y);
      uint8_t* bottom = sceneBitmap.Row(kH - 1 - y);
      for (int x = 0; x < kW; ++x) std::swap_ranges(top + x * 3, top + x * 3 + 3, bottom + (kW - 1 - x) * 3);
    }
    return;
  }
  const int factor = v.S(sysvar::kBrightness);
  for (int y = 0; y < kH; ++y) {
    uint8_t* p = sceneBitmap.Row(y);
    for (int x = 0; x < kW; ++x, p += 3) {
      if (filter == 1) {
        // Brightness in sixteenths: a factor of 16 keeps a pixel unchanged, and 8 halves it.
        for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(p[c] * factor / 16);
      } else {
        const int grey = (p[0] + p[1] + p[2]) / 3;
        if (filter == 2) {
          // Bytes are blue, green, red, so grey 200 becomes 50, 150, 200: full red, three quarters
          // green, a quarter blue.
          p[0] = static_cast<uint8_t>(grey / 4);
          p[1] = static_cast<uint8_t>(3 * grey / 4);
          p[2] = static_cast<uint8_t>(grey);
        } else {
          p[0] = p[1] = p[2] = static_cast<uint8_t>(grey);
        }
      }
    }
  }
}

void Stage::PresentFrame() {
  if (onPresentFrame) onPresentFrame();
  EngineState& s = state_;
  Variables& v = vars_;
  EnsureStageSize(frameBitmap);
  if (v.S(sysvar::kTextLayout) == 1) {
    // With text layout 1 and the window open, the frame starts from the text page image, and the
    // window cache must be rebuilt.
    CopyWhole(s.windowOpen ? textPageBitmap : sceneBitmap, frameBitmap);
    windowCacheValid = false;
  } else {
    CopyWhole(sceneBitmap, frameBitmap);
  }
  // The message window pastes its image and page text over the frame, the
  // date plate and the quick buttons go over that.
  for (const OverlayPainter& paint : overlays_) paint(frameBitmap);
}

// --- Standing pictures -------------------------------------------------------

void Stage::ClearSprites() {
  // Count 0 stops DrawStandingPictures from drawing.
  spriteCount = 0;
  spriteNames[0].clear();
  spriteNames[1].clear();
  spriteLine.clear();
}

void Stage::LoadSpriteEntry(int position) {
  const std::string& name = spriteNames[position];
  // A cached picture with the same name is reused without loading.
  for (int i = 0; i < kSpriteCacheEntries; ++i)
    if (spriteCache[i].name == name) {
      spriteEntry[position] = i;
      return;
    }
  const int entry = nextCacheEntry;
  // Slots are handed out in rotation, so nextCacheEntry always points at the oldest assignment.
  nextCacheEntry = (nextCacheEntry + 1) % kSpriteCacheEntries;
  SpriteCacheEntry& sprite = spriteCache[entry];
  // The slot takes the name before loading, so a later lookup matches it either way.
  sprite.name = name;
  spriteEntry[position] = entry;
  if (config_.tachiType == 1) {
    // One picture: the standing picture on the left, its mask on the right.
    if (!pictures_.LoadPicture(name, spriteLoadBitmap)) return;
    // The sheet is split at half its width; for example, a 400-pixel-wide sheet gives a 200-pixel
    // picture and a 200-pixel mask.
    const int half = spriteLoadBitmap.Width() / 2, height = spriteLoadBitmap.Height();
    sprite.picture.Resize(half, height);
    sprite.mask.Resize(half, height);
    CopyClipped(sprite.picture, 0, 0, spriteLoadBitmap, 0, 0, half, height);
    CopyClipped(sprite.mask, 0, 0, spriteLoadBitmap, half, 0, half, height);
    return;
  }
  // Two pictures: the mask's name has "M" for its first character.
  pictures_.LoadPicture(name, sprite.picture);
  std::string maskName = name;
  if (!maskName.empty()) maskName[0] = 'M';
  pictures_.LoadPicture(maskName, sprite.mask);
}

bool Stage::ReleaseUnusedSprite() {
  // The scratch picture of TACHI_TYPE 1 is split into its entry at once.
  if (spriteLoadBitmap.Bytes() > 0) {
    spriteLoadBitmap = Bitmap();
    return true;
  }
  // The oldest entry first (entries are taken in turn), never one a
  // position shows.
  for (int k = 0; k < kSpriteCacheEntries; ++k) {
    // The scan starts at the slot to be reused next, which is the oldest assignment.
    const int entry = (nextCacheEntry + k) % kSpriteCacheEntries;
    SpriteCacheEntry& sprite = spriteCache[entry];
    if (sprite.picture.Bytes() == 0 && sprite.mask.Bytes() == 0) continue;
    if (std::find(spriteEntry.begin(), spriteEntry.end(), entry) != spriteEntry.end()) continue;
    sprite.picture = Bitmap();
    sprite.mask = Bitmap();
    // Resets the name so no later lookup matches the emptied entry.
    sprite.name = "0";
    return true;
  }
  return false;
}

int Stage::SetSprites(std::string_view text) {
  const std::string upper = UpperSjis(text);
  for (int position = 0; position < kSpritePositions; ++position) {
    std::string field = CsvField(upper, position);
    // A "-" field keeps the position's previous name; any other field, including an empty one,
    // replaces it.
    if (field != "-") spriteNames[position] = field;
  }
  // Checked before upper.back() below, which needs at least one character.
  if (upper.empty()) {
    spriteCount = 0;
    return 0;
  }
  int last = -1;
  for (int position = 0; position < kSpritePositions; ++position)
    if (!spriteNames[position].empty()) last = position;
  int kind = 6;
  if (last < 0) {
    spriteCount = 0;
  } else if (spriteNames[last][0] >= '0' && spriteNames[last][0] <= '9') {
    kind = ParseLooseInt(spriteNames[last]);
    spriteCount = last;
  } else {
    spriteCount = last + 1;
  }
  // A trailing comma opens one more position: "A," gives two positions with the right one empty.
  if (upper.back() == ',') spriteCount += 1;
  // A single-position layout with no name draws nothing.
  if (spriteCount == 1 && spriteNames[0].empty()) spriteCount = 0;
  spriteCount = std::min(spriteCount, kSpritePositions);
  for (int position = 0; position < spriteCount; ++position)
    if (!spriteNames[position].empty()) LoadSpriteEntry(position);
  // Counted only in normal play: not while skipping, and not when the auto level is 1.
  if (state_.skipMode == 0 && vars_.S(sysvar::kAutoLevel) != 1) standingPictureCount += 1;
  return kind;
}

void Stage::RestoreStage() {
  // LoadBackdrop also handles colour names starting with "S", so a saved colour background comes
  // back too.
  LoadBackdrop(backgroundName);
  windowCacheValid = false;
  SetSprites(spriteLine);
}

// --- Commands ----------------------------------------------------------------

void Stage::LoadBackdrop(std::string_view name) {
  if (name.empty()) return;
  if (name[0] == 'S' || name[0] == 's') {
    FillColour(name.substr(1));
  } else {
    pictures_.LoadPicture(name, backgroundBitmap);
  }
}

void Stage::FillColour(std::string_view code) {
  EnsureStageSize(backgroundBitmap);
  // The colour comes from the first three characters of the code; the size is forced because a
  // loaded picture may have left the bitmap a different size.
  backgroundBitmap.Fill(DecodeColourDigits(code.substr(0, 3)));
}

bool Stage::LoadBackground(std::string_view name) {
  // The callback fires before loading, so it is told the name even when the load fails.
  if (onBackgroundShown) onBackgroundShown(UpperSjis(name));
  backgroundName = std::string(name.substr(0, 29));
  return pictures_.LoadPicture(name, backgroundBitmap);
}

void Stage::Gra(std::string_view operand, bool prepare) {
  // Kept in a member: Bg reads the mode set by the latest Gra call.
  prepareOnly = prepare;
  const std::string_view name = NameOf(operand);
  if (name.empty()) return;
  // The rest: the last number is the transition kind, L or R a side.
  int kind = 0;
  char side = 0;
  const std::string_view rest = operand.substr(name.size(), kMaxNameLength);
  // Every digit run is parsed and the last one wins; L or R anywhere marks a side. For example,
  // "B01 L 3" gives side L and kind 3.
  for (size_t i = 0; i < rest.size(); ++i) {
    const char c = Upper(rest[i]);
    if (c >= '0' && c <= '9') {
      size_t consumed = i;
      while (consumed < rest.size() && rest[consumed] >= '0' && rest[consumed] <= '9') ++consumed;
      kind = ParseLooseInt(rest.substr(i, consumed - i));
      i = consumed - 1;
    } else if (c == 'L' || c == 'R') {
      side = c;
    }
  }
  switch (Upper(name[0])) {
    case 'A':
      backgroundChanged = true;
      // The scene is shown only when the picture loaded and the command is not prepare-only.
      if (LoadBackground(name) && !prepareOnly) {
        ClearSprites();
        windowCacheValid = false;
        ShowStage(kind);
      }
      break;
    case 'B': {
      const std::string upper = UpperSjis(name);
      if (side == 'L') {
        spriteNames[0] = upper;
        spriteLine = spriteNames[0] + "," + spriteNames[1];
      } else if (side == 'R') {
        // Putting a picture on the right of a single-picture layout drops the lone picture.
        if (spriteCount == 1) spriteNames[0].clear();
        spriteNames[1] = upper;
        spriteLine = spriteNames[0] + "," + spriteNames[1];
      } else {
        // With no side, the arrangement becomes one picture and every earlier name is cleared.
        spriteCount = 1;
        spriteLine = upper;
        for (int i = 0; i < 4; ++i) spriteNames[i].clear();
      }
      SetSprites(spriteLine);
      if (!prepareOnly) ShowStage(kind);
      break;
    }
    case 'S':
      backgroundChanged = true;
      backgroundName = std::string(name.substr(0, 29));
      FillColour(name.substr(1));
      if (!prepareOnly) {
        ClearSprites();
        ShowStage(kind);
      }
      break;
    default:
      break;
  }
}

void Stage::Bg(std::string_view operand) {
  const std::string_view name = NameOf(operand);
  if (name.empty()) return;
  // The kind follows the name after one separator character; for example, "A01,3" leaves ",3",
  // then "3".
  const int kind = ParseLooseInt(operand.substr(name.size()).substr(operand.size() > name.size() ? 1 : 0));
  backgroundChanged = true;
  bool show = !prepareOnly;
  if (name[0] == 'S' || name[0] == 's') {
    backgroundName = std::string(name.substr(0, 29));
    FillColour(name.substr(1));
  } else {
    // A failed load suppresses showing the scene.
    show = LoadBackground(name) && show;
  }
  if (show) {
    ClearSprites();
    ShowStage(kind);
  }
}

void Stage::Spr(std::string_view operand) {
  // Parsed before the line is stored, so SetSprites applies "-" fields against the previous names.
  const int kind = SetSprites(operand);
  spriteLine = std::string(operand.substr(0, 59));
  ShowStage(kind);
}

void Stage::Clrb(std::string_view operand) {
  const char last = operand.empty() ? '\0' : Upper(operand.back());
  // A trailing L or R clears only that side and rebuilds the two-position line; anything else
  // clears every standing picture.
  if (last == 'L' || last == 'R') {
    spriteNames[last == 'L' ? 0 : 1].clear();
    spriteLine = spriteNames[0] + "," + spriteNames[1];
  } else {
    ClearSprites();
  }
  ShowStage(ParseLooseInt(operand));
}

void Stage::Ovr(std::string_view operand) {
  Variables& v = vars_;
  const std::string_view name = NameOf(operand);
  int kind = 6;
  // The operand reads as name,kind,x,y. For example, "OV1,3,100,50" gives kind 3, x 100 and y 50;
  // a name alone keeps the old position and uses kind 6.
  if (name.size() < operand.size()) {
    std::string_view rest = operand.substr(name.size() + 1);
    kind = ParseLooseInt(rest);
    const size_t comma = rest.find(',');
    if (comma != std::string_view::npos) {
      rest = rest.substr(comma + 1);
      v.S(sysvar::kOverlayX) = ParseLooseInt(rest);
      const size_t second = rest.find(',');
      if (second != std::string_view::npos) v.S(sysvar::kOverlayY) = ParseLooseInt(rest.substr(second + 1));
    }
  }
  overlayName = std::string(name.substr(0, 29));
  // "OFF" in any case removes the overlay without loading a picture.
  if (EqualsIgnoreCaseSjis(name, "OFF")) {
    v.S(sysvar::kOverlayPresent) = 0;
  } else {
    pictures_.LoadPicture(name, overlayBitmap);
    v.S(sysvar::kOverlayPresent) = 1;
  }
  ShowStage(kind);
}

void Stage::Fix() {
  // What the window shows becomes the scene and the frame, and the overlay blend is reset to 0.
  CopyWhole(screen, sceneBitmap);
  windowCacheValid = false;  // the scene under the window changed
  vars_.S(sysvar::kOverlayOpacity) = 0;
  CopyWhole(sceneBitmap, frameBitmap);
}

void Stage::Ptset(const std::array<int32_t, 6>& n) {  // Pixels of the key colour (cyan) are see-through. Clipped to the screen.
  // Corners become a size (n[2] - n[0] by n[3] - n[1]). The key 0xFFFF00 gives blue 0xFF, green
  // 0xFF and red 0, which is cyan.
  CopyClipped(screen, n[4], n[5], partsBitmap, n[0], n[1], n[2] - n[0], n[3] - n[1], 0xFFFF00);
  Repaint();
}

void Stage::PartsLoad(std::string_view operand) {
  const size_t comma = operand.find(',');
  pictures_.LoadPicture(NameOf(operand), partsBitmap);
  if (comma == std::string_view::npos) {
    vars_.S(sysvar::kSecondPartsSheet) = 0;
    return;
  }
  // A second sheet after the comma goes into transitionBitmap, and the flag variable records
  // whether it exists.
  pictures_.LoadPicture(NameOf(operand.substr(comma + 1)), transitionBitmap);
  vars_.S(sysvar::kSecondPartsSheet) = 1;
}

void Stage::Direct(std::string_view operand) {
  EngineState& s = state_;
  // The script stays paused until the wait ends.
  s.scriptRunning = false;
  const int64_t start = clock_.NowMs();
  const std::string_view name = NameOf(operand);
  int32_t fields[3] = {0, 0, 0};
  // The fields after the name are the wait in milliseconds, then x and y.
  for (int i = 0; i < 3; ++i) fields[i] = ParseLooseInt(CsvField(operand, i + 1));
  if (pictures_.LoadPicture(name, partsBitmap)) {
    CopyClipped(screen, fields[1], fields[2], partsBitmap, 0, 0, partsBitmap.Width(), partsBitmap.Height());
    Repaint();
  }
  // A negative wait counts as none.
  const int64_t until = start + std::max(0, fields[0]);
  while (clock_.NowMs() < until && !state_.closed)
    frameClock_.WaitUntil(std::min(until, clock_.NowMs() + 10));
  s.scriptRunning = true;
}

}  // namespace kv
