/*
 * Draws a named map from the "mapctrl" definitions and, when the player can choose on it, pushes
 * itself on the screen stack so pointer moves and presses reach it. ShowMap settles which entries
 * are visible, fills the script cells and draws the base and markers into the stage's frame.
 * MapHover lays a pop-up over the marker under the pointer, MapChoose starts a half-second delay,
 * and IdleTick, once the delay has passed, leaves the stack and writes the entry into V550.
 */
#include "screens/map_screen.h"

#include <cstdio>
#include <string>

#include "base/diag.h"
#include "core/screen_stack.h"
#include "core/variables.h"
#include "data/script_loader.h"
#include "graphics/blend.h"
#include "graphics/picture.h"
#include "graphics/stage.h"
#include "logic/expressions.h"
#include "platform/clock.h"

namespace kv {

namespace {
constexpr int kInteractiveCell = 1500, kMapIndexCell = 1501, kClearedCells = 1502, kEntryCountCell = 1540;
constexpr int kPopUpWidth = 96, kPopUpHeight = 130;
constexpr int kFaceX = 3, kFaceY = 9;
constexpr int kChooseDelayMs = 500;

std::string Numbered(const char* format, int n) {
  char name[32];
  std::snprintf(name, sizeof name, format, n);
  return name;
}
}  // namespace

// When "mapctrl" cannot be loaded the definitions are emptied, so every later ShowMap finds no
// map.
void MapScreen::LoadMapDefinitions() {
  ScriptLoader& loader = e_.loader;
  if (!loader.LoadScript("mapctrl", ScriptTarget::Aux)) {
    defs_ = {};
    return;
  }
  const auto aux = loader.Aux();
  defs_ = ParseMapDefinitions(std::string_view(reinterpret_cast<const char*>(aux.data()), aux.size()));
  for (const std::string& note : defs_.diagnostics) Diagnostic(note);
}

void MapScreen::ShowMap(std::string_view name) {
  Variables& v = e_.vars;
  // The operand may carry the blanks the line ended with.
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
  map_ = defs_.Find(name);
  // An unknown name leaves map_ at -1, draws and pushes nothing, so the script goes on at once and
  // EntryAt and NavTargets find nothing.
  if (map_ < 0) {
    v.cells[kMapIndexCell] = -1;
    DiagnosticF("MAP:%.*s", static_cast<int>(name.size()), name.data());
    return;
  }
  const MapDefinition& map = defs_.maps[map_];
  v.cells[kInteractiveCell] = map.interactive ? 1 : 0;
  v.cells[kMapIndexCell] = map_;
  v.cells[kEntryCountCell] = static_cast<int32_t>(map.entries.size());
  visible_.fill(false);
  // The 20 cells 1502..1521 are cleared whatever the map's entry count.
  for (int i = 0; i < kMaxMapEntries; ++i) v.cells[kClearedCells + i] = 0;
  bool any = false;
  // An entry shows only when its place is in range and its condition is empty or tests true.
  for (size_t i = 0; i < map.entries.size(); ++i) {
    const MapEntry& entry = map.entries[i];
    visible_[i] = entry.place != 0 && (entry.condition.empty() || e_.expressions.Test(entry.condition));
    any = any || visible_[i];
  }

  Stage& stage = e_.stage;
  Bitmap picture;
  if (e_.pictures.LoadPicture(Numbered("mapbase%d", map.base), picture))
    CopyClipped(stage.frameBitmap, 0, 0, picture, 0, 0, picture.Width(), picture.Height());
  Bitmap ball;
  if (e_.pictures.LoadPicture("map_ball", ball)) {
    for (size_t i = 0; i < map.entries.size(); ++i) {
      if (!visible_[i]) continue;
      const MapPlace& place = defs_.places[map.entries[i].place];
      DrawSideMasked(stage.frameBitmap, place.x, ball, place.y);
    }
  }
  // A map that is only shown (or shows no marker) is drawn all the same.
  stage.CopyToScreen(stage.frameBitmap);
  if (!any || !map.interactive) return;
  // The frame as drawn is kept as the previous frame before the screen is pushed and holds the
  // script.
  stage.previousFrameBitmap = stage.frameBitmap;
  hovered_ = 0;
  choosing_ = false;
  e_.screens.Push(*this);
}

int MapScreen::EntryAt(int x, int y) const {
  if (map_ < 0) return -1;
  const MapDefinition& map = defs_.maps[map_];
  for (size_t i = 0; i < map.entries.size(); ++i) {
    if (!visible_[i]) continue;
    const MapPlace& p = defs_.places[map.entries[i].place];
    // The hit area runs from 8 pixels left of and above the marker to 31 right of and below it: a
    // marker at (100, 200) takes x 92..131 and y 192..231. Where markers overlap, the earlier
    // entry wins.
    if (x >= p.x - 8 && x < p.x + 32 && y >= p.y - 8 && y < p.y + 32) return static_cast<int>(i);
  }
  return -1;
}

std::vector<NavPoint> MapScreen::NavTargets() const {
  std::vector<NavPoint> targets;
  if (map_ < 0) return targets;
  const MapDefinition& map = defs_.maps[map_];
  for (size_t i = 0; i < map.entries.size(); ++i) {
    if (!visible_[i]) continue;
    const MapPlace& p = defs_.places[map.entries[i].place];
    targets.push_back({p.x + 12, p.y + 12});  // the middle of what EntryAt takes as the marker
  }
  return targets;
}

void MapScreen::ShowPopUp(int entry) {
  const MapEntry& e = defs_.maps[map_].entries[entry];
  const MapPlace& place = defs_.places[e.place];
  Stage& stage = e_.stage;
  Bitmap popUp(kPopUpWidth, kPopUpHeight);
  // The pop-up starts from the frame's 96 x 130 area at the place's pop-up corner; the place
  // picture goes on it masked, the face picture plain.
  CopyClipped(popUp, 0, 0, stage.frameBitmap, place.px, place.py, kPopUpWidth, kPopUpHeight);
  Bitmap picture;
  if (e_.pictures.LoadPicture(Numbered("mapp_%02d", e.place), picture)) DrawSideMasked(popUp, 0, picture, 0);
  if (e.face != 0 && e_.pictures.LoadPicture(Numbered("mapf_%02d", e.face), picture))
    CopyClipped(popUp, kFaceX, kFaceY, picture, 0, 0, picture.Width(), picture.Height());
  stage.ShowPicture(popUp, place.px, place.py);
}

void MapScreen::MapHover(int x, int y) {
  if (choosing_ || !e_.screens.Contains(*this)) return;
  const int entry = EntryAt(x, y);
  // hovered_ keeps the entry plus one, so 0 means no marker, and moving within the same marker
  // does nothing.
  const int hovered = entry + 1;
  if (hovered == hovered_) return;
  const int before = hovered_;
  hovered_ = hovered;
  Stage& stage = e_.stage;
  // The frame is put back only to erase an earlier pop-up: going from 0 to 3 just draws entry 2's
  // pop-up, and going from 3 to 0 just restores the frame.
  if (hovered == 0 || before != 0) stage.CopyToScreen(stage.frameBitmap);
  if (hovered != 0) ShowPopUp(entry);
}

void MapScreen::MapChoose() {
  // Any button does it, but only over a marker; hovering is frozen from here on, so hovered_ stays
  // the pressed entry until IdleTick.
  if (hovered_ == 0 || choosing_) return;
  e_.stage.Repaint();
  choosing_ = true;
  chooseAt_ = e_.clock.NowMs() + kChooseDelayMs;
}

void MapScreen::IdleTick() {
  if (!choosing_ || e_.clock.NowMs() < chooseAt_) return;
  choosing_ = false;
  e_.screens.Remove(*this);
  e_.vars.V(kMapResult) = hovered_;
}

}  // namespace kv
