/*
 * Draws and runs the Yes/No bar over the stage band. AskConfirm saves two copies of the band,
 * darkens one, writes the question and answers on it, shows it and pushes the screen. Hovering
 * redraws only the answers on screen. ConfirmClick puts the saved band back and removes the screen
 * before carrying out the action. The menu's disabled counter and sysMenuOpen are raised while the
 * bar is up.
 */
#include "screens/confirm_screen.h"

#include <algorithm>
#include <cstring>

#include "core/engine_state.h"
#include "core/screen_stack.h"
#include "graphics/stage.h"
#include "text/quick_buttons.h"

namespace kv {

namespace {

constexpr int kFontHeight = 24;
constexpr int kEdgeRows = 16;
constexpr int kQuestionY = 12;
constexpr int kYesX = 300, kNoX = 390, kAnswerY = 44;
constexpr uint32_t kWhite = 0xFFFFFF, kGrey = 0x808080, kYellow = 0x00FFFF;

// Copies whole rows, as many bytes as the narrower stride holds.
void CopyRows(const Bitmap& from, int fromY, Bitmap& to, int toY, int rows) {
  for (int r = 0; r < rows; ++r)
    std::memcpy(to.Row(toY + r), from.Row(fromY + r), static_cast<size_t>(std::min(from.Stride(), to.Stride())));
}

// Scales each byte by factor / 256, so a factor of 63 leaves about a quarter of the brightness.
void ScaleRow(uint8_t* row, int bytes, int factor) {
  for (int i = 0; i < bytes; ++i) row[i] = static_cast<uint8_t>(row[i] * factor >> 8);
}

}  // namespace

void ConfirmScreen::AskConfirm(std::string_view question, int kind, const std::string& fontFace) {
  // A second ask while the bar is up is ignored, and the first question stays.
  if (open()) return;
  Stage& stage = e_.stage;
  bar_.Resize(Bitmap::kStageWidth, kBandHeight);
  band_.Resize(Bitmap::kStageWidth, kBandHeight);
  CopyRows(stage.frameBitmap, kBandTop, bar_, 0, kBandHeight);
  // band_ stays untouched, because it is what ConfirmClick puts back.
  CopyRows(stage.frameBitmap, kBandTop, band_, 0, kBandHeight);
  e_.state.menu.disabled += 1;

  // Darker towards the middle: the edge rows fade in over 16 rows each.
  const int bytes = 3 * Bitmap::kStageWidth;
  for (int r = 0; r < kBandHeight; ++r) {
    const int fromEdge = std::min(r, kBandHeight - 1 - r);
    // Row 0 keeps factor 255 and row 15 gets 255 - 180 = 75. Rows 16 to 71 of the 88 get 63, and
    // rows 72 to 87 mirror the top edge.
    ScaleRow(bar_.Row(r), bytes, fromEdge < kEdgeRows ? 255 - 12 * fromEdge : 63);
  }
  font_.SetFont({fontFace, kFontHeight, false, TextEncoding()});  // the engine's own Shift-JIS prompts
  Bitmap measure(1, 1);
  // Drawn into a 1 x 1 bitmap only to learn the width that centres the question.
  const int width = font_.DrawText(question, 0, 0, measure, kWhite);
  font_.DrawText(question, (Bitmap::kStageWidth - width) / 2, kQuestionY, bar_, kWhite);
  font_.DrawText("Yes", kYesX, kAnswerY, bar_, kGrey);
  font_.DrawText("No", kNoX, kAnswerY, bar_, kYellow);

  yesHovered_ = false;
  kind_ = kind;
  e_.state.sysMenuOpen = kind;
  CopyRows(bar_, 0, stage.frameBitmap, kBandTop, kBandHeight);
  stage.CopyToScreen(stage.frameBitmap, Rect{0, kBandTop, Bitmap::kStageWidth, kBandTop + kBandHeight});
  e_.screens.Push(*this);
}

// The answers are written on the screen only: the frame keeps the bar as it
// was opened, and the band under it is what comes back.
void ConfirmScreen::DrawAnswers() {
  Bitmap shown = bar_;
  const uint32_t yes = yesHovered_ ? kYellow : kGrey;
  const uint32_t no = yesHovered_ ? kGrey : kYellow;
  // Redrawn from the clean bar so the edges of the old colour do not show.
  font_.DrawText("Yes", kYesX, kAnswerY, shown, yes);
  font_.DrawText("No", kNoX, kAnswerY, shown, no);
  Bitmap copy = e_.stage.frameBitmap;
  CopyRows(shown, 0, copy, kBandTop, kBandHeight);
  e_.stage.CopyToScreen(copy, Rect{0, kBandTop, Bitmap::kStageWidth, kBandTop + kBandHeight});
}

void ConfirmScreen::ConfirmHover(int x, int y) {
  if (!open()) return;
  // Yes is the box from y 194 to 223 (the answer row at 150 + 44, 30 rows tall) and x 300 to 369.
  const bool yes = y > 193 && y < 224 && x >= kYesX && x < kYesX + 70;
  if (yes == yesHovered_) return;
  yesHovered_ = yes;
  DrawAnswers();
}

void ConfirmScreen::ConfirmClick(MouseButton button) {
  if (!open()) return;
  Stage& stage = e_.stage;
  CopyRows(band_, 0, stage.frameBitmap, kBandTop, kBandHeight);
  stage.CopyToScreen(stage.frameBitmap, Rect{0, kBandTop, Bitmap::kStageWidth, kBandTop + kBandHeight});
  bar_.Resize(0, 0);
  band_.Resize(0, 0);
  e_.state.menu.disabled = std::max(0, e_.state.menu.disabled - 1);
  const int kind = kind_;
  // A right press never confirms; a left or middle press confirms only while Yes is lit.
  const bool confirmed = button != MouseButton::Right && yesHovered_;
  kind_ = ConfirmNone;
  yesHovered_ = false;
  e_.state.sysMenuOpen = ConfirmNone;
  e_.screens.Remove(*this);
  e_.quickButtons.Redraw();
  // The action runs last, after the bar is removed and the menu is enabled again.
  if (confirmed && e_.act) e_.act(kind);
}

}  // namespace kv
