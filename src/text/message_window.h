#pragma once
// The message window: where each typed glyph goes, the text grid of the page,
// the window's look over the scene, the speaker's name plate, page clearing,
// opening and closing with their fades, the click-wait mark, the auto-mode
// delay, the read marks that stop skipping and the hide-window view.
//
// Two layouts, chosen by S150:
//   0  a framed window pasted over the scene at (TXW_OFS_X, TXW_OFS_Y); row 0
//      of the grid holds the speaker's name, shown as a name plate, and text
//      starts on row 1;
//   1  full screen: the scene darkened under the text (the text page), the
//      speaker's name typed as an ordinary row.
//
// Glyphs are drawn straight into the frame bitmap and only their 32 x 35 cell
// goes to the screen, so typing costs one cell per glyph. The window image
// (the skin blended over the scene under it) is built once per scene and
// pasted again on every page.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/bitmap.h"
#include "text/glyph_renderer.h"
#include "text/text_grid.h"
#include "text/text_layout.h"

namespace kv {

class Backlog;
class FrameClock;
class PictureLoader;
class QuickButtons;
class Stage;
class Transitions;
struct EngineState;
struct GameConfig;
struct Settings;
struct Variables;

inline constexpr int kMaxReadMark = 80000;
inline constexpr int kReadMarkBytes = 10240;
inline constexpr int kNamePlateCount = 59;
inline constexpr int kRubyHeight = 9;

// Characters (two-byte codes) that may hang past the right margin instead of
// starting a row: closing punctuation and small kana.
bool IsNoBreak(uint16_t code);

class MessageWindow {
 public:
  MessageWindow(EngineState& state, Variables& vars, const GameConfig& config, const Settings& settings,
                const PictureLoader& pictures, Stage& stage, Transitions& transitions, FrameClock& frameClock,
                GlyphRenderer& glyphs, QuickButtons& quickButtons, Backlog& backlog);

  // Sizes the window bitmaps from the game configuration.
  void CreateBitmaps();
  // Loads the skin ("sys_tw", "sys_tw1"), the click-wait mark ("sys_clickw")
  // and the name plates ("np01" up to the first missing one).
  void LoadSystemPictures();
  // Colours the skin with the player's window colour and opacity; run again
  // when the player changes them.
  void ColourSkin();
  // The message font from the player's settings (face, size, weight).
  void SetMessageFont();

  // Clears the page and opens the window when it is closed.
  void NewPage();
  // Places one glyph (1 or 2 bytes) at the next position, wrapping rows, and
  // draws it. False when the glyph is left out (a blank at a word-wrapped
  // row's break), so that the backlog leaves it out too.
  bool PlaceGlyph(std::string_view glyph);

  // Word-wrapped text (TX_WORD_WRAP): before each glyph, where it goes;
  // `ahead` is the text from the glyph on, whose leading word is measured
  // when the glyph starts one. NextRow is carried out by BreakRow, NextPage
  // by the script's click wait and a new page.
  bool wordWrap() const;
  Fit FitNext(std::string_view glyph, std::string_view ahead);
  // Ends the row being typed (and its backlog row); the next glyph starts
  // the next row.
  void BreakRow();
  // The rule's parameters for the layout shown now.
  WrapRules Rules() const;
  // A window-layout speaker line: the name goes to row 0, the plate is shown
  // and the speaker's colour becomes the text colour.
  void SetSpeaker(std::string_view name);
  void ShowSpeaker(std::string_view name);
  // Draws the prepared glyph into the frame at (x, y) and shows its cell.
  void DrawGlyphOnStage(int x, int y);
  // Ruby: small plain text over the next glyph position; with word wrap,
  // centred over `word` (the word it annotates) and kept inside the window.
  void DrawRuby(std::string_view text, std::string_view word = {});
  // Draws the stored page again (after the window was rebuilt).
  void RedrawPage();
  // A page of the history over the scene now composed: the window (or the
  // text page) built afresh, the recorded text in colour index 4 with its
  // speaker's plate. The running page is left as it is.
  void ShowRecordedPage(const TextGrid& grid);

  // The window image over the current scene (cached until the scene changes).
  void BuildWindowBackground();
  // The frame = the scene with the window built and pasted over it.
  void ComposeWindow();
  // Pastes the window (or the text page) into the frame and draws the page.
  void PasteWindow();
  // Puts a picture (the quick-button panel) into the window image and its
  // cached copy at a window position.
  void PutOnWindowImage(const Bitmap& picture, int x, int y);
  // Called by the stage for every new frame it composes.
  void PresentOnFrame();
  // Blends the window's skin and the quick-button panel over the window area
  // of `frame` (a stage-sized picture such as a background animation's
  // frame), as the open window shows over the scene.
  void PaintSkinOver(Bitmap& frame);

  void OpenWindow();
  void CloseWindow();
  // "tw_set": clears the page state and marks the window open or closed
  // without drawing.
  void TwSet(int32_t open);
  // "mode": switches between the window and the full-screen text layout.
  void Mode(int32_t mode);
  // "mark": the read mark; unread text stops skipping when "Seen" is on.
  void Mark(int32_t number);
  void SetWideSpacing(bool on) { wideSpacing_ = on; }
  void SetColourIndex(int32_t index) { colourIndex_ = index; }

