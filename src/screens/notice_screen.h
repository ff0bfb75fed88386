#pragma once
// The short notice banner ("Saved" after a save, "Loading" before a load): a
// dark blue band blended over stage rows 214-265, soft at its edges, with the
// text in large white letters. It fades in, stays for the time asked, fades
// out and puts back what it covered. The engine waits meanwhile (the banner
// takes no input; the menus are away while it shows).

#include <string>
#include <string_view>

#include "base/bitmap.h"
#include "core/screen.h"
#include "text/glyph_renderer.h"

namespace kv {

class Clock;
class FrameClock;
class ScreenStack;
class Stage;
struct EngineState;

class NoticeScreen final : public Screen {
 public:
  static constexpr int kBandTop = 214;
  static constexpr int kBandHeight = 52;

  struct Peers {
    EngineState& state;
    Stage& stage;
    FrameClock& frameClock;
    Clock& clock;
    ScreenStack& screens;
  };
  explicit NoticeScreen(const Peers& peers) : e_(peers) {}

  // Shows `text` (Shift-JIS) for `ms` milliseconds between the fades.
  void ShowNotice(std::string_view text, int ms, const std::string& fontFace);

  // The band as it shows at full strength (kept after the notice for tests).
  const Bitmap& composedBand() const { return composed_; }

  // Presses and keys are swallowed while the notice runs.
  bool OnActionUp(Action action) override { return true; }
  bool OnAction(Action action) override { return true; }

 private:
  Peers e_;
  GlyphRenderer font_;
  Bitmap composed_;
};

}  // namespace kv
