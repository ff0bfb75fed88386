#pragma once
// The skip and auto badge: a small plate reading "Skip" or "Auto" in the
// stage's top left corner while that mode runs, so the player can see it.
// It is left out where the game's quick-button panel shows the mode as a
// pressed button already, and when the player turned it off (the setting
// "ModeBadge").
//
// The badge is laid over what the window shows, never into the stage's
// bitmaps: it stands between the stage and the window (a Display that passes
// everything on), and every picture presented over its corner gets it drawn
// again on top. So a game that reads the screen back never finds it there,
// and headless frames show it as the window does.

#include <array>
#include <memory>

#include "base/bitmap.h"
#include "platform/display.h"

namespace kv {

class GlyphRenderer;
class QuickButtons;
struct EngineState;
struct Settings;
struct Variables;

class ModeBadge final : public Display {
 public:
  struct Peers {
    const EngineState& state;
    const Variables& vars;
    const Settings& settings;
    const QuickButtons& quickButtons;
  };
  enum class Kind { None, Skip, Auto };
  static constexpr Rect kArea{8, 8, 8 + 56, 8 + 24};

  ModeBadge(Display& window, const Peers& peers);
  ~ModeBadge() override;

  // What the badge should show now.
  Kind Wanted() const;
  // What the window shows.
  Kind shown() const { return shown_; }
  // Puts the badge up or takes it away when the mode changed without a new
  // picture; `screen` is the picture the window shows under it.
  void Update(const Bitmap& screen);

  void Present(const Bitmap& stage, const Rect& area) override;
  void SetTitle(const char* sjisTitle) override { window_.SetTitle(sjisTitle); }
  void SetPosition(int left, int top) override { window_.SetPosition(left, top); }
  bool SetDisplayMode(DisplayMode mode) override { return window_.SetDisplayMode(mode); }
  void WarpPointer(int x, int y) override { window_.WarpPointer(x, y); }
  int DesktopWidth() override { return window_.DesktopWidth(); }
  int DesktopHeight() override { return window_.DesktopHeight(); }
  void SetToolbar(const std::vector<ToolbarButton>& buttons, bool panelEnabled) override {
    window_.SetToolbar(buttons, panelEnabled);
  }
  void ShowToolbarOverStage(bool shown) override { window_.ShowToolbarOverStage(shown); }

 private:
  // The badge over `under`'s corner, into composite_.
  void Compose(const Bitmap& under, Kind kind);
  const Bitmap& Label(Kind kind);

  Display& window_;
  Peers e_;
  Kind shown_ = Kind::None;
  Bitmap composite_;
  std::unique_ptr<GlyphRenderer> font_;
  std::array<Bitmap, 2> labels_;  // white text on black: its coverage
};

}  // namespace kv
