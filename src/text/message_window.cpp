/*
 * Lays out script text on a byte grid, draws each glyph through the shared GlyphRenderer onto the
 * stage's frame bitmap, and copies only the touched rectangle to the screen. There are two
 * layouts, picked by the text-layout system variable. In the window layout, row 0 holds the
 * speaker's name and text rows start at column 2. In the full-screen layout, text fills the stage
 * from column 0. textGrid_ and colourGrid_ keep the page so DrawGrid can redraw it,
 * ShowRecordedPage can show an older one, and TextRows can dump it. With word wrap on, positions
 * come from glyph advances (PenX), and FitNext is asked before each glyph whether it, or the word
 * it starts, still fits. The same state drives the click-wait mark, read marks and hiding the
 * window.
 */
#include "text/message_window.h"

#include <algorithm>
#include <cstring>

#include "base/sjis.h"
#include "graphics/blend.h"
#include "core/engine_state.h"
#include "core/system_vars.h"
#include "core/variables.h"
#include "data/game_config.h"
#include "data/settings.h"
#include "graphics/picture.h"
#include "graphics/stage.h"
#include "graphics/transitions.h"
#include "text/backlog.h"
#include "text/quick_buttons.h"

namespace kv {

namespace {

// The colour NewPage and Mode reset the text colour to, and the colour ruby is drawn in.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int kW = Bitmap::kStageWidth;
constexpr int kH = Bitmap::kStageHeight;

// Right and bottom are x + width and y + height: Box(10, 20, 33, 35) gives {10, 20, 43, 55}.
Rect Box(int x, int y, int width, int height) { return Rect{x, y, x + width, y + height}; }

// Packs the lead byte high and the trail byte low, so bytes 0x82 0xA0 give 0x82A0; a one-byte
// glyph gives its byte. The glyph must not be empty.
uint16_t CodeOf(std::string_view glyph) {
  return glyph.size() >= 2 ? static_cast<uint16_t>(static_cast<uint8_t>(glyph[0]) << 8 | static_cast<uint8_t>(glyph[1]))
                           : static_cast<uint8_t>(glyph[0]);
}

}  // namespace

// Codes listed here may sit in the two columns past a row's end instead of opening a new row. The
// range test rejects other codes before the search.
bool IsNoBreak(uint16_t code) {
  if (code < 0x8140 || code > 0x8396) return false;
  // Sorted, for a binary search; all are two-byte characters.
  static constexpr uint16_t kNoBreak[] = {
      0x8140, 0x8141, 0x8142, 0x8148, 0x8149, 0x815B, 0x8160, 0x816A, 0x8176, 0x8178, 0x8193,
      0x81F4, 0x829F, 0x82A1, 0x82A3, 0x82A5, 0x82A7, 0x82C1, 0x82E1, 0x82E3, 0x82E5, 0x82EC,
      0x8340, 0x8342, 0x8344, 0x8346, 0x8348, 0x8362, 0x8383, 0x8385, 0x8387, 0x838E, 0x8396};
  // binary_search needs the table sorted; a code added out of order may never be found.
  return std::binary_search(std::begin(kNoBreak), std::end(kNoBreak), code);
}

// Keeps references only, so every object passed in must outlive the window. Fonts and bitmaps are
// set up later by SetMessageFont, CreateBitmaps and LoadSystemPictures.
MessageWindow::MessageWindow(EngineState& state, Variables& vars, const GameConfig& config, const Settings& settings,
                             const PictureLoader& pictures, Stage& stage, Transitions& transitions,
                             FrameClock& frameClock, GlyphRenderer& glyphs, QuickButtons& quickButtons,
                             Backlog& backlog)
    : state_(state), vars_(vars), config_(config), settings_(settings), pictures_(pictures), stage_(stage),
      transitions_(transitions), frameClock_(frameClock), glyphs_(glyphs), quickButtons_(quickButtons),
      backlog_(backlog) {}

bool MessageWindow::FullScreenLayout() const { return vars_.S(sysvar::kTextLayout) != 0; }
bool MessageWindow::Skipping() const { return state_.skipMode != 0; }
int32_t MessageWindow::TextColour() const { return vars_.S(sysvar::kTextColour); }

// --- Resources ---------------------------------------------------------------

void MessageWindow::CreateBitmaps() {
  // Configured sizes are clamped to the stage, so a negative size gives an empty bitmap. The plate
  // scratch matches the plate background because ShowSpeaker copies one into the other.
  const GameConfig& c = config_;
  const int width = std::clamp(c.txwSizeX, 0, kW), height = std::clamp(c.txwSizeY, 0, kH);
  windowBackground_.Resize(width, height);
  windowCache_.Resize(width, height);
  plateBackground_.Resize(std::clamp(c.npSzX, 0, kW), std::clamp(c.npSzY, 0, kH));
  plateScratch_.Resize(plateBackground_.Width(), plateBackground_.Height());
}

// CreateBitmaps must run first: a missing skin is sized from windowBackground_, two window heights
// tall, the layout ColourSkin expects. Plates load as np01, np02 and so on, and stop at the first
// missing one, so plates_[k - 1] is speaker k's plate.
void MessageWindow::LoadSystemPictures() {
  const PictureLoader& pictures = pictures_;
  // A game without a skin gets a transparent one: text over the bare scene.
  if (!pictures.LoadPicture("sys_tw", skin_)) skin_.Resize(windowBackground_.Width(), 2 * windowBackground_.Height());
  if (!pictures.LoadPicture("sys_tw1", skinColourMask_)) skinColourMask_.Resize(0, 0);
  ColourSkin();
  quickButtons_.LoadPictures();
  // An empty atlas makes AnimateClickMark's bounds test fail, so no mark is ever drawn.
  if (!pictures.LoadPicture("sys_clickw", markAtlas_)) markAtlas_.Resize(0, 0);
  plates_.clear();
  char name[16];
  for (int k = 1; k <= kNamePlateCount; ++k) {
    std::snprintf(name, sizeof name, "np%02d", k);
    Bitmap plate;
    if (!pictures.LoadPicture(name, plate)) break;
    plates_.push_back(std::move(plate));
  }
}

void MessageWindow::ColourSkin() {
  const Settings& s = settings_;
  const int width = std::min(skin_.Width(), skinColourMask_.Width());
  const int rows = std::min(skinColourMask_.Height(), skin_.Height() / 2);
  if (width <= 0 || rows <= 0) return;
  Bitmap colour(width, 1), grey(width, 1);
  colour.Fill(static_cast<uint32_t>((s.txbgB & 0xFF) << 16 | (s.txbgG & 0xFF) << 8 | (s.txbgR & 0xFF)));
  const uint32_t alpha = static_cast<uint32_t>(s.txbgA & 0xFF);
  grey.Fill(alpha << 16 | alpha << 8 | alpha);
  const int maskOffset = skinColourMask_.Height();
  for (int r = 0; r < rows; ++r) {
    const uint8_t* weights = skinColourMask_.Row(r);
    BlendMaskPixels(skin_.Row(r), colour.Row(0), width, weights, skin_.Row(r));
    if (r + maskOffset < skin_.Height())
      BlendMaskPixels(skin_.Row(r + maskOffset), grey.Row(0), width, weights, skin_.Row(r + maskOffset));
  }
  stage_.windowCacheValid = false;
}

// A font name in the settings overrides the game's. The name is converted from Shift-JIS to UTF-8
// for fontconfig. The ruby renderer uses the same face at kRubyHeight and never bold. Per the
// renderer's header, an unchanged spec rebuilds nothing.
void MessageWindow::SetMessageFont() {
  const Settings& s = settings_;
  const std::string face = SjisToUtf8(s.fontName.empty() ? config_.fontName : s.fontName);
  glyphs_.SetFont({face, s.fontSize, s.fontBold != 0, config_.encoding});
  rubyFont_.SetFont({face, kRubyHeight, false, config_.encoding});
}

// --- Page --------------------------------------------------------------------

void MessageWindow::ClearPageState() {
  // Resets only the text state: it leaves the screen, the frame and speakerName_ alone.
  EngineState& s = state_;
  s.textRow = 0;
  s.textCol = 0;
  // Only the rows this page wrote hold anything.
  std::memset(&textGrid_, 0, sizeof textGrid_[0] * usedRows_);
  std::memset(&colourGrid_, 0, sizeof colourGrid_[0] * usedRows_);
  usedRows_ = 0;
  rowContinued_ = false;
  pageEmpty_ = true;
  wideSpacing_ = false;
  colourIndex_ = 0;
  s.pageChars = 0;
}

// The mark is erased before anything else, while markX_ and markY_ still describe where it is on
// screen.
void MessageWindow::NewPage() {
  EngineState& s = state_;
  Stage& stage = stage_;
  if (markShown_) EraseClickMark();
  ClearPageState();
  vars_.S(sysvar::kTextColour) = kWhite;
  glyphs_.SetTextColour(0, kWhite);
  if (FullScreenLayout()) {
    // A text page that is not stage-wide has not been built for this layout, so it is built before
    // being copied.
    if (stage.textPageBitmap.Width() != kW) BuildWindowBackground();
    if (s.windowOpen) {
      stage.frameBitmap = stage.textPageBitmap;
      quickButtons_.DrawOnFrame(stage.frameBitmap);
      RedrawPage();
    } else {
      // The old frame is kept so the cross fade runs from it to the text page; when skipping, the
      // page appears at once.
      stage.previousFrameBitmap = stage.frameBitmap;
      stage.frameBitmap = stage.textPageBitmap;
      quickButtons_.DrawOnFrame(stage.frameBitmap);
      if (!Skipping()) transitions_.TimedCrossFade(1);
      s.windowOpen = true;
    }
    stage.CopyToScreen(stage.frameBitmap);
  } else if (s.windowOpen) {
    // An open window is wiped by pasting its background back over its own rectangle only.
    const GameConfig& c = config_;
    EnsureWindowImage();
    CopyClipped(stage.frameBitmap, c.txwOfsX, c.txwOfsY, windowBackground_, 0, 0, windowBackground_.Width(),
                windowBackground_.Height());
    stage.CopyToScreen(stage.frameBitmap, Box(c.txwOfsX, c.txwOfsY, windowBackground_.Width(), windowBackground_.Height()));
  } else {
    // A closed window is composed onto the frame by PasteWindow, and the whole frame is shown.
    s.windowOpen = true;
    PasteWindow();
    stage.CopyToScreen(stage.frameBitmap);
  }
  speakerName_.clear();
}

void MessageWindow::GridPosition(int row, int column, int& x, int& y) const {
  CellPosition(textGrid_, row, column, x, y);
}

// Window layout example: txwOfsX 16, txOfsX 20, txPitchX 13 and column 4 give x = 16 + 20 + 52 =
// 88. With word wrap, column * pitch is swapped for PenX over the same grid.
void MessageWindow::CellPosition(const TextGrid& grid, int row, int column, int& x, int& y) const {
  const GameConfig& c = config_;
  // Computed in 64 bits and held far outside the stage, so no configured
  // offset or pitch can wrap a position back onto it.
  int64_t px, py;
  if (FullScreenLayout()) {
    px = int64_t{c.tx2OfsX} + int64_t{column} * c.tx2PitchX;
    py = int64_t{c.tx2OfsY} + int64_t{row} * c.tx2PitchY;
  } else {
    px = int64_t{c.txwOfsX} + c.txOfsX + int64_t{column} * c.txPitchX;
    py = int64_t{c.txwOfsY} + c.txOfsY + int64_t{row} * c.txPitchY;
  }
  // Word-wrapped rows place each glyph after the widths of those before it.
  if (wordWrap()) px += PenX(grid, row, column) - int64_t{column} * (FullScreenLayout() ? c.tx2PitchX : c.txPitchX);
  // 1 << 20 is 1048576 pixels.
  constexpr int64_t kFar = 1 << 20;
  x = static_cast<int>(std::clamp(px, -kFar, kFar));
  y = static_cast<int>(std::clamp(py, -kFar, kFar));
}

// Returns false only for an empty glyph. Columns count bytes, so a two-byte character takes two
// columns. In the window layout, the first glyph of a page goes to row 1 because row 0 holds the
// speaker.
bool MessageWindow::PlaceGlyph(std::string_view glyph) {
  if (glyph.empty()) return false;
  EngineState& s = state_;
  if (!s.windowOpen) NewPage();
  if (wordWrap()) return PlaceWrappedGlyph(glyph);
  const bool fullScreen = FullScreenLayout();
  const int maxColumns = fullScreen ? config_.mojiMax2X : config_.mojiMaxX;
  const uint16_t code = CodeOf(glyph);
  int row = s.textRow;
  int col = s.textCol;
  if (!fullScreen && col == 0 && row == 0) row = 1;
  // With mojiMaxX 40, a glyph at column 40 normally opens the next row, but a no-break code still
  // goes at column 40 or 41 and only wraps at 42.
  const int wrapAt = IsNoBreak(code) ? maxColumns + 2 : maxColumns;
  if (col >= wrapAt) {
    col = 0;
    row += 1;
    backlog_.CloseRow();
  }
  // Every row after the first is indented by one full-width character,
  // except where it opens with a quotation bracket or parenthesis.
  if (!fullScreen && col == 0 && row != 0 && code != 0x8175 && code != 0x8169) col = 2;
  // Wide spacing in the window layout steps 3 columns per glyph whatever its byte count; otherwise
  // the step is the glyph's byte count.
  PutGlyph(glyph, row, col, col + ((wideSpacing_ && !fullScreen) ? 3 : static_cast<int>(glyph.size())));
  return true;
}

// Two grid bytes are written, so col + 1 must lie inside the row. A one-byte glyph's second cell
// is zeroed so no stale trail byte remains. The glyph is drawn with colour index 0, meaning the
// current text-colour variable.
void MessageWindow::PutGlyph(std::string_view glyph, int row, int col, int nextCol) {
  EngineState& s = state_;
  // A page that runs past the grid keeps its position but is not stored.
  if (row >= 0 && row < kTextGridRows && col >= 0 && col + 1 < kTextGridColumns) {
    if (row >= usedRows_) usedRows_ = row + 1;
    textGrid_[row][col] = static_cast<uint8_t>(glyph[0]);
    textGrid_[row][col + 1] = glyph.size() > 1 ? static_cast<uint8_t>(glyph[1]) : 0;
  }
  int x, y;
  GridPosition(row, col, x, y);
  glyphs_.SetTextColour(0, static_cast<uint32_t>(TextColour()));
  glyphs_.PrepareGlyph(glyph);
  DrawGlyphOnStage(x, y);
  pageEmpty_ = false;
  s.pageChars += 1;
  s.textRow = row;
  s.textCol = nextCol;
}

// --- Word-wrapped text -------------------------------------------------------

bool MessageWindow::wordWrap() const { return config_.txWordWrap != 0; }

// The window layout's two-column indent.
int MessageWindow::RowMargin() const { return FullScreenLayout() ? 0 : 2; }

// Example: mojiMaxX 40, margin 2 and pitch 13 give rowWidth (40 - 2) * 13 = 494 pixels. firstRow
// skips the speaker row in the window layout, and lastRow is kept between firstRow and the grid's
// last row.
WrapRules MessageWindow::Rules() const {
  const GameConfig& c = config_;
  const bool fullScreen = FullScreenLayout();
  const int margin = RowMargin();
  WrapRules rules;
  rules.rowWidth = std::max(0, ((fullScreen ? c.mojiMax2X : c.mojiMaxX) - margin) * (fullScreen ? c.tx2PitchX : c.txPitchX));
  // A row's bytes stay inside its grid row and a backlog row.
  rules.rowBytes = std::min(kTextGridColumns - 1 - margin, kBacklogRowSize - 1);
  rules.firstRow = fullScreen ? 0 : 1;
  rules.lastRow = std::clamp((fullScreen ? c.mojiMax2Y : c.mojiMaxY) - 1, rules.firstRow, kTextGridRows - 1);
  return rules;
}

// A zero advance (no face, or no glyph for the character) falls back to the fixed pitch per byte.
// For example, a two-byte glyph at pitch 13 counts as 26.
int MessageWindow::GlyphWidth(std::string_view glyph) const {
  const int advance = glyphs_.Advance(glyph);
  if (advance > 0) return advance;
  // No glyph to measure: the fixed grid's pitch per byte.
  return static_cast<int>(glyph.size()) * (FullScreenLayout() ? config_.tx2PitchX : config_.txPitchX);
}

// Sums the widths of the cells left of `column`. Each empty cell counts one pitch, so the indent's
// columns 0 and 1 add two pitches. The encoding decides whether a cell starts a one- or two-byte
// character. A row outside the grid gives 0.
int MessageWindow::PenX(const TextGrid& grid, int row, int column) const {
  if (row < 0 || row >= kTextGridRows) return 0;
  const int pitch = FullScreenLayout() ? config_.tx2PitchX : config_.txPitchX;
  const auto& cells = grid[row];
  const std::string_view bytes(reinterpret_cast<const char*>(cells.data()), cells.size());
  const TextEncoding& encoding = config_.encoding;
  int x = 0;
  for (int col = 0; col < std::min(column, kTextGridColumns);) {
    if (cells[col] == 0) {
      x += pitch;
      col += 1;
      continue;
    }
    const int length = static_cast<int>(encoding.CharLength(bytes, col));
    x += GlyphWidth(bytes.substr(col, length));
    col += length;
  }
  return x;
}

// Measures x from the margin, so the indent is not part of pen.x. A textCol left of the margin
// counts as the margin: a fresh window-layout page gives row 1, bytes 0, x 0.
Pen MessageWindow::CurrentPen() const {
  const EngineState& s = state_;
  const int margin = RowMargin();
  Pen pen;
  pen.row = (!FullScreenLayout() && s.textRow == 0 && s.textCol == 0) ? 1 : s.textRow;
  const int col = std::max(s.textCol, margin);
  pen.bytes = col - margin;
  pen.x = PenX(textGrid_, pen.row, col) - PenX(textGrid_, pen.row, margin);
  return pen;
}

// Blanks, empty glyphs and a closed window always fit here. At a word start (row start or after a
// blank), the whole leading word of `ahead` is measured, so the word moves to the next row as one
// piece. Mid-word, only this glyph is tested. Short-circuiting keeps col - 1 from being read at a
// row start or past the grid.
Fit MessageWindow::FitNext(std::string_view glyph, std::string_view ahead) {
  if (!state_.windowOpen || glyph.empty() || glyph == " ") return Fit::Here;
  const Pen pen = CurrentPen();
  const WrapRules rules = Rules();
  const TextEncoding& encoding = config_.encoding;
  const int col = pen.bytes + RowMargin();
  const bool wordStart = pen.bytes == 0 || pen.row >= kTextGridRows || textGrid_[pen.row][col - 1] == ' ';
  if (!wordStart) return FitGlyph(pen, GlyphWidth(glyph), static_cast<int>(glyph.size()), rules);
  std::string_view word = LeadingWord(ahead, encoding);
  if (word.empty()) word = glyph;
  return FitWord(pen, WordWidth(word, encoding, [this](std::string_view g) { return GlyphWidth(g); }),
                 static_cast<int>(word.size()), rules);
}

// rowContinued_ marks the new row as wrapped, so PlaceWrappedGlyph drops its leading blanks. The
// backlog row is closed too, so the backlog breaks at the same place.
void MessageWindow::BreakRow() {
  EngineState& s = state_;
  s.textRow = CurrentPen().row + 1;
  s.textCol = 0;
  rowContinued_ = true;
  backlog_.CloseRow();
}

// Returns false only for a blank it does not show.
bool MessageWindow::PlaceWrappedGlyph(std::string_view glyph) {
  const WrapRules rules = Rules();
  Pen pen = CurrentPen();
  const int margin = RowMargin();
  if (glyph == " ") {
    // Blanks at a break are not shown: neither at the start of a row the
    // text wrapped into nor past the end of the row.
    if ((rowContinued_ && pen.bytes == 0) || FitGlyph(pen, GlyphWidth(glyph), 1, rules) != Fit::Here) return false;
  } else if (FitGlyph(pen, GlyphWidth(glyph), static_cast<int>(glyph.size()), rules) == Fit::NextRow) {
    // A glyph that reaches here unasked (a word longer than the row) breaks
    // where the row ends.
    BreakRow();
    pen = CurrentPen();
  }
  // A visible glyph starting the row ends the dropping of blanks, so later blanks in the row show.
  if (pen.bytes == 0 && glyph != " ") rowContinued_ = false;
  const int col = margin + pen.bytes;
  PutGlyph(glyph, pen.row, col, col + static_cast<int>(glyph.size()));
  return true;
}


void MessageWindow::DrawGlyphOnStage(int x, int y) {
  // Drawn on the frame, then only the glyph's cell (and the shadow's column
  // right of it) goes to the screen.
  glyphs_.DrawGlyph(stage_.frameBitmap, x, y);
  stage_.CopyToScreen(stage_.frameBitmap, Box(x, y, kGlyphCellWidth + 1, kGlyphCellHeight));
}

// Draws on the frame only; nothing is copied to the screen here.
void MessageWindow::DrawCell(const TextGrid& grid, int row, int column, std::string_view glyph, int colourIndex) {
  int x, y;
  CellPosition(grid, row, column, x, y);
  glyphs_.SetTextColour(colourIndex, static_cast<uint32_t>(TextColour()));
  glyphs_.PrepareGlyph(glyph);
  glyphs_.DrawGlyph(stage_.frameBitmap, x, y);
}

void MessageWindow::RedrawPage() {
  if (pageEmpty_) return;
  DrawGrid(textGrid_, -1);
}

// A forcedColour of -1 takes each cell's index from colourGrid_; otherwise every cell uses
// forcedColour. In the window layout, row 0 is shown as the speaker's plate, not drawn as text.
// Columns run to mojiMax + 2 so no-break glyphs past the row end are redrawn too.
void MessageWindow::DrawGrid(const TextGrid& grid, int forcedColour) {
  const GameConfig& c = config_;
  const bool fullScreen = FullScreenLayout();
  int firstRow = 0, rows = c.mojiMax2Y, columns = c.mojiMax2X + 2;
  if (!fullScreen) {
    const char* name = reinterpret_cast<const char*>(grid[0].data());
    ShowSpeaker(std::string_view(name, strnlen(name, kTextGridColumns)));
    firstRow = 1;
    rows = c.mojiMaxY;
    columns = c.mojiMaxX + 2;
  }
  rows = std::clamp(rows, 0, kTextGridRows);
  // Word-wrapped rows end by their widths, not at a column.
  columns = wordWrap() ? kTextGridColumns : std::clamp(columns, 0, kTextGridColumns);
  const bool doubleByte = config_.encoding.doubleByte();
  for (int r = firstRow; r < rows; ++r) {
    const auto& cells = grid[r];
    for (int col = 0; col < columns; ++col) {
      const uint8_t b = cells[col];
      if (b == 0) continue;
      // A lead byte in a double-byte encoding takes the next cell as its trail, but only while
      // that cell lies in the row.
      const bool twoBytes = doubleByte && (b & 0x80) != 0 && col + 1 < kTextGridColumns;
      DrawCell(grid, r, col, std::string_view(reinterpret_cast<const char*>(&cells[col]), twoBytes ? 2 : 1),
               forcedColour >= 0 ? forcedColour : colourGrid_[r][col]);
      if (twoBytes) ++col;
    }
  }
  // DrawCell changed the renderer's colour; this restores index 0, which ShowSpeaker may have set
  // to the speaker's colour.
  glyphs_.SetTextColour(0, static_cast<uint32_t>(TextColour()));
}

// Invalidating the window cache makes BuildWindowBackground compose the window anew. The frame is
// replaced with an empty page before the grid is drawn on it; the screen is not updated here.
void MessageWindow::ShowRecordedPage(const TextGrid& grid) {
  Stage& stage = stage_;
  stage.windowCacheValid = false;
  BuildWindowBackground();
  if (FullScreenLayout()) {
    stage.frameBitmap = stage.textPageBitmap;
  } else {
    stage.frameBitmap = stage.sceneBitmap;
    CopyClipped(stage.frameBitmap, config_.txwOfsX, config_.txwOfsY, windowBackground_, 0, 0,
                windowBackground_.Width(), windowBackground_.Height());
  }
  constexpr int kRecordedPageColour = 4;  // yellow
  DrawGrid(grid, kRecordedPageColour);
}

// At most row.size() - 1 bytes are copied into a zeroed row, so a terminator always remains for
// DrawGrid's strnlen. usedRows_ of at least 1 makes the next ClearPageState wipe the name.
void MessageWindow::SetSpeaker(std::string_view name) {
  auto& row = textGrid_[0];
  row.fill(0);
  usedRows_ = std::max(usedRows_, 1);
  std::memcpy(row.data(), name.data(), std::min(name.size(), row.size() - 1));
  speakerName_ = std::string(name.substr(0, row.size() - 1));
  pageEmpty_ = false;
  ShowSpeaker(speakerName_);
}

// The first speaker numbered 1 or above whose name matches exactly gets its plate: the plate
// background, with the speaker's plate picture over it if one was loaded. The text-colour variable
// is set to that speaker's colour. A name with no match draws nothing and keeps the colour.
void MessageWindow::ShowSpeaker(std::string_view name) {
  const GameConfig& c = config_;
  for (int k = 1; k < kSpeakerCount; ++k) {
    const Speaker& speaker = c.speakers[k];
    if (!speaker.defined || speaker.name != name) continue;
    plateScratch_ = plateBackground_;
    if (k <= static_cast<int>(plates_.size())) DrawStackedMasked(plateScratch_, 0, plates_[k - 1], 0);
    const int x = c.txwOfsX + c.npOfsX, y = c.txwOfsY + c.npOfsY;
    Stage& stage = stage_;
    CopyClipped(stage.frameBitmap, x, y, plateScratch_, 0, 0, plateScratch_.Width(), plateScratch_.Height());
    stage.CopyToScreen(stage.frameBitmap, Box(x, y, plateScratch_.Width(), plateScratch_.Height()));
    vars_.S(sysvar::kTextColour) = static_cast<int32_t>(speaker.colour);
    return;
  }
}

// y - 7 lifts the ruby above the glyph row.
void MessageWindow::DrawRuby(std::string_view text, std::string_view word) {
  EngineState& s = state_;
  const GameConfig& c = config_;
  const bool fullScreen = FullScreenLayout();
  Stage& stage = stage_;
  if (wordWrap()) {
    // Centred over its word, and inside the window (the stage in the
    // full-screen layout) even over a word at either end of a row.
    if (!s.windowOpen) NewPage();
    const Pen pen = CurrentPen();
    const int wordWidth = WordWidth(word, c.encoding, [this](std::string_view g) { return GlyphWidth(g); });
    const int rubyWidth = rubyFont_.TextWidth(text);
    int x, y;
    CellPosition(textGrid_, pen.row, RowMargin(), x, y);
    const int left = fullScreen ? 0 : c.txwOfsX, right = fullScreen ? kW : c.txwOfsX + c.txwSizeX;
    x = RubyX(x + pen.x, wordWidth, rubyWidth, left, right);
    y -= 7;
    const int width = rubyFont_.DrawText(text, x, y, stage.frameBitmap, kWhite);
    stage.CopyToScreen(stage.frameBitmap, Box(x, y, width, kGlyphCellHeight));
    return;
  }
  // Like PlaceGlyph, this moves a fresh window-layout page off the speaker row, and the move is
  // stored in the engine state.
  if (!fullScreen && s.textCol == 0 && s.textRow == 0) s.textRow = 1;
  const int maxColumns = fullScreen ? c.mojiMax2X : c.mojiMaxX;
  int row = s.textRow, col = s.textCol;
  if (col == 0) col = 2;
  // The ruby goes where the next glyph will go: an empty row's column 2, or the next row's column
  // 2 once the row is full.
  if (col == maxColumns) {
    col = 2;
    row += 1;
  }
  int x, y;
  GridPosition(row, col, x, y);
  x += 3;
  y -= 7;
  const int width = rubyFont_.DrawText(text, x, y, stage.frameBitmap, kWhite);
  stage.CopyToScreen(stage.frameBitmap, Box(x, y, width, kGlyphCellHeight));
}

// Opens or closes the window in state only; nothing is drawn.
void MessageWindow::TwSet(int32_t open) {
  ClearPageState();
  state_.windowOpen = open != 0;
}

// The colour reset and cache invalidation happen even when the mode stays the same. Any mode
// different from the current one toggles the layout: with layout 0 and mode 5, the layout becomes
// 1.
void MessageWindow::Mode(int32_t mode) {
  Variables& v = vars_;
  v.S(sysvar::kTextColour) = kWhite;
  glyphs_.SetTextColour(0, kWhite);
  stage_.windowCacheValid = false;
  if (mode == v.S(sysvar::kTextLayout)) return;
  if (markShown_) EraseClickMark();
  ClearPageState();
  if (v.S(sysvar::kTextLayout) != 0) {
    v.S(sysvar::kTextLayout) = 0;
    quickButtons_.Redraw();
  } else {
    v.S(sysvar::kTextLayout) = 1;
    ComposeWindow();
  }
  stage_.ShowStage(6);
}

// One bit per number: number 13 is byte 1, bit 1 << 5. A set bit marks the text as already read. A
// new mark sets the bit; with the seen setting on, it also stops skipping and clears the skip
// button.
void MessageWindow::Mark(int32_t number) {
  if (number < 0 || number > kMaxReadMark) return;
  uint8_t& byte = readMarks_[number / 8];
  const uint8_t bit = static_cast<uint8_t>(1 << (number % 8));
  if (byte & bit) {
    textAlreadyRead_ = true;
    return;
  }
  byte |= bit;
  if (settings_.seen != 0) {
    textAlreadyRead_ = false;
    state_.skipMode = 0;
    vars_.S(sysvar::kSkipButton) = 0;
    quickButtons_.Redraw();
  }
}

// Reads the same bit Mark sets; numbers out of range count as unread.
bool MessageWindow::ReadMarkSet(int32_t number) const {
  return number >= 0 && number <= kMaxReadMark && (readMarks_[number / 8] >> (number % 8) & 1);
}

// --- Waits -------------------------------------------------------------------

void MessageWindow::AnimateClickMark() {
  // markStep_ counts calls. With timing 3 and 4 frames, steps 0..7 show frame 0, steps 8..15 frame
  // 1, and step 32 wraps back to frame 0. The atlas holds the frames side by side, each frame's
  // picture in rows 0..height-1 and its mask in the next height rows.
  const GameConfig& c = config_;
  markStep_ += 1;
  const int frames = c.clickWaitPat, width = c.clickWaitSizeX, height = c.clickWaitSizeY;
  if (frames <= 0 || width <= 0 || height <= 0) {
    EraseClickMark();
    return;
  }
  const int frame = (markStep_ >> std::clamp(c.clickWaitTiming, 0, 30)) % frames;
  int x = c.clickWaitOfsX, y = c.clickWaitOfsY;
  if (FullScreenLayout()) GridPosition(state_.textRow, state_.textCol, x, y);
  // A mark that moved (the full-screen layout follows the text) goes from
  // its old place first.
  if (x != markX_ || y != markY_) EraseClickMark();
  markX_ = x;
  markY_ = y;
  // The frame's picture and mask must lie in the atlas, the mark on the stage
  // (in 64 bits: the configured sizes and offsets may be any int32).
  const int64_t frameLeft = int64_t{frame} * width;
  if (frameLeft + width > markAtlas_.Width() || 2 * int64_t{height} > markAtlas_.Height()) {
    EraseClickMark();
    return;
  }
  const int sx = static_cast<int>(frameLeft);
  // Horizontal clipping: markX_ -5 with width 20 gives left 5 and right 20, so atlas columns 5..19
  // land at stage x 0..14.
  const int left = static_cast<int>(std::clamp<int64_t>(-int64_t{markX_}, 0, width));
  const int right = static_cast<int>(std::clamp<int64_t>(int64_t{kW} - markX_, 0, width));
  if (right <= left) return;
  // The mark is blended over the clean frame and put on the screen only
  // where the screen does not show it already: a game waiting for a click
  // with a mark whose frame stays the same costs no presents at all.
  Stage& stage = stage_;
  const size_t bytes = 3 * static_cast<size_t>(right - left);
  std::vector<uint8_t> row(bytes);
  bool changed = false;
  for (int r = 0; r < height; ++r) {
    const int64_t rowY64 = int64_t{markY_} + r;
    if (rowY64 < 0 || rowY64 >= kH) continue;
    const int rowY = static_cast<int>(rowY64);
    const int px = markX_ + left;
    BlendMaskPixels(stage.frameBitmap.Row(rowY) + 3 * px, markAtlas_.Row(r) + 3 * (sx + left), right - left,
                    markAtlas_.Row(r + height) + 3 * (sx + left), row.data());
    uint8_t* screen = stage.screen.Row(rowY) + 3 * px;
    if (std::memcmp(screen, row.data(), bytes) == 0) continue;
    std::memcpy(screen, row.data(), bytes);
    changed = true;
  }
  if (changed) stage.PresentScreen(Box(markX_, markY_, width, height));
  markShown_ = true;
}

// The mark is only ever blended onto the screen, never into the frame, so copying the frame back
// removes it.
void MessageWindow::EraseClickMark() {
  if (!markShown_) return;
  markShown_ = false;
  const GameConfig& c = config_;
  stage_.CopyToScreen(stage_.frameBitmap, Box(markX_, markY_, c.clickWaitSizeX, c.clickWaitSizeY));
}

// Example: level 5 and 60 page characters give a divisor of 20, so 60 / 20 + 10 + 2 = 15.
int32_t MessageWindow::AutoDelay() const {
  const int32_t level = vars_.S(sysvar::kAutoLevel);
  // Auto levels run 1..10; a script that stores 25 or more must not divide by zero.
  const int32_t divisor = std::max(1, 25 - level);
  return state_.pageChars / divisor + 2 * level + 2;
}

// --- Hiding ------------------------------------------------------------------

bool MessageWindow::HideWindow() {
  // With the functions variable off, nothing changes and the caller learns the window stayed.
  if (vars_.S(sysvar::kFunctionsOn) == 0) return false;
  if (markShown_) EraseClickMark();
  // The frame keeps the window; the screen shows the scene alone.
  stage_.CopyToScreen(stage_.sceneBitmap);
  return true;
}

void MessageWindow::ShowHiddenWindow() {
  // Hiding left the frame untouched, so copying it back restores the window and its text.
  stage_.CopyToScreen(stage_.frameBitmap);
  quickButtons_.Redraw();
}

// --- Dumps -------------------------------------------------------------------

std::vector<std::string> MessageWindow::TextRows() const {
  std::vector<std::string> rows;
  for (const auto& row : textGrid_) rows.push_back(GridRowText(row.data(), config_.encoding.doubleByte()));
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

// Restores the page's grids and flags but draws nothing. The pen position in the engine state is
// left as it is.
void MessageWindow::RestorePage(const TextGrid& text, const TextGrid& colours, bool wideSpacing,
                                int32_t colourIndex, bool pageEmpty, std::string_view speakerName) {
  textGrid_ = text;
  colourGrid_ = colours;
  usedRows_ = kTextGridRows;  // any row may hold text
  wideSpacing_ = wideSpacing;
  colourIndex_ = colourIndex;
  pageEmpty_ = pageEmpty;
  speakerName_ = std::string(speakerName);
}

}  // namespace kv
