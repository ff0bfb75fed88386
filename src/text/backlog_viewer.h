#pragma once
// The two ways of reading back: the backlog viewer, a scrolling list of the
// last 200 text rows over the darkened scene with an icon on every voice
// (a click plays it again), and the page history, one of the last 20 pages
// shown again in place as it looked. Both open only while S028 is set; while
// either is shown the script does not step.
//
// The rows and pages themselves are kept by the Backlog as text is typed.

#include <array>
#include <cstdint>
#include <string>

#include "base/bitmap.h"
#include "platform/input.h"
#include "text/glyph_renderer.h"

namespace kv {

class Engine;

class BacklogViewer {
 public:
  static constexpr int kVisibleRows = 29;

  explicit BacklogViewer(Engine& engine);

  // Records the page on screen into the history (page waits).
  void RecordPage(bool advance);

  // The backlog viewer (`backlogOpen`).
  void OpenBacklog();
  void DrawBacklog();
  void BacklogMouseMove(int x, int y);
  void BacklogClick(MouseButton button, int x, int y);
  void BacklogMouseUp() { dragState_ = 0; }
  // delta > 0 (away from the player): four rows back; else four forward.
  void BacklogWheel(int delta);
  void CloseBacklog();

  // The page history (ModeHistoryView).
  void OpenHistory();
  // +1 one page older, -1 one page newer; newer than the first page back
  // returns to the game.
  void HistoryStep(int direction);
  void ShowHistoryEntry(int entry);
  void CloseHistory();

  int offset() const { return offset_; }
  int historyPosition() const { return historyPos_; }
  const std::string& voiceOfRow(int visibleRow) const { return rowVoices_[visibleRow]; }

 private:
  // The most rows the list can be scrolled back.
  int MaxOffset() const;
  void SetOffset(int offset);
  void OffsetFromBar(int y);
  void ShowArea(int x, int y, int width, int height);

  Engine& e_;
  GlyphRenderer listFont_;
  Bitmap backdrop_, bar_, knob_, voiceIcon_, voiceIconLit_;
  int offset_ = 0;
  std::array<std::string, kVisibleRows> rowVoices_;
  int dragState_ = 0;   // 0 none, 1 up arrow, 2 down arrow, 3 dragging the knob
  int arrowShown_ = 0;  // the arrow drawn pressed under the pointer (1 up, 2 down)
  int hoveredRow_ = -1;

  int historyPos_ = 0;         // 0 while the history is not shown
  int32_t historyLayout_ = 0;  // S150 when it opened
};

}  // namespace kv
