#pragma once
// The message window: where each typed glyph goes, the text grid of the page,
// page clearing, the two layouts (window, S150 = 0; full screen, S150 = 1),
// the speaker's colour and the read marks that stop skipping.
//
// This is the window's page logic. Drawing (glyphs, skin, name plates, the
// click-wait mark, fades) is layered on by the glyph renderer; until then the
// window keeps its page state, so headless runs and state dumps show the text.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

class Backlog;
class Bitmap;
struct EngineState;
struct GameConfig;
struct Settings;
struct Variables;

inline constexpr int kTextGridRows = 20;
inline constexpr int kTextGridColumns = 100;
inline constexpr int kMaxReadMark = 80000;

class MessageWindow {
 public:
  MessageWindow(EngineState& state, Variables& vars, const GameConfig& config, const Settings& settings,
                Backlog& backlog);

  void CreateBitmaps(int width, int height) {}
  void LoadSystemPictures() {}
  void SetMessageFont() {}

  // Clears the page and opens the window when it is closed.
  void NewPage();
  // Places one glyph (1 or 2 bytes) at the next position, wrapping rows.
  void PlaceGlyph(std::string_view glyph);
  // A window-layout speaker line: the name goes to row 0 and picks the
  // speaker's text colour.
  void SetSpeaker(std::string_view name);
  void DrawRuby(std::string_view text) {}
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
  // Puts the window (or the full-screen text page) and the page's text over
  // a newly composed frame.
  void PresentOnFrame(Bitmap& frame) {}
  // Advances the click-wait mark's animation (55 ms timer).
  void AnimateClickWait() {}
  // Takes the click-wait mark off the screen (a line wait ended).
  void EraseClickMark() {}
  // Hides the window: the scene alone is shown (ModeWindowHidden); false when
  // the game does not allow it (S028 = 0).
  bool HideWindow() { return false; }
  // Shows the hidden window again and returns to script mode.
  void ShowHiddenWindow() {}
  // The number of timer ticks auto mode waits at the end of this page.
  int32_t AutoDelay() const;

  bool textAlreadyRead() const { return textAlreadyRead_; }
  bool ReadMarkSet(int32_t number) const;
  // The text grid as rows of Shift-JIS text, for state dumps.
  std::vector<std::string> TextRows() const;

 private:
  void ClearPageState();
  bool FullScreenLayout() const;

  EngineState& state_;
  Variables& vars_;
  const GameConfig& config_;
  const Settings& settings_;
  Backlog& backlog_;

  std::array<std::array<uint8_t, kTextGridColumns>, kTextGridRows> textGrid_{};
  std::array<std::array<uint8_t, kTextGridColumns>, kTextGridRows> colourGrid_{};
  int usedRows_ = kTextGridRows;  // rows that may hold glyphs
  bool wideSpacing_ = false;
  int32_t colourIndex_ = 0;
  bool pageEmpty_ = true;
  std::string speakerName_;
  std::vector<uint8_t> readMarks_ = std::vector<uint8_t>(10240, 0);
  bool textAlreadyRead_ = false;
};

}  // namespace kv
