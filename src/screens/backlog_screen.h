#pragma once
// The backlog viewer: a scrolling list of the last 200 text rows over the
// darkened scene, with a scroll bar (arrows, knob, drag) and an icon on every
// voice that plays it again when clicked. Opens only while S028 is set; the
// script does not step while it is up, and the frame comes back as it was
// when it closes. A right press or Backspace closes it.
//
// The rows themselves are kept by the Backlog as text is typed.

#include <array>
#include <string>

#include "base/bitmap.h"
#include "core/screen.h"
#include "text/glyph_renderer.h"

namespace kv {

class Backlog;
class PictureLoader;
class QuickButtons;
class ScreenStack;
class SoundSystem;
class Stage;
struct EngineState;
struct GameConfig;
struct Settings;
struct Variables;

class BacklogScreen final : public Screen {
 public:
  static constexpr int kVisibleRows = 29;

  struct Peers {
    EngineState& state;
    Variables& vars;
    const GameConfig& config;
    const Settings& settings;
    const PictureLoader& pictures;
    Stage& stage;
    SoundSystem& sound;
    const Backlog& backlog;
    QuickButtons& quickButtons;
    ScreenStack& screens;
  };
  explicit BacklogScreen(const Peers& peers) : e_(peers) {}

  void Open();
  void Close();
  // Draws the list at the current offset.
  void Draw();

  bool MouseDown(MouseButton button, int x, int y) override;
  bool MouseMove(int x, int y) override;
  bool MouseUp(MouseButton button, int x, int y) override {
    dragState_ = 0;
    return true;
  }
  // delta > 0 (away from the player): four rows back; else four forward.
  bool Wheel(int delta) override;
  // Keys do nothing here, releases included (a held Ctrl stays held).
  bool OnActionUp(Action action) override { return true; }
  // The backlog's own key closes it.
  bool OnAction(Action action) override;
  bool Leave() override {
    Close();
    return true;
  }

  int offset() const { return offset_; }
  const std::string& voiceOfRow(int visibleRow) const { return rowVoices_[visibleRow]; }

 private:
  // The most rows the list can be scrolled back.
  int MaxOffset() const;
  void SetOffset(int offset);
  void OffsetFromBar(int y);
  void ShowArea(int x, int y, int width, int height);

  Peers e_;
  GlyphRenderer listFont_;
  Bitmap backdrop_, bar_, knob_, voiceIcon_, voiceIconLit_;
  int offset_ = 0;
  std::array<std::string, kVisibleRows> rowVoices_;
  int dragState_ = 0;   // 0 none, 1 up arrow, 2 down arrow, 3 dragging the knob
  int arrowShown_ = 0;  // the arrow drawn pressed under the pointer (1 up, 2 down)
  int hoveredRow_ = -1;
};

}  // namespace kv
