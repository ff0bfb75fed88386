/*
 * Runs the replay menu. LoadPictures supplies the menu pictures, DrawAll composes them into
 * composed_, and composed_ becomes the stage frame. Hover highlights and the drag label are drawn
 * over that frame, and they are undone by copying back from composed_ or by showing the frame
 * again. Presses pick category tabs, pages, playlists and buttons, or start drags of grid scenes
 * and playlist rows, which MouseUp settles through the playlist_edit helpers. A right press starts
 * a preview that ReplayMenuTick steps through. Playing removes this screen and loads "k_" scripts
 * one by one from queue_, until ReturnToMenu resumes the kept position and shows the menu again.
 */
#include "screens/replay_menu_screen.h"

#include <algorithm>
#include <cstdio>

#include "base/sjis.h"
#include "core/screen_stack.h"
#include "core/system_vars.h"
#include "core/variables.h"
#include "data/script_loader.h"
#include "graphics/picture.h"
#include "graphics/stage.h"
#include "platform/dialogs.h"
#include "sound/sound_system.h"
#include "text/message_window.h"

namespace kv {

namespace {

// The menu's layout, in stage coordinates.
constexpr int kTabs = 6;
// Tabs stack down by kTabPitch: TabRect(2) spans x 20..198 and y 80..110.
constexpr int kTabX = 20, kTabWidth = 178, kTabY = 20, kTabPitch = 30;
// Page buttons stack down 46 apart: PageRect(1) spans y 448..494.
constexpr int kPageX = 520, kPageWidth = 20, kPageY = 402, kPageHeight = 46;
constexpr int kGridX = 25, kGridY = 155, kCellWidth = 166, kCellHeight = 15;
constexpr int kGridRight = 522, kGridBottom = 574;
// Five list buttons per row: ListButtonRect(7) is column 2, row 1, so it spans x 492..528 and y
// 60..100.
constexpr int kListButtonX = 420, kListButtonY = 20, kListButtonWidth = 36, kListButtonHeight = 40;
constexpr Rect kTitleStrip{420, 100, 780, 140};
constexpr int kTitleX = 428, kTitleY = 108;
// RowAt and MouseUp treat kRowRight and kRowBottom as inclusive, so kRowArea adds 1 to make its
// right and bottom edges exclusive.
constexpr int kRowX = 576, kRowY = 160, kRowHeight = 14, kRowRight = 775, kRowBottom = 509;
constexpr Rect kRowArea{kRowX, kRowY, kRowRight + 1, kRowBottom + 1};
constexpr int kPreviewX = 211, kPreviewY = 21, kPreviewWidth = 160, kPreviewHeight = 120;
// ButtonAt returns the index into this array, and MouseDown compares it with kLeave, kPlay, kClear
// and kRename.
constexpr Rect kButtonRects[] = {
    {718, 0, 718 + 84, 32},     // leave
    {705, 517, 705 + 80, 597},  // play the playlist
    {558, 545, 558 + 128, 590}, // clear the playlist
    {609, 38, 609 + 125, 84},   // rename the playlist
};
constexpr int kDragLabelWidth = 160, kDragLabelHeight = 16;
// Counted down once per ReplayMenuTick: a second left press on a scene within these ticks plays
// it.
constexpr int kDoubleClickTicks = 5;
// Value the preview countdown is reset to. Since a line is shown when the count drops below 2, a
// new line appears every 9 ticks.
constexpr int kPreviewPeriod = 10;
constexpr int kMenuMusic = 1;

// Colours are written as 0xBBGGRR, as kSelectedRed's note shows, so kBlue is 0xFF0000.
constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000, kGreen = 0x00FF00, kBlue = 0xFF0000;
constexpr uint32_t kSelectedRed = 0x3000FF;  // blue 0x30, green 0, red 0xFF
constexpr uint32_t kLabelGrey = 0x808080;

constexpr char kMenuFace[] = "Sazanami Gothic WTK";

// Half-open: the right and bottom edges lie outside.
bool Inside(const Rect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// Each edge is clamped to the stage, so an area partly off the stage, such as a drag label near an
// edge, is shown only where it lies on the stage.
Rect Clip(Rect r) {
  r.left = std::clamp(r.left, 0, Bitmap::kStageWidth);
  r.right = std::clamp(r.right, 0, Bitmap::kStageWidth);
  r.top = std::clamp(r.top, 0, Bitmap::kStageHeight);
  r.bottom = std::clamp(r.bottom, 0, Bitmap::kStageHeight);
  return r;
}

// Copies the same rectangle, at the same position, in both bitmaps.
void CopyRect(Bitmap& to, const Bitmap& from, const Rect& r) {
  CopyClipped(to, r.left, r.top, from, r.left, r.top, r.Width(), r.Height());
}

Rect TabRect(int c) { return {kTabX, kTabY + kTabPitch * c, kTabX + kTabWidth, kTabY + kTabPitch * (c + 1)}; }
Rect PageRect(int k) { return {kPageX, kPageY + kPageHeight * k, kPageX + kPageWidth, kPageY + kPageHeight * (k + 1)}; }
Rect ListButtonRect(int n) {
  const int x = kListButtonX + kListButtonWidth * (n % 5), y = kListButtonY + kListButtonHeight * (n / 5);
  return {x, y, x + kListButtonWidth, y + kListButtonHeight};
}

// Nearest-pixel scaling of a whole bitmap into a rectangle of another.
void ScaleInto(const Bitmap& from, Bitmap& to, int x, int y, int width, int height) {
  // A source with no pixels has nothing to sample, so nothing is drawn.
  if (from.Width() == 0 || from.Height() == 0) return;
  for (int r = 0; r < height; ++r) {
    if (y + r < 0 || y + r >= to.Height()) continue;
    // Target row r samples source row r * sourceHeight / height. A 480-row source scaled to 120
    // rows reads row 4 for r = 1.
    const uint8_t* src = from.Row(r * from.Height() / height);
    uint8_t* dst = to.Row(y + r);
    for (int c = 0; c < width; ++c) {
      if (x + c < 0 || x + c >= to.Width()) continue;
      // Pixels are 3 bytes each, so the column is scaled and then multiplied by 3.
      const uint8_t* p = src + 3 * (c * from.Width() / width);
      std::copy(p, p + 3, dst + 3 * (x + c));
    }
  }
}

}  // namespace

// --- Opening and drawing -----------------------------------------------------

void ReplayMenuScreen::LoadPictures() {
  // A missing picture becomes a black bitmap of the size the layout expects, so later copies still
  // find pixels.
  auto load = [this](const char* name, Bitmap& bitmap, int width, int height) {
    if (!e_.pictures.LoadPicture(name, bitmap)) {
      bitmap.Resize(width, height);
      bitmap.Fill(0);
    }
  };
  load("ss_kaiso", menu_, Bitmap::kStageWidth, Bitmap::kStageHeight);
  load("ss_kaiso2", lit_, Bitmap::kStageWidth, Bitmap::kStageHeight);
  load("ss_kaiso_p", pageButtons_, 2 * kPageWidth, kPageHeight);
  // The fonts are set only once for this screen object; the pictures are reloaded on every call.
  if (!fontsReady_) {
    nameFont_.SetFont({kMenuFace, 11, false, e_.encoding});
    headingFont_.SetFont({kMenuFace, 11, true, e_.encoding});
    rowFont_.SetFont({kMenuFace, 12, false, e_.encoding});
    titleFont_.SetFont({kMenuFace, 22, false, e_.encoding});
    fontsReady_ = true;
  }
}

void ReplayMenuScreen::OpenReplayMenu() {
  LoadPictures();
  // Hover, drag, double-click and preview state from any earlier opening is cleared, and the menu
  // opens on the first playlist and category.
  hover_ = {};
  drag_ = Drag::None;
  dragLabelShown_ = false;
  doubleClick_ = 0;
  previewCountdown_ = 0;
  playlist_ = 0;
  category_ = 0;
  // Each category's page choice is kept across openings; only negative values are raised to 0.
  for (int& p : pages_) p = std::max(p, 0);
  EngineState& s = e_.state;
  // Records where the engine stands, so ReturnToMenu can resume there after a replay.
  returnPoint_.Keep(s);
  e_.screens.Push(*this);
  DrawAll();
}

void ReplayMenuScreen::Show(const Rect& area) { e_.stage.CopyToScreen(e_.stage.frameBitmap, Clip(area)); }

void ReplayMenuScreen::Restore(const Rect& area) {
  // composed_ holds the menu with no hover or drag marks, so copying from it undoes them.
  CopyRect(e_.stage.frameBitmap, composed_, Clip(area));
  Show(area);
}

void ReplayMenuScreen::DrawAll() {
  // Every full redraw starts from the plain menu picture.
  composed_ = menu_;
  DrawTabsAndPages();
  DrawGrid();
  DrawPlaylist();
  // The full redraw has wiped any highlight, so hover_ is cleared and the next MouseMove draws the
  // highlight again.
  hover_ = {};
  e_.stage.frameBitmap = composed_;
  e_.stage.CopyToScreen(e_.stage.frameBitmap);
}

void ReplayMenuScreen::DrawTabsAndPages() {
  CopyRect(composed_, menu_, {0, 0, Bitmap::kStageWidth, Bitmap::kStageHeight});
  // The current tab is drawn from the lit picture.
  CopyRect(composed_, lit_, TabRect(category_));
  const auto& categories = e_.registry.categories;
  const int pageCount = category_ < static_cast<int>(categories.size())
                            ? static_cast<int>(categories[category_].pages.size())
                            : 0;
  // Page buttons are shown only when the category has two or more pages. Normal buttons come from
  // pageButtons_'s left column and the current page's button from its right column.
  if (pageCount >= 2) {
    for (int k = 0; k < pageCount; ++k)
      CopyClipped(composed_, kPageX, kPageY + kPageHeight * k, pageButtons_, 0, kPageHeight * k, kPageWidth,
                  kPageHeight);
    // The stored page is clamped, so a choice beyond this category's page count shows as the last
    // page.
    const int k = std::clamp(pages_[category_], 0, pageCount - 1);
    CopyClipped(composed_, kPageX, kPageY + kPageHeight * k, pageButtons_, kPageWidth, kPageHeight * k, kPageWidth,
                kPageHeight);
  }
  // The menu is no place for auto mode or skipping.
  e_.vars.S(sysvar::kAutoLevel) = 0;
  e_.vars.S(sysvar::kSkipButton) = 0;
}

void ReplayMenuScreen::DrawGrid() {
  grid_ = {};
  // -1 marks a cell with no scene; HitTest, NavTargets and MouseDown act only on cells at 0 or
  // above.
  grid_.scenes.fill(-1);
  const auto& categories = e_.registry.categories;
  if (category_ >= static_cast<int>(categories.size())) return;
  const auto& pages = categories[category_].pages;
  if (pages.empty()) return;
  const std::string& label = pages[std::clamp(pages_[category_], 0, static_cast<int>(pages.size()) - 1)];
  // LayoutReplayPage fills the cells, items and scenes for the chosen page's label, given the seen
  // scenes.
  grid_ = LayoutReplayPage(e_.registry, e_.seenScenes, label);
  for (const GridItem& item : grid_.items) {
    const Rect r = CellRect(item.cell);
    std::string_view text = e_.registry.entries[item.index];
    if (item.heading) {
      // Headings lose their first character before drawing. Every name is drawn in black one pixel
      // down and right as a shadow, then in white over it.
      text.remove_prefix(1);
      headingFont_.DrawText(text, r.left + 1, r.top + 1, composed_, kBlack);
      headingFont_.DrawText(text, r.left, r.top, composed_, kWhite);
    } else {
      nameFont_.DrawText(text, r.left + 1, r.top + 1, composed_, kBlack);
      nameFont_.DrawText(text, r.left, r.top, composed_, kWhite);
    }
  }
}

void ReplayMenuScreen::DrawPlaylist() {
  for (int n = 0; n < kPlaylists; ++n) {
    const Rect r = ListButtonRect(n);
    // The current playlist's button is drawn lit and the others plain.
    CopyRect(composed_, n == playlist_ ? lit_ : menu_, r);
  }
  std::string& title = e_.playlists.titles[playlist_];
  // An empty title gets a default name that is written back into the titles, so Rename's dialog
  // opens with it.
  if (title.empty()) {
    char text[32];
    std::snprintf(text, sizeof text, "Record Slot %d", playlist_ + 1);
    title = text;
  }
  CopyRect(composed_, menu_, kTitleStrip);
  titleFont_.DrawText(title, kTitleX, kTitleY, composed_, kWhite);
  // The row area is cleared first, so rows removed since the last draw vanish.
  CopyRect(composed_, menu_, kRowArea);
  const Playlist& list = CurrentList();
  const int length = PlaylistLength(list);
  for (int row = 0; row < length; ++row) {
    const int index = list[row];
    // Places holding an index outside the registry are skipped and leave their row blank.
    if (index < 0 || index >= static_cast<int>(e_.registry.entries.size())) continue;
    // The row being dragged is drawn red.
    const bool selected = drag_ == Drag::Row && dragValue_ == row;
    rowFont_.DrawText(e_.registry.entries[index], kRowX, kRowY + kRowHeight * row, composed_,
                      selected ? kSelectedRed : kWhite);
  }
}

Rect ReplayMenuScreen::CellRect(int cell) const {
  // Cells run across kGridColumns and then down: cell kGridColumns + 1 is column 1 of row 1, at x
  // 191 and y 170.
  const int x = kGridX + kCellWidth * (cell % kGridColumns), y = kGridY + kCellHeight * (cell / kGridColumns);
  return {x, y, x + kCellWidth, y + kCellHeight};
}

Rect ReplayMenuScreen::RowRect(int row) const {
  return {kRowX, kRowY + kRowHeight * row, kRowRight + 1, kRowY + kRowHeight * (row + 1)};
}

// --- Hit tests -----------------------------------------------------------------

int ReplayMenuScreen::CellAt(int x, int y) const {
  // Bounds are inclusive. The column is clamped so a point at the right edge counts in the last
  // column, and rows past kGridCells give -1.
  if (x < kGridX || x > kGridRight || y < kGridY || y > kGridBottom) return -1;
  const int column = std::min((x - kGridX) / kCellWidth, kGridColumns - 1);
  const int cell = column + kGridColumns * ((y - kGridY) / kCellHeight);
  return cell < kGridCells ? cell : -1;
}

int ReplayMenuScreen::RowAt(int x, int y) const {
  if (x < kRowX || x > kRowRight || y < kRowY || y > kRowBottom) return -1;
  // For example y = 200 gives (200 − 160) / 14 = row 2. The last pixel row 509 gives 24, which is
  // then clamped to the last playlist row.
  return std::min((y - kRowY) / kRowHeight, kPlaylistRows - 1);
}

int ReplayMenuScreen::TabAt(int x, int y) const {
  // Only as many tabs as there are categories, up to six, can be hit.
  const int count = std::min(kTabs, static_cast<int>(e_.registry.categories.size()));
  for (int c = 0; c < count; ++c)
    if (Inside(TabRect(c), x, y)) return c;
  return -1;
}

int ReplayMenuScreen::PageButtonAt(int x, int y) const {
  const auto& categories = e_.registry.categories;
  if (category_ >= static_cast<int>(categories.size())) return -1;
  const int count = static_cast<int>(categories[category_].pages.size());
  if (count < 2) return -1;
  for (int k = 0; k < count; ++k)
    if (Inside(PageRect(k), x, y)) return k;
  return -1;
}

int ReplayMenuScreen::ButtonAt(int x, int y) const {
  for (int b = 0; b < kButtons; ++b)
    if (Inside(kButtonRects[b], x, y)) return b;
  return -1;
}

int ReplayMenuScreen::ListButtonAt(int x, int y) const {
  for (int n = 0; n < kPlaylists; ++n)
    if (Inside(ListButtonRect(n), x, y)) return n;
  return -1;
}

std::vector<NavPoint> ReplayMenuScreen::NavTargets() const {
  std::vector<NavPoint> targets;
  // Each target is the centre of a clickable rectangle.
  auto add = [&](const Rect& r) { targets.push_back({(r.left + r.right) / 2, (r.top + r.bottom) / 2}); };
  const auto& categories = e_.registry.categories;
  const int tabs = std::min(kTabs, static_cast<int>(categories.size()));
  for (int c = 0; c < tabs; ++c) add(TabRect(c));
  if (category_ < static_cast<int>(categories.size()) && categories[category_].pages.size() >= 2)
    for (int k = 0; k < static_cast<int>(categories[category_].pages.size()); ++k) add(PageRect(k));
  for (int cell = 0; cell < kGridCells; ++cell)
    if (grid_.scenes[cell] >= 0) add(CellRect(cell));
  // Only filled rows are targets. The list buttons that follow include the current playlist's,
  // which HitTest leaves out.
  for (int row = 0; row < PlaylistLength(e_.playlists.scenes[playlist_]); ++row) add(RowRect(row));
  for (const Rect& r : kButtonRects) add(r);
  for (int n = 0; n < kPlaylists; ++n) add(ListButtonRect(n));
  return targets;
}

ReplayMenuScreen::Hover ReplayMenuScreen::HitTest(int x, int y) const {
  // Checked in order: filled cell, filled row, button, then another playlist's button. The current
  // playlist's button is never highlighted.
  if (const int cell = CellAt(x, y); cell >= 0 && grid_.scenes[cell] >= 0) return {Hover::Cell, cell};
  const Playlist& list = e_.playlists.scenes[playlist_];
  if (const int row = RowAt(x, y); row >= 0 && row < PlaylistLength(list)) return {Hover::Row, row};
  if (const int b = ButtonAt(x, y); b >= 0) return {Hover::Button, b};
  if (const int n = ListButtonAt(x, y); n >= 0 && n != playlist_) return {Hover::List, n};
  return {};
}

// --- Hover -------------------------------------------------------------------

void ReplayMenuScreen::DrawHover(const Hover& h) {
  Bitmap& frame = e_.stage.frameBitmap;
  switch (h.kind) {
    case Hover::Cell: {
      const Rect r = CellRect(h.n);
      // The name again in green, over its shadow.
      const int scene = grid_.scenes[h.n];
      std::string_view text = e_.registry.entries[scene];
      // The cell is copied from menu_, not composed_, so the white name underneath is replaced by
      // the green one.
      CopyRect(frame, menu_, r);
      nameFont_.DrawText(text, r.left + 1, r.top + 1, frame, kBlack);
      nameFont_.DrawText(text, r.left, r.top, frame, kGreen);
      Show(r);
      break;
    }
    case Hover::Row: {
      const Rect r = RowRect(h.n);
      CopyRect(frame, menu_, r);
      // A hovered row is redrawn in blue on the plain row background.
      rowFont_.DrawText(e_.registry.entries[CurrentList()[h.n]], kRowX, r.top, frame, kBlue);
      Show(r);
      break;
    }
    case Hover::Button:
      CopyRect(frame, lit_, kButtonRects[h.n]);
      Show(kButtonRects[h.n]);
      break;
    case Hover::List:
      CopyRect(frame, lit_, ListButtonRect(h.n));
      Show(ListButtonRect(h.n));
      break;
    case Hover::None:
      break;
  }
}

void ReplayMenuScreen::SetHover(const Hover& hover) {
  // Moving within the same area redraws nothing.
  if (hover == hover_) return;
  // The old highlight is undone from composed_ before the new one is drawn.
  switch (hover_.kind) {
    case Hover::Cell: Restore(CellRect(hover_.n)); break;
    case Hover::Row: Restore(RowRect(hover_.n)); break;
    case Hover::Button: Restore(kButtonRects[hover_.n]); break;
    case Hover::List: Restore(ListButtonRect(hover_.n)); break;
    case Hover::None: break;
  }
  hover_ = hover;
  DrawHover(hover_);
}

// --- Dragging ------------------------------------------------------------------

void ReplayMenuScreen::EraseDragLabel() {
  if (!dragLabelShown_) return;
  dragLabelShown_ = false;
  // The label is drawn on the screen only: the frame under it is intact.
  Show(dragLabel_);
}

void ReplayMenuScreen::MoveDragLabel(int x, int y) {
  EraseDragLabel();
  // A scene drag holds a registry index; a row drag holds a row of the current list, whose scene
  // is looked up here.
  const int index = drag_ == Drag::Scene ? dragValue_ : CurrentList()[dragValue_];
  Bitmap label(kDragLabelWidth, kDragLabelHeight);
  label.Fill(kLabelGrey);
  if (index >= 0 && index < static_cast<int>(e_.registry.entries.size()))
    nameFont_.DrawText(e_.registry.entries[index], 2, 1, label, kWhite);
  // The label is drawn on a copy and only its rectangle is shown, so the stage frame stays
  // unmarked.
  Bitmap shown = e_.stage.frameBitmap;
  // Subtracting the grab offset keeps the label at the same spot relative to the pointer as where
  // the item was grabbed, so it starts exactly over the cell or row.
  const int lx = x - grabX_, ly = y - grabY_;
  CopyClipped(shown, lx, ly, label, 0, 0, kDragLabelWidth, kDragLabelHeight);
  dragLabel_ = Clip({lx, ly, lx + kDragLabelWidth, ly + kDragLabelHeight});
  e_.stage.CopyToScreen(shown, dragLabel_);
  dragLabelShown_ = true;
}

bool ReplayMenuScreen::MouseMove(int x, int y) {
  // While dragging, the label follows the pointer and hover highlights are not updated.
  if (drag_ != Drag::None) {
    MoveDragLabel(x, y);
    return true;
  }
  SetHover(HitTest(x, y));
  return true;
}

bool ReplayMenuScreen::MouseUp(MouseButton button, int x, int y) {
  if (drag_ == Drag::None) return true;
  EraseDragLabel();
  // The drop is judged by the label's top-left corner. A label whose top is at y 200 lands on row
  // (200 − 160) / 14 = 2.
  const int dx = x - grabX_, dy = y - grabY_;
  const bool overRows = dx >= kRowX && dx <= kRowRight && dy >= kRowY && dy <= kRowBottom;
  const int row = (dy - kRowY) / kRowHeight;
  Playlist& list = CurrentList();
  if (drag_ == Drag::Scene) {
    // A scene dropped outside the rows does nothing; a row dragged outside the rows is removed.
    if (overRows) DropSceneOnPlaylist(list, dragValue_, row);
  } else if (overRows) {
    MovePlaylistRow(list, dragValue_, row);
  } else {
    RemovePlaylistRow(list, dragValue_);
  }
  // The list is compacted once more before the full redraw.
  CompactPlaylist(list);
  drag_ = Drag::None;
  DrawAll();
  return true;
}

// --- Presses -------------------------------------------------------------------

bool ReplayMenuScreen::MouseDown(MouseButton button, int x, int y) {
  // Any press ends a running preview first.
  StopPreview();
  if (const int tab = TabAt(x, y); tab >= 0) {
    category_ = tab;
    DrawAll();
    return true;
  }
  if (const int k = PageButtonAt(x, y); k >= 0) {
    pages_[category_] = k;
    DrawAll();
    return true;
  }
  const int cell = CellAt(x, y);
  const int scene = cell >= 0 ? grid_.scenes[cell] : -1;
  const bool left = button == MouseButton::Left;
  // A right press on a filled cell previews that scene instead of dragging it.
  if (button == MouseButton::Right && scene >= 0) {
    StartPreview(scene);
    return true;
  }
  if (left && scene >= 0) {
    // A second left press while the double-click count is still running plays the scene at once
    // and cancels the drag.
    if (doubleClick_ > 0) {
      doubleClick_ = 0;
      drag_ = Drag::None;
      PlayReplayScene(scene);
      return true;
    }
    const Rect r = CellRect(cell);
    drag_ = Drag::Scene;
    dragValue_ = scene;
    grabX_ = x - r.left;
    grabY_ = y - r.top;
    // The first press both starts a drag and arms the double-click window.
    doubleClick_ = kDoubleClickTicks;
    MoveDragLabel(x, y);
    return true;
  }
  // Only filled rows can be dragged.
  if (const int row = RowAt(x, y); left && row >= 0 && row < PlaylistLength(CurrentList())) {
    const Rect r = RowRect(row);
    drag_ = Drag::Row;
    dragValue_ = row;
    grabX_ = x - r.left;
    grabY_ = y - r.top;
    MoveDragLabel(x, y);
    return true;
  }
  // Pressing the current playlist's button just redraws the menu.
  if (const int n = ListButtonAt(x, y); n >= 0) {
    playlist_ = n;
    DrawAll();
    return true;
  }
  switch (ButtonAt(x, y)) {
    case kLeave: LeaveMenu(); break;
    case kPlay: PlayPlaylist(); break;
    case kClear:
      // Clearing zeroes every place of the current playlist.
      CurrentList().fill(0);
      DrawAll();
      break;
    case kRename: Rename(); break;
    default: break;
  }
  return true;
}

void ReplayMenuScreen::LeaveMenu() {
  // The pictures are freed here; ReturnToMenu reloads them when it finds menu_ empty.
  menu_.Resize(0, 0);
  lit_.Resize(0, 0);
  pageButtons_.Resize(0, 0);
  e_.state.menu.sceneSkipShown = e_.state.menu.endReplayShown = false;
  // The script goes on after "kaisou".
  e_.screens.Remove(*this);
}

void ReplayMenuScreen::Rename() {
  std::string& title = e_.playlists.titles[playlist_];
  std::optional<std::string> entered =
      e_.dialogs.TextEntry(Utf8ToSjis("回想スロット"), Utf8ToSjis("回想スロットに名前を付けます（全角１５文字まで）"),
                           title, 36);
  // OK keeps the first 30 bytes; Cancel leaves the title as it was.
  if (entered) title = std::string(CutSjis(*entered, 30));
  DrawAll();
}

// --- Preview -------------------------------------------------------------------

void ReplayMenuScreen::StartPreview(int index) {
  previewLines_.clear();
  previewNext_ = 0;
  // An index outside the labels leaves the preview list empty, so nothing is previewed.
  if (index < 0 || index >= static_cast<int>(e_.registry.labels.size())) return;
  ScriptLoader& loader = e_.loader;
  // The scene's script is loaded as the auxiliary script, so the main script is left as it is.
  loader.LoadScript(e_.registry.labels[index], ScriptTarget::Aux);
  int32_t pos = 0;
  while (pos < loader.auxSize()) {
    const std::string line = loader.ReadAuxLine(pos);
    if (line.size() < 4) continue;
    // The command is the three characters after the first, upper-cased; only GRA, GRB and SPR
    // lines are kept.
    const std::string command = UpperSjis(line.substr(1, 3));
    if (command == "GRA" || command == "GRB" || command == "SPR") previewLines_.push_back(line);
  }
  // Set to 2 so the first tick already shows the first line.
  previewCountdown_ = 2;
}

void ReplayMenuScreen::StopPreview() {
  if (previewCountdown_ == 0) return;
  previewCountdown_ = 0;
  // The preview area is redrawn from composed_.
  Restore({kPreviewX, kPreviewY, kPreviewX + kPreviewWidth, kPreviewY + kPreviewHeight});
}

void ReplayMenuScreen::ShowNextPreviewLine() {
  Stage& stage = e_.stage;
  while (previewNext_ < previewLines_.size()) {
    const std::string& line = previewLines_[previewNext_++];
    const std::string command = UpperSjis(line.substr(1, 3));
    // GRB lines are passed over without drawing, and the loop goes on to the next line.
    if (command == "GRB") continue;
    Bitmap thumbnail;
    if (command == "GRA") {
      // For example "*gra Aharbour 9" gives "Aharbour 9" from character 5, then "Aharbour" after
      // the cut below.
      std::string name = line.size() > 5 ? line.substr(5) : std::string();
      // The name ends at its comma, or at the blank before the transition
      // kind ("*gra Aharbour 9").
      name = name.substr(0, name.find_first_of(", "));
      // An empty name ends this tick without drawing; the next tick moves on to the following
      // line.
      if (name.empty()) return;
      // Clearing bit 0x20 upper-cases an ASCII letter, so "a" and "A" both match.
      const char first = static_cast<char>(name[0] & ~0x20);
      if (first == 'A') {
        std::string small = name;
        // The thumbnail shares the picture's name with its first letter replaced by 'T', as in
        // "Tharbour".
        small[0] = 'T';
        if (e_.pictures.PictureExists(small) && e_.pictures.LoadPicture(small, thumbnail)) {
          // A ready-made thumbnail.
        } else {
          stage.LoadBackdrop(name);
          stage.ComposeScene();
        }
      } else if (first == 'B') {
        stage.SetSprites(name);
        stage.ComposeScene();
      } else if (first == 'S') {
        stage.LoadBackdrop(name);
        stage.ComposeScene();
      }
    } else {
      // An SPR line passes everything from character 5 on as the sprite setting.
      stage.SetSprites(line.size() > 5 ? std::string_view(line).substr(5) : std::string_view());
      stage.ComposeScene();
    }
    Bitmap& frame = e_.stage.frameBitmap;
    // A thumbnail is copied unscaled and cut to the preview size; otherwise the composed scene is
    // scaled into the preview.
    if (thumbnail.Width() > 0) {
      CopyClipped(frame, kPreviewX, kPreviewY, thumbnail, 0, 0, kPreviewWidth, kPreviewHeight);
    } else {
      ScaleInto(stage.sceneBitmap, frame, kPreviewX, kPreviewY, kPreviewWidth, kPreviewHeight);
    }
    Show({kPreviewX, kPreviewY, kPreviewX + kPreviewWidth, kPreviewY + kPreviewHeight});
    return;
  }
  // After the last line the preview area shows the menu again.
  StopPreview();
}

void ReplayMenuScreen::ReplayMenuTick() {
  // Both counters advance once per tick and stop at 0.
  if (doubleClick_ > 0) doubleClick_ -= 1;
  if (previewCountdown_ > 0) {
    previewCountdown_ -= 1;
    // The count goes 2 to 1 on the first tick, showing a line, and is then reset to
    // kPreviewPeriod. Nine more ticks bring it back to 1.
    if (previewCountdown_ < 2) {
      previewCountdown_ = kPreviewPeriod;
      ShowNextPreviewLine();
    }
  }
}

// --- Replaying -------------------------------------------------------------------

void ReplayMenuScreen::LoadReplayScript(int index) {
  EngineState& s = e_.state;
  // An index outside the labels gives an empty label, and so the script name "k_".
  const std::string label = index >= 0 && index < static_cast<int>(e_.registry.labels.size())
                                ? e_.registry.labels[index]
                                : std::string();
  const std::string name = "k_" + label;
  // A replay starts with a fresh call depth and wait state.
  s.callDepth = 0;
  // The name is cut to fit under kScriptNameSize bytes.
  s.scriptName = std::string(CutSjis(name, kScriptNameSize - 1));
  ResetWaitState(s);
  // The window is taken away without its closing fade, and the scene starts
  // on an empty page (the text of the menu's script is not the scene's).
  e_.messageWindow.TwSet(0);
  e_.loader.LoadScript(name, ScriptTarget::Main);
  // Shows the end-replay choice while the scene plays.
  s.menu.endReplayShown = true;
}

void ReplayMenuScreen::PlayReplayScene(int index) {
  // The queue holds only this scene, so after it AdvanceReplay finds 0 and returns to the menu.
  queue_.fill(0);
  queue_[0] = index;
  queuePos_ = 0;
  EngineState& s = e_.state;
  e_.screens.Remove(*this);
  s.replayKind = 2;
  LoadReplayScript(index);
  s.menu.sceneSkipShown = false;
  // Saving and loading are disabled during a replay; ReturnToMenu enables them again.
  s.menu.saveLoadEnabled = false;
}

void ReplayMenuScreen::PlayPlaylist() {
  const Playlist& list = CurrentList();
  // An empty playlist plays nothing.
  if (list[0] == 0) return;
  PlayReplayScene(list[0]);
  // Must follow PlayReplayScene, which clears queue_ and hides scene skip. The whole list is then
  // copied in, and skip is offered only when a second scene exists.
  std::copy(list.begin(), list.begin() + kPlaylistRows, queue_.begin());
  e_.state.menu.sceneSkipShown = queue_[1] != 0;
}

void ReplayMenuScreen::AdvanceReplay() {
  // A looping effect from the finished scene is stopped before the next scene starts.
  e_.sound.StopLoopEffect();
  queuePos_ += 1;
  // For example, with queue [12, 7, 0, …] the first advance loads 7 and hides skip because place 2
  // is 0. The next advance finds 0 and returns to the menu.
  if (queuePos_ < kPlaylistEntries && queue_[queuePos_] != 0) {
    LoadReplayScript(queue_[queuePos_]);
    e_.state.menu.sceneSkipShown = queuePos_ + 1 < kPlaylistEntries && queue_[queuePos_ + 1] != 0;
    return;
  }
  ReturnToMenu();
}

void ReplayMenuScreen::ReturnToMenu() {
  EngineState& s = e_.state;
  s.replayKind = 0;
  ResetWaitState(s);
  // Resumes the engine position kept when the menu was opened.
  returnPoint_.Resume(s, e_.loader);
  e_.messageWindow.TwSet(0);
  // Reloads the pictures freed by LeaveMenu or Reset.
  if (menu_.Width() == 0) LoadPictures();
  e_.screens.Push(*this);
  drag_ = Drag::None;
  DrawAll();
  s.menu.sceneSkipShown = s.menu.endReplayShown = false;
  // The menu's music is started again after the replay.
  e_.sound.SetMusic(kMenuMusic);
  s.menu.saveLoadEnabled = true;
}

// Drops all drag, preview and replay-queue state, frees the pictures and takes the menu off the
// screen stack.
void ReplayMenuScreen::Reset() {
  drag_ = Drag::None;
  previewCountdown_ = 0;
  doubleClick_ = 0;
  queue_.fill(0);
  queuePos_ = 0;
  menu_.Resize(0, 0);
  lit_.Resize(0, 0);
  pageButtons_.Resize(0, 0);
  e_.screens.Remove(*this);
}

}  // namespace kv