  // One animation step of the click-wait mark (55 ms timer); it is drawn on
  // the screen only, the frame stays clean.
  void AnimateClickMark();
  // Takes the click-wait mark off the screen.
  void EraseClickMark();
  // Hides the window: the scene alone is shown; false when the game does not
  // allow it (S028 = 0). The hidden-window screen calls these.
  bool HideWindow();
  // Shows the hidden window again.
  void ShowHiddenWindow();

  // The number of timer ticks auto mode waits at the end of this page.
  int32_t AutoDelay() const;

  bool textAlreadyRead() const { return textAlreadyRead_; }
  bool ReadMarkSet(int32_t number) const;
  bool pageEmpty() const { return pageEmpty_; }
  bool clickMarkShown() const { return markShown_; }
  const std::string& speakerName() const { return speakerName_; }
  const TextGrid& textGrid() const { return textGrid_; }
  // The text grid as rows of Shift-JIS text, for state dumps.
  std::vector<std::string> TextRows() const;
  // Where the glyph at grid (row, column) is drawn (its cell's top-left).
  void GridPosition(int row, int column, int& x, int& y) const;

  // Saved games: the page state as stored, and putting it back.
  const TextGrid& colourGrid() const { return colourGrid_; }
  bool wideSpacing() const { return wideSpacing_; }
  int32_t colourIndex() const { return colourIndex_; }
  // The read marks, bit n in byte n / 8 (merged with the global data).
  std::vector<uint8_t>& readMarks() { return readMarks_; }
  const std::vector<uint8_t>& readMarks() const { return readMarks_; }
  // The page of a loaded game; drawn by the next composition of the stage.
  void RestorePage(const TextGrid& text, const TextGrid& colours, bool wideSpacing, int32_t colourIndex,
                   bool pageEmpty, std::string_view speakerName);
  void SetTextAlreadyRead(bool read) { textAlreadyRead_ = read; }

 private:
  void ClearPageState();
  void EnsureWindowImage();
  bool FullScreenLayout() const;
  bool Skipping() const;
  // Fades the screen from `from` to `to` (+8 levels per 10 ms), cut short by
  // a click; the engine is busy meanwhile.
  void Fade(const Bitmap& from, const Bitmap& to);
  void DrawCell(const TextGrid& grid, int row, int column, std::string_view glyph, int colourIndex);
  // Draws `grid` as RedrawPage does; a `forcedColour` >= 0 replaces every
  // cell's colour index.
  void DrawGrid(const TextGrid& grid, int forcedColour);
  int32_t TextColour() const;
  // Word wrap: the left margin of a row in grid columns, the x offset of a
  // grid column from the row's origin (empty cells count a pitch each,
  // glyphs their advance), and the pen at the typing position.
  int RowMargin() const;
  int PenX(const TextGrid& grid, int row, int column) const;
  int GlyphWidth(std::string_view glyph) const;
  Pen CurrentPen() const;
  bool PlaceWrappedGlyph(std::string_view glyph);
  // Stores the glyph in the grid at (row, col), draws it and moves the
  // typing position to (row, nextCol).
  void PutGlyph(std::string_view glyph, int row, int col, int nextCol);
  // Where the glyph at (row, column) of `grid` is drawn.
  void CellPosition(const TextGrid& grid, int row, int column, int& x, int& y) const;

  EngineState& state_;
  Variables& vars_;
  const GameConfig& config_;
  const Settings& settings_;
  const PictureLoader& pictures_;
  Stage& stage_;
  Transitions& transitions_;
  FrameClock& frameClock_;
  GlyphRenderer& glyphs_;
  QuickButtons& quickButtons_;
  Backlog& backlog_;

  TextGrid textGrid_{};
  TextGrid colourGrid_{};
  int usedRows_ = kTextGridRows;  // rows that may hold glyphs
  bool wideSpacing_ = false;
  int32_t colourIndex_ = 0;
  bool rowContinued_ = false;  // the row being typed began at a word-wrap break
  bool pageEmpty_ = true;
  std::string speakerName_;
  std::vector<uint8_t> readMarks_ = std::vector<uint8_t>(kReadMarkBytes, 0);
  bool textAlreadyRead_ = false;

  Bitmap skin_;              // the window picture over its opacity mask
  Bitmap skinColourMask_;    // "sys_tw1": where the player's colour applies
  Bitmap windowBackground_;  // the skin blended over the scene under it
  Bitmap windowCache_;
  Bitmap plateBackground_;   // the clean name-plate area of the window image
  Bitmap plateScratch_;
  std::vector<Bitmap> plates_;  // plates_[k - 1] belongs to speaker k
  Bitmap markAtlas_;
  GlyphRenderer rubyFont_;

  int markStep_ = 0;
  bool markShown_ = false;
  int markX_ = 0, markY_ = 0;
};

}  // namespace kv
