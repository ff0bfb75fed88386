#pragma once
// The Yes/No bar that guards actions that lose progress ("Quickload?",
// "Return to title?"): a darkened copy of the stage band at rows 150-237
// with the question and the two answers written on it. No is the highlighted
// answer until the pointer is over Yes. Any press closes the bar and puts the
// band back exactly as it was; a left press with Yes highlighted carries the
// action out. Keys do nothing while it is up, and it takes the pointer even
// while the engine is busy.

#include <functional>
#include <string>
#include <string_view>

#include "base/bitmap.h"
#include "core/screen.h"
#include "text/glyph_renderer.h"

namespace kv {

class QuickButtons;
class ScreenStack;
class Stage;
struct EngineState;

// What a confirmed bar does (the value of sysMenuOpen while it is up).
enum ConfirmKind : int32_t {
  ConfirmNone = 0,
  ConfirmQuickLoad = 1,
  ConfirmEndReplay = 2,
  ConfirmReturnToTitle = 3,
};

class ConfirmScreen final : public Screen {
 public:
  static constexpr int kBandTop = 150;
  static constexpr int kBandHeight = 88;

  struct Peers {
    EngineState& state;
    Stage& stage;
    QuickButtons& quickButtons;
    ScreenStack& screens;
    // Carries out a confirmed kind.
    std::function<void(int kind)> act;
  };
  explicit ConfirmScreen(const Peers& peers) : e_(peers) {}

  // Opens the bar with `question` (Shift-JIS) drawn in `fontFace` (UTF-8).
  void AskConfirm(std::string_view question, int kind, const std::string& fontFace);
  void ConfirmHover(int x, int y);
  void ConfirmClick(MouseButton button);

  bool yesHovered() const { return yesHovered_; }
  bool open() const { return kind_ != ConfirmNone; }

  bool Priority() const override { return true; }
  bool MouseDown(MouseButton button, int x, int y) override {
    ConfirmClick(button);
    return true;
  }
  bool MouseMove(int x, int y) override {
    ConfirmHover(x, y);
    return true;
  }
  bool OnActionUp(Action action) override { return true; }
  bool OnAction(Action action) override { return true; }

 private:
  void DrawAnswers();

  Peers e_;
  GlyphRenderer font_;
  Bitmap bar_, band_;
  int kind_ = ConfirmNone;
  bool yesHovered_ = false;
};

}  // namespace kv
