/*
 * Shows the backlog viewer over a darkened copy of the scene, with the scroll bar blended into
 * that backdrop once at opening. Each scroll redraws the whole frame from the backdrop and the
 * Backlog's rows. offset_ counts the rows scrolled back from the newest, and SetOffset clamps it
 * and redraws only when it changes. Draw also records in rowVoices_ the voice of each visible row
 * that starts with '@', which MouseMove lights and MouseDown replays. dragState_, set by MouseDown
 * and cleared by MouseUp, decides what MouseMove does. Close puts back the frame that Open saved
 * in transitionBitmap and drops the pictures.
 */
#include "screens/backlog_screen.h"

#include <algorithm>

#include "base/sjis.h"
#include "core/engine_state.h"
#include "core/screen_stack.h"
#include "core/system_vars.h"
#include "core/variables.h"
#include "data/game_config.h"
#include "data/settings.h"
#include "graphics/blend.h"
#include "graphics/picture.h"
#include "graphics/stage.h"
#include "sound/sound_system.h"
#include "text/backlog.h"
#include "text/quick_buttons.h"

namespace kv {

namespace {

constexpr int kListFontHeight = 18;
constexpr int kRowPitch = 19;
constexpr int kTextX = 80;
constexpr int kBarX = 680, kBarY = 10, kBarWidth = 32, kBarMaskOffset = 96;
constexpr int kKnobX = 688;
constexpr int kTrack = 500;  // the knob's travel in pixels
constexpr uint32_t kWhite = 0xFFFFFF;

bool InBarColumns(int x) { return x > kBarX && x < kBarX + kBarWidth; }

}  // namespace

// For example, 200 logged rows give 171, and fewer rows than kVisibleRows give 0.
int BacklogScreen::MaxOffset() const { return std::max(0, e_.backlog.logRow() - kVisibleRows); }

void BacklogScreen::SetOffset(int offset) {
  offset = std::clamp(offset, 0, MaxOffset());
  if (offset == offset_) return;
  offset_ = offset;
  Draw();
}

// Sends only this rectangle of frameBitmap to the screen rather than the whole frame.
void BacklogScreen::ShowArea(int x, int y, int width, int height) {
  e_.stage.CopyToScreen(e_.stage.frameBitmap, Rect{x, y, x + width, y + height});
}

void BacklogScreen::Open() {
  // Opening is refused while the functions variable is 0 or the viewer is already up.
  if (e_.vars.S(sysvar::kFunctionsOn) == 0 || e_.state.backlogOpen) return;
  Stage& stage = e_.stage;
  e_.sound.PlaySystemSound("SSE09");
  // The frame comes back as it was when the viewer closes.
  stage.transitionBitmap = stage.frameBitmap;
  backdrop_.Resize(Bitmap::kStageWidth, Bitmap::kStageHeight);
  Darken(stage.sceneBitmap, backdrop_, 40);
  const PictureLoader& pictures = e_.pictures;
  // A missing picture becomes empty, so the width and height checks below skip drawing it.
  if (!pictures.LoadPicture("sys_bl_bar", bar_)) bar_.Resize(0, 0);
  if (!pictures.LoadPicture("sys_bl_cur", knob_)) knob_.Resize(0, 0);
  if (!pictures.LoadPicture("sys_blVR", voiceIcon_)) voiceIcon_.Resize(0, 0);
  if (!pictures.LoadPicture("sys_blVR2", voiceIconLit_)) voiceIconLit_.Resize(0, 0);
  // The scroll bar, row by row, weighted by its mask 96 pixels to the right.
  if (bar_.Width() >= kBarMaskOffset + kBarWidth) {
    // Bounded by both heights, so a tall bar picture cannot write past the backdrop.
    for (int r = 0; r < bar_.Height() && kBarY + r < backdrop_.Height(); ++r) {
      uint8_t* row = backdrop_.Row(kBarY + r) + 3 * kBarX;
      // The count is in 8-byte groups: 32 pixels × 3 bytes = 96 bytes, which is 12 groups. The
      // mask is read from the same picture row, 96 pixels to the right.
      BlendMask(row, bar_.Row(r), 3 * kBarWidth / 8, bar_.Row(r) + 3 * kBarMaskOffset, row);
    }
  }
  const Settings& s = e_.settings;
  const std::string face = SjisToUtf8(s.fontName.empty() ? e_.config.fontName : s.fontName);
  listFont_.SetFont({face, kListFontHeight, false, e_.config.encoding});
  // The scroll position and pointer state start fresh on each opening.
  offset_ = 0;
  dragState_ = 0;
  arrowShown_ = 0;
  hoveredRow_ = -1;
  e_.state.backlogOpen = true;
  e_.screens.Push(*this);
  Draw();
}

void BacklogScreen::Draw() {
  Stage& stage = e_.stage;
  Bitmap& frame = stage.frameBitmap;
  frame = backdrop_;
  const Backlog& log = e_.backlog;
  const int logRow = log.logRow();
  // With 100 logged rows and offset 0 this gives 71, so rows 71 to 99 are shown; offset 10 shows
  // rows 61 to 89. With fewer rows than kVisibleRows it is 0, and the empty places are skipped
  // below.
  const int first = std::max(0, logRow - offset_ - kVisibleRows);
  for (int i = 0; i < kVisibleRows; ++i) {
    rowVoices_[i].clear();
    if (first + i >= logRow) continue;
    const std::string_view row = log.RowText(first + i);
    // A row starting with '@' marks a voice, and the rest of the row is the sound name that
    // MouseDown plays.
    if (row.empty() || row[0] != '@') {
      listFont_.DrawText(row, kTextX, kRowPitch * i + 10, frame, kWhite);
    } else if (i > 0) {
      // The top row's voice has lost its text above it: it shows nothing and
      // plays nothing.
      rowVoices_[i] = std::string(row.substr(1));
      DrawStackedMasked(frame, kTextX, voiceIcon_, kRowPitch * i + 4);
    }
  }
  if (logRow > kVisibleRows && knob_.Height() > 0)
    DrawStackedMasked(frame, kKnobX, knob_, 530 - offset_ * kTrack / (logRow - kVisibleRows));
  stage.CopyToScreen(frame);
}

void BacklogScreen::OffsetFromBar(int y) {
  // Pointer y 40 gives t 0, which is the largest offset (the oldest rows). y 540 gives t 500,
  // which is offset 0.
  const int t = std::clamp(y - 40, 0, kTrack);
  SetOffset(MaxOffset() * (kTrack - t) / kTrack);
}

bool BacklogScreen::MouseMove(int x, int y) {
  // While the knob is dragged it follows y even outside the bar.
  if (dragState_ == 3) {
    OffsetFromBar(y);
    return true;
  }
  // While an arrow is held, movement changes nothing.
  if (dragState_ != 0) return true;
  Bitmap& frame = e_.stage.frameBitmap;
  int arrow = 0;
  if (x > kBarX && x <= kBarX + kBarWidth - 1 && y >= 10 && y < 30) arrow = 1;
  if (InBarColumns(x) && y > 561 && y < 580) arrow = 2;
  if (arrow != arrowShown_) {
    // Redraws first to remove the arrow drawn pressed before.
    if (arrowShown_ != 0) Draw();
    arrowShown_ = arrow;
    // The pressed arrows lie beside the bar in the same picture.
    if (arrow == 1) {
      // The pressed up arrow is taken from column 32 of the bar picture.
      CopyClipped(frame, kBarX, 10, bar_, 32, 0, 32, 14);
      ShowArea(kBarX, 10, 32, 14);
    } else if (arrow == 2) {
      CopyClipped(frame, kBarX, 568, bar_, 32, 558, 32, 16);
      ShowArea(kBarX, 568, 32, 16);
    }
  }
  if (x >= kTextX && x < 336 && y > 9 && y <= 560) {
    const int row = (y - 10) / kRowPitch;
    // Redrawing on a row change also removes the previously lit voice icon.
    if (row != hoveredRow_) {
      hoveredRow_ = row;
      Draw();
      if (row < kVisibleRows && !rowVoices_[row].empty()) {
        DrawStackedMasked(frame, kTextX, voiceIconLit_, kRowPitch * row + 4);
        ShowArea(kTextX, kRowPitch * row + 4, voiceIconLit_.Width(), voiceIconLit_.Height() / 2);
      }
    }
  }
  return true;
}

bool BacklogScreen::MouseDown(MouseButton button, int x, int y) {
  if (button == MouseButton::Right) {
    Close();
    return true;
  }
  if (button != MouseButton::Left) return true;
  if (InBarColumns(x) && y > 9 && y < 30) {
    // The up arrow goes two rows further back, toward older text. Leaving dragState_ non-zero
    // stops hover effects until release.
    SetOffset(offset_ + 2);
    dragState_ = 1;
  } else if (InBarColumns(x) && y >= 560 && y < 580) {
    SetOffset(offset_ - 2);
    dragState_ = 2;
  } else if (InBarColumns(x) && y >= 30 && y < 560) {
    dragState_ = 3;
    OffsetFromBar(y);
  } else if (x >= kTextX && x < 360 && y >= 10 && y <= 560) {
    const int row = (y - 10) / kRowPitch;
    // The voice name is played as a system sound.
    if (row < kVisibleRows && !rowVoices_[row].empty()) e_.sound.PlaySystemSound(rowVoices_[row]);
  }
  return true;
}

bool BacklogScreen::Wheel(int delta) {
  SetOffset(delta > 0 ? offset_ + 4 : offset_ - 4);
  return true;
}

bool BacklogScreen::OnAction(Action action) {
  // Every other action is left to the base Screen.
  if (action != Action::Backlog) return Screen::OnAction(action);
  Close();
  return true;
}

void BacklogScreen::Close() {
  // Repeated closes do nothing after the first.
  if (!e_.state.backlogOpen) return;
  Stage& stage = e_.stage;
  stage.frameBitmap = stage.transitionBitmap;
  stage.CopyToScreen(stage.frameBitmap);
  backdrop_ = Bitmap();
  bar_ = knob_ = voiceIcon_ = voiceIconLit_ = Bitmap();
  e_.state.backlogOpen = false;
  e_.screens.Remove(*this);
  // The log button variable is cleared and the quick buttons are redrawn to match.
  e_.vars.S(sysvar::kLogButton) = 0;
  e_.quickButtons.Redraw();
}


}  // namespace kv
