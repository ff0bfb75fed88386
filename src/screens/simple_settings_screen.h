#pragma once
// The simple settings screen, drawn on the stage from the game's own
// pictures (the configuration keys "CFG_*"): the normal and the lit picture
// of "CFG_GRA", the volume knob "CFG_VOL_KNOB" (picture beside its mask), the
// button rectangles and four volume bars (master, voices, effects, music).
//
// Buttons in pairs choose the screen mode, the graphics mode, the text speed
// and whether skipping stops at unread text; the chosen one of each pair is
// shown lit. "CFG_DETAIL" closes the screen for the settings dialog,
// "CFG_CLOSE" closes it, "CFG_VOL_CVTEST" plays the test voice and
// "CFG_VOL_DEFAULT" puts the effect and music volumes (and the fourth group's)
// back to the game's. The script is paused while it is up; closing writes the
// settings and applies them (the display changes when the screen mode did).

#include <array>
#include <functional>

#include "base/bitmap.h"
#include "core/screen.h"
#include "data/game_config.h"

namespace kv {

class PictureLoader;
class ScreenStack;
class SettingsStore;
class SoundSystem;
class Stage;
struct EngineState;
struct Settings;

class SimpleSettingsScreen final : public Screen {
 public:
  struct Peers {
    EngineState& state;
    const GameConfig& config;
    Settings& settings;
    SettingsStore& store;
    const PictureLoader& pictures;
    Stage& stage;
    SoundSystem& sound;
    ScreenStack& screens;
    // Re-reads the settings and switches the display (Engine::ApplySettings).
    std::function<void()> applySettings;
    // The settings dialog, shown modally ("CFG_DETAIL").
    std::function<void()> runDialog;
  };
  explicit SimpleSettingsScreen(Peers peers) : e_(std::move(peers)) {}

  // Elements, numbered as the game's layout numbers them.
  enum Element {
    kNone = 0,
    kWindow = 1, kFullScreen, kGraphicsNormal, kGraphicsFast, kTextNormal, kTextFast, kStopUnread, kNoStop,
    kDetail = 9, kClose = 10,
    kBar1 = 11, kBar2, kBar3, kBar4,
    kVoiceTest = 15, kVolumeDefault = 16,
  };

  // Opens over the current frame; false when its pictures are missing.
  bool Open();
  bool open() const { return open_; }
  // Closes: the frame comes back, the settings are written and applied.
  void Close();

  int32_t Mode() const override { return ModeScript; }
  bool MouseDown(MouseButton button, int x, int y) override;
  bool MouseMove(int x, int y) override;
  bool MouseUp(MouseButton button, int x, int y) override;
  bool Wheel(int delta) override { return true; }
  bool OnActionUp(Action action) override { return true; }
  bool Leave() override {
    Close();
    return true;
  }
  bool OnAction(Action action) override { return true; }
  // The buttons and the middles of the volume bars.
  std::vector<NavPoint> NavTargets() const override;
  // Left or right with the pointer on a volume bar moves its knob a step
  // (a twentieth of the bar); every other push goes on to the next control.
  bool Navigate(int dx, int dy) override;

  // Read by tests.
  int hovered() const { return hover_; }
  int volume(int bar) const;  // bar 0..3
  int sMode() const { return sMode_; }
  // Where a bar's knob is drawn (its left edge on the stage).
  int KnobX(int bar) const;
  static constexpr int kVolumeStep = 150;

 private:
  const ButtonRect& RectOf(int button) const;
  int HitTest(int x, int y) const;
  void SetVolume(int bar, int volume);
  void Draw();
  void Highlight(int button);

  Peers e_;
  bool open_ = false;
  Bitmap kept_, normal_, lit_, knob_;
  int hover_ = kNone;
  int heldBar_ = -1;
  bool testPressed_ = false;
  int sMode_ = 0;
};

}  // namespace kv
