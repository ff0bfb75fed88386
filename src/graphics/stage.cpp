#include "graphics/stage.h"

#include <algorithm>
#include <cstring>

#include "base/diag.h"
#include "base/numbers.h"
#include "base/sjis.h"
#include "data/game_config.h"
#include "graphics/blend.h"
#include "shell/engine.h"

namespace kv {

namespace {

constexpr int kW = Bitmap::kStageWidth;
constexpr int kH = Bitmap::kStageHeight;
constexpr size_t kMaxNameLength = 63;

// A name in a scene command runs to the first blank, comma, "]" or the end,
// at most 63 characters.
std::string_view NameOf(std::string_view operand) {
  size_t end = 0;
  while (end < operand.size() && end < kMaxNameLength && operand[end] != ' ' && operand[end] != ',' &&
         operand[end] != ']')
    ++end;
  return operand.substr(0, end);
}

void CopyWhole(const Bitmap& from, Bitmap& to) {
  if (to.Width() != from.Width() || to.Height() != from.Height()) to.Resize(from.Width(), from.Height());
  std::memcpy(to.Data(), from.Data(), static_cast<size_t>(from.Stride()) * from.Height());
}

void EnsureStageSize(Bitmap& b) {
  if (b.Width() != kW || b.Height() != kH) b.Resize(kW, kH);
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

}  // namespace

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

Stage::Stage(Engine& engine) : e_(engine) {}

void Stage::CreateBitmaps() {
  for (Bitmap* b : {&backgroundBitmap, &sceneBitmap, &frameBitmap, &previousFrameBitmap, &transitionBitmap,
                    &textPageBitmap, &spriteLoadBitmap, &screen})
    b->Resize(kW, kH);
}

void Stage::SetDefaultPositions() {
  Variables& v = e_.vars;
  const int xs[10] = {400, 250, 550, 200, 400, 600, 100, 300, 500, 700};
  for (int i = 0; i < 10; ++i) {
    v.S(80 + i) = xs[i];
    v.S(90 + i) = 0;
  }
}

void Stage::Blit(const Bitmap& source, const Rect& area) {
  CopyClipped(screen, area.left, area.top, source, area.left, area.top, area.Width(), area.Height());
}

void Stage::PresentScreen(const Rect& area) { e_.platform.display.Present(screen, area); }

void Stage::Repaint() { e_.platform.display.Present(screen, {0, 0, kW, kH}); }

// --- Composition -------------------------------------------------------------

void Stage::ShowStage(int kind) {
  e_.state.busy = true;
  CopyWhole(frameBitmap, previousFrameBitmap);
  ComposeScene();
  ApplyFilter();
  Variables& v = e_.vars;
  if (v.S(150) == 1 && (v.S(9) == 2 || (v.S(9) == 1 && backgroundChanged))) {
    // Two-step reveal: the picture changes first, then the text page fades in.
    CopyWhole(sceneBitmap, frameBitmap);
    e_.transitions.RunTransition(kind);
    CopyWhole(frameBitmap, previousFrameBitmap);
    backgroundChanged = false;
    kind = 6;
    e_.state.busy = true;
  }
  PresentFrame();
  e_.transitions.RunTransition(kind);
}

void Stage::ComposeScene() {
  // A new scene: the window image built over the old one is stale, whichever
  // command changed it.
  windowCacheValid = false;
  EnsureStageSize(sceneBitmap);
  if (backgroundBitmap.Width() == kW && backgroundBitmap.Height() == kH) {
    CopyWhole(backgroundBitmap, sceneBitmap);
  } else {
    sceneBitmap.Fill(0);
    CopyClipped(sceneBitmap, 0, 0, backgroundBitmap, 0, 0, backgroundBitmap.Width(), backgroundBitmap.Height());
  }
  const Variables& v = e_.vars;
  if (v.S(35) != 0 && v.S(20) == 0) DrawOverlay();
  DrawStandingPictures();
  if (v.S(35) != 0 && v.S(20) == 1) DrawOverlay();
}

void Stage::DrawStandingPictures() {
  if (spriteCount < 1 || spriteCount > 4) return;
  const Variables& v = e_.vars;
  const bool reversed = v.S(24) != 0;
  static const std::vector<int> kOrders[5][2] = {
      {{}, {}}, {{0}, {0}}, {{0, 1}, {1, 0}}, {{0, 2, 1}, {0, 2, 1}}, {{0, 1, 3, 2}, {3, 2, 0, 1}}};
  const int base = 80 + spriteCount * (spriteCount - 1) / 2;  // S080, S081, S083, S086
  for (int position : kOrders[spriteCount][reversed ? 1 : 0]) {
    if (spriteCount != 1 && spriteNames[position].empty()) continue;
    const int entry = spriteEntry[position];
    if (entry < 0) continue;
    const SpriteCacheEntry& sprite = spriteCache[entry];
    const int x = v.S(base + position) - sprite.picture.Width() / 2;
    const int y = v.S(base + 10 + position);
    DrawMasked(sceneBitmap, sprite.picture, x, y, sprite.mask);
  }
}

void Stage::DrawOverlay() {
  const Variables& v = e_.vars;
  const int x = v.S(21), y = v.S(22), opacity = v.S(23);
  if (opacity == 0) {
    DrawSideMasked(sceneBitmap, x, overlayBitmap, y);
    return;
  }
  // The uniform blend, kept inside the scene (a stray position must not
  // write outside it).
  int left = std::max(0, x), right = std::min(kW, x + overlayBitmap.Width());
  if (right <= left) return;
  const int groups = 3 * (right - left) / 8;
  for (int r = std::max(0, y); r < std::min(kH, y + overlayBitmap.Height()); ++r) {
    uint8_t* scene = sceneBitmap.Row(r) + left * 3;
    BlendUniformLevel(scene, overlayBitmap.Row(r - y) + (left - x) * 3, groups, opacity, scene);
  }
}

void Stage::ApplyFilter() {
  const Variables& v = e_.vars;
  const int filter = v.S(11);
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
  const int factor = v.S(13);
  for (int y = 0; y < kH; ++y) {
    uint8_t* p = sceneBitmap.Row(y);
    for (int x = 0; x < kW; ++x, p += 3) {
      if (filter == 1) {
        for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(p[c] * factor / 16);
      } else {
        const int grey = (p[0] + p[1] + p[2]) / 3;
        if (filter == 2) {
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
  EngineState& s = e_.state;
  Variables& v = e_.vars;
  EnsureStageSize(frameBitmap);
  if (v.S(150) == 1) {
    CopyWhole(s.windowOpen ? textPageBitmap : sceneBitmap, frameBitmap);
    windowCacheValid = false;
  } else {
    CopyWhole(sceneBitmap, frameBitmap);
  }
  // The message window pastes its image and page text over the frame.
  e_.messageWindow.PresentOnFrame();
  if (s.engineMode == ModeScript && v.S(4) != 0 && v.S(150) == 0) e_.screens.DrawDatePlate(frameBitmap);
}

// --- Standing pictures -------------------------------------------------------

void Stage::ClearSprites() {
  spriteCount = 0;
  spriteNames[0].clear();
  spriteNames[1].clear();
  spriteLine.clear();
}

void Stage::LoadSpriteEntry(int position) {
  const std::string& name = spriteNames[position];
  for (int i = 0; i < kSpriteCacheEntries; ++i)
    if (spriteCache[i].name == name) {
      spriteEntry[position] = i;
      return;
    }
  const int entry = nextCacheEntry;
  nextCacheEntry = (nextCacheEntry + 1) % kSpriteCacheEntries;
  SpriteCacheEntry& sprite = spriteCache[entry];
  sprite.name = name;
  spriteEntry[position] = entry;
  if (e_.config.tachiType == 1) {
    // One picture: the standing picture on the left, its mask on the right.
    if (!e_.pictures.LoadPicture(name, spriteLoadBitmap)) return;
    const int half = spriteLoadBitmap.Width() / 2, height = spriteLoadBitmap.Height();
    sprite.picture.Resize(half, height);
    sprite.mask.Resize(half, height);
    CopyClipped(sprite.picture, 0, 0, spriteLoadBitmap, 0, 0, half, height);
    CopyClipped(sprite.mask, 0, 0, spriteLoadBitmap, half, 0, half, height);
    return;
  }
  // Two pictures: the mask's name has "M" for its first character.
  e_.pictures.LoadPicture(name, sprite.picture);
  std::string maskName = name;
  if (!maskName.empty()) maskName[0] = 'M';
  e_.pictures.LoadPicture(maskName, sprite.mask);
}

int Stage::SetSprites(std::string_view text) {
  const std::string upper = UpperSjis(text);
  for (int position = 0; position < kSpritePositions; ++position) {
    std::string field = CsvField(upper, position);
    if (field != "-") spriteNames[position] = field;
  }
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
  if (upper.back() == ',') spriteCount += 1;
  if (spriteCount == 1 && spriteNames[0].empty()) spriteCount = 0;
  spriteCount = std::min(spriteCount, kSpritePositions);
  for (int position = 0; position < spriteCount; ++position)
    if (!spriteNames[position].empty()) LoadSpriteEntry(position);
  if (e_.state.skipMode == 0 && e_.vars.S(26) != 1) e_.globalData.standingPictureCount += 1;
  return kind;
}

void Stage::RestoreStage() {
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
    e_.pictures.LoadPicture(name, backgroundBitmap);
  }
}

void Stage::FillColour(std::string_view code) {
  EnsureStageSize(backgroundBitmap);
  backgroundBitmap.Fill(DecodeColourDigits(code.substr(0, 3)));
}

bool Stage::LoadBackground(std::string_view name) {
  e_.screens.MarkPictureSeen(UpperSjis(name));
  backgroundName = std::string(name.substr(0, 29));
  return e_.pictures.LoadPicture(name, backgroundBitmap);
}

void Stage::Gra(std::string_view operand, bool prepare) {
  prepareOnly = prepare;
  const std::string_view name = NameOf(operand);
  if (name.empty()) return;
  // The rest: the last number is the transition kind, L or R a side.
  int kind = 0;
  char side = 0;
  const std::string_view rest = operand.substr(name.size(), kMaxNameLength);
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
        if (spriteCount == 1) spriteNames[0].clear();
        spriteNames[1] = upper;
        spriteLine = spriteNames[0] + "," + spriteNames[1];
      } else {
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
  const int kind = ParseLooseInt(operand.substr(name.size()).substr(operand.size() > name.size() ? 1 : 0));
  backgroundChanged = true;
  bool show = !prepareOnly;
  if (name[0] == 'S' || name[0] == 's') {
    backgroundName = std::string(name.substr(0, 29));
    FillColour(name.substr(1));
  } else {
    show = LoadBackground(name) && show;
  }
  if (show) {
    ClearSprites();
    ShowStage(kind);
  }
}

void Stage::Spr(std::string_view operand) {
  const int kind = SetSprites(operand);
  spriteLine = std::string(operand.substr(0, 59));
  ShowStage(kind);
}

void Stage::Clrb(std::string_view operand) {
  const char last = operand.empty() ? '\0' : Upper(operand.back());
  if (last == 'L' || last == 'R') {
    spriteNames[last == 'L' ? 0 : 1].clear();
    spriteLine = spriteNames[0] + "," + spriteNames[1];
  } else {
    ClearSprites();
  }
  ShowStage(ParseLooseInt(operand));
}

void Stage::Ovr(std::string_view operand) {
  Variables& v = e_.vars;
  const std::string_view name = NameOf(operand);
  int kind = 6;
  if (name.size() < operand.size()) {
    std::string_view rest = operand.substr(name.size() + 1);
    kind = ParseLooseInt(rest);
    const size_t comma = rest.find(',');
    if (comma != std::string_view::npos) {
      rest = rest.substr(comma + 1);
      v.S(21) = ParseLooseInt(rest);
      const size_t second = rest.find(',');
      if (second != std::string_view::npos) v.S(22) = ParseLooseInt(rest.substr(second + 1));
    }
  }
  overlayName = std::string(name.substr(0, 29));
  if (EqualsIgnoreCaseSjis(name, "OFF")) {
    v.S(35) = 0;
  } else {
    e_.pictures.LoadPicture(name, overlayBitmap);
    v.S(35) = 1;
  }
  ShowStage(kind);
}

void Stage::Fix() {
  CopyWhole(screen, sceneBitmap);
  windowCacheValid = false;  // the scene under the window changed
  e_.vars.S(23) = 0;
  CopyWhole(sceneBitmap, frameBitmap);
}

void Stage::Ptset(std::string_view operand) {
  // Six expressions, written with blanks and in any case.
  std::string text;
  for (char c : operand)
    if (c != ' ' && c != '\t') text += Upper(c);
  int32_t n[6];
  for (int i = 0; i < 6; ++i) n[i] = e_.expressions.Evaluate(CsvField(text, i));
  if (e_.expressions.TakeConversionError()) return;
  // Pixels of the key colour (cyan) are see-through. Clipped to the screen.
  CopyClipped(screen, n[4], n[5], partsBitmap, n[0], n[1], n[2] - n[0], n[3] - n[1], 0xFFFF00);
  Repaint();
}

void Stage::PartsLoad(std::string_view operand) {
  const size_t comma = operand.find(',');
  e_.pictures.LoadPicture(NameOf(operand), partsBitmap);
  if (comma == std::string_view::npos) {
    e_.vars.S(15) = 0;
    return;
  }
  e_.pictures.LoadPicture(NameOf(operand.substr(comma + 1)), transitionBitmap);
  e_.vars.S(15) = 1;
}

void Stage::Direct(std::string_view operand) {
  EngineState& s = e_.state;
  s.scriptRunning = false;
  const int64_t start = e_.platform.clock.NowMs();
  const std::string_view name = NameOf(operand);
  int32_t fields[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) fields[i] = ParseLooseInt(CsvField(operand, i + 1));
  if (e_.pictures.LoadPicture(name, partsBitmap)) {
    CopyClipped(screen, fields[1], fields[2], partsBitmap, 0, 0, partsBitmap.Width(), partsBitmap.Height());
    Repaint();
  }
  const int64_t until = start + std::max(0, fields[0]);
  while (e_.platform.clock.NowMs() < until && !e_.closed())
    e_.frameClock.WaitUntil(std::min(until, e_.platform.clock.NowMs() + 10));
  s.scriptRunning = true;
}

}  // namespace kv
