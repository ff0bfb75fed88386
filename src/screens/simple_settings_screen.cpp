/*
 * Runs the simple settings screen as a Screen pushed onto the engine's stack, drawing the game's
 * normal and lit pictures into the stage frame. Open keeps a copy of the frame and takes the
 * screen mode into sMode_. The mouse handlers then change the graphics mode, text speed, skip rule
 * and group volumes in Settings directly, the screen mode in sMode_ and the master volume in the
 * sound system, redrawing after each change. MouseMove records hover_, which MouseDown acts on,
 * and a held bar follows the pointer until MouseUp. Close restores the frame, writes the settings
 * to the store and calls applySettings; the detail and close buttons also let the script run on.
 */
#include "screens/simple_settings_screen.h"

#include <algorithm>

#include "core/engine_state.h"
#include "core/screen_stack.h"
#include "data/settings.h"
#include "graphics/blend.h"
#include "graphics/picture.h"
#include "graphics/stage.h"
#include "screens/settings_model.h"
#include "sound/sound_system.h"

namespace kv {

namespace {

constexpr char kTestVoice[] = "SAMPLECV";
// These buttons are lit only while the pointer is over them; the paired choices are lit by their
// current setting instead.
constexpr char kHighlightOnHover[] = {SimpleSettingsScreen::kDetail, SimpleSettingsScreen::kClose,
                                      SimpleSettingsScreen::kVoiceTest, SimpleSettingsScreen::kVolumeDefault};

// Rectangles are {left, top, right, bottom} with the right and bottom edges excluded, so an
// all-zero rectangle matches no point.
bool Inside(const ButtonRect& r, int x, int y) { return x >= r[0] && x < r[2] && y >= r[1] && y < r[3]; }

}  // namespace

const ButtonRect& SimpleSettingsScreen::RectOf(int button) const {
  const GameConfig& c = e_.config;
  // Bars and kNone get this empty rectangle, which Inside never matches.
  static const ButtonRect kNoRect{};
  switch (button) {
    case kWindow: return c.cfgWmWin;
    case kFullScreen: return c.cfgWmFull;
    case kGraphicsNormal: return c.cfgGmNormal;
    case kGraphicsFast: return c.cfgGmFast;
    case kTextNormal: return c.cfgTmNormal;
    case kTextFast: return c.cfgTmFast;
    case kStopUnread: return c.cfgMsStop;
    case kNoStop: return c.cfgMsNone;
    case kDetail: return c.cfgDetail;
    case kClose: return c.cfgClose;
    case kVoiceTest: return c.cfgVolCvtest;
    case kVolumeDefault: return c.cfgVolDefault;
    default: return kNoRect;
  }
}

int SimpleSettingsScreen::volume(int bar) const {
  // Bar 0 is the master volume, kept only in the sound system; bars 1..3 read Settings::vol[0..2].
  if (bar == 0) return e_.sound.masterVolume();
  return e_.settings.vol[static_cast<size_t>(bar - 1)];
}

int SimpleSettingsScreen::KnobX(int bar) const {
  // Half the knob bitmap's width is used because the picture sits beside its mask.
  return e_.config.cfgVol[static_cast<size_t>(bar)][0] + KnobOffset(volume(bar), e_.config.cfgVolBar[0], knob_.Width() / 2);
}

bool SimpleSettingsScreen::Open() {
  // A second Open while open, or a game without both CFG_GRA names, does nothing and returns
  // false.
  if (open_ || !HasSimpleSettings(e_.config)) return false;
  if (!e_.pictures.LoadPicture(e_.config.cfgGra[0], normal_) || !e_.pictures.LoadPicture(e_.config.cfgGra[1], lit_)) {
    // Either picture failing frees both, so no half-loaded pair is left behind.
    normal_.Resize(0, 0);
    lit_.Resize(0, 0);
    return false;
  }
  // A game without a knob picture shows its bars without knobs.
  if (!e_.pictures.LoadPicture(e_.config.cfgVolKnob, knob_)) knob_.Resize(0, 0);
  // The frame under the screen, put back by Close.
  kept_ = e_.stage.frameBitmap;
  const Settings& s = e_.settings;
  // The screen mode is chosen here but only written on Close, where applySettings switches the
  // display.
  sMode_ = s.sMode;
  hover_ = kNone;
  heldBar_ = -1;
  testPressed_ = false;
  open_ = true;
  e_.screens.Push(*this);
  Draw();
  return true;
}

void SimpleSettingsScreen::Close() {
  // Close is reached from MouseDown and from Leave; the flag turns a second call into a no-op.
  if (!open_) return;
  open_ = false;
  e_.screens.Remove(*this);
  Stage& stage = e_.stage;
  stage.frameBitmap = kept_;
  kept_.Resize(0, 0);
  normal_.Resize(0, 0);
  lit_.Resize(0, 0);
  knob_.Resize(0, 0);
  Settings& s = e_.settings;
  const auto write = [this](const SettingSpec& row, int32_t value) { WriteSetting(e_.store, e_.config, row, value); };
  write(SettingOf(&Settings::gMode), s.gMode);
  write(SettingOf(&Settings::sMode), sMode_);
  write(SettingOf(&Settings::seen), s.seen);
  // Any non-zero text speed is stored as 1.
  write(SettingOf(&Settings::delay), s.delay == 0 ? 0 : 1);
  for (size_t i = 0; i < 3; ++i) write(SettingOf(&Settings::vol, i), s.vol[i]);
  // The screen mode (and the rest just written) reach the engine; the
  // display switches when the mode changed. The master volume is not kept.
  if (e_.applySettings) e_.applySettings();
  // The frame is shown again after applySettings, which may have switched the display.
  stage.CopyToScreen(stage.frameBitmap);
}

void SimpleSettingsScreen::Highlight(int button) {
  const ButtonRect& r = RectOf(button);
  // Copies the button's area from the lit picture onto the frame at the same place, so the lit and
  // normal pictures must share one layout.
  CopyClipped(e_.stage.frameBitmap, r[0], r[1], lit_, r[0], r[1], r[2] - r[0], r[3] - r[1]);
}

void SimpleSettingsScreen::Draw() {
  Bitmap& frame = e_.stage.frameBitmap;
  CopyClipped(frame, 0, 0, normal_, 0, 0, normal_.Width(), normal_.Height());
  const Settings& s = e_.settings;
  // One of each pair is always lit: the current screen mode, graphics mode, text speed and skip
  // rule.
  Highlight(sMode_ == 0 ? kWindow : kFullScreen);
  Highlight(s.gMode == 0 ? kGraphicsNormal : kGraphicsFast);
  Highlight(s.delay == 0 ? kTextNormal : kTextFast);
  Highlight(s.seen != 0 ? kStopUnread : kNoStop);
  // While the test voice is held down its hover highlight is held back, until MouseUp clears
  // testPressed_.
  if (std::find(std::begin(kHighlightOnHover), std::end(kHighlightOnHover), hover_) != std::end(kHighlightOnHover) &&
      !(hover_ == kVoiceTest && testPressed_))
    Highlight(hover_);
  // A knob bitmap of width 0 (set by Open when it failed to load) draws no knobs; each knob's top
  // is the bar origin's second value.
  if (knob_.Width() > 0) {
    for (int bar = 0; bar < 4; ++bar) DrawSideMasked(frame, KnobX(bar), knob_, e_.config.cfgVol[static_cast<size_t>(bar)][1]);
  }
  e_.stage.CopyToScreen(frame);
}

int SimpleSettingsScreen::HitTest(int x, int y) const {
  // Buttons are tested before bars, so a button overlapping a bar wins; elements 1..10 come first,
  // then the voice test and the default button.
  for (int button = kWindow; button <= kClose; ++button)
    if (Inside(RectOf(button), x, y)) return button;
  if (Inside(RectOf(kVoiceTest), x, y)) return kVoiceTest;
  if (Inside(RectOf(kVolumeDefault), x, y)) return kVolumeDefault;
  const IntPair& bar = e_.config.cfgVolBar;
  for (int i = 0; i < 4; ++i) {
    const IntPair& origin = e_.config.cfgVol[static_cast<size_t>(i)];
    if (x >= origin[0] && x < origin[0] + bar[0] && y >= origin[1] && y < origin[1] + bar[1]) return kBar1 + i;
  }
  return kNone;
}

std::vector<NavPoint> SimpleSettingsScreen::NavTargets() const {
  std::vector<NavPoint> targets;
  if (!open_) return targets;
  auto add = [&](int x, int y) {
    // A centre is kept only when HitTest finds some element there, which may be an earlier element
    // overlapping it.
    if (HitTest(x, y) != kNone) targets.push_back({x, y});
  };
  for (int button : {int(kWindow), int(kFullScreen), int(kGraphicsNormal), int(kGraphicsFast), int(kTextNormal),
                     int(kTextFast), int(kStopUnread), int(kNoStop), int(kDetail), int(kClose), int(kVoiceTest),
                     int(kVolumeDefault)}) {
    const ButtonRect& r = RectOf(button);
    // Buttons with an empty rectangle are left out.
    if (r[2] > r[0] && r[3] > r[1]) add((r[0] + r[2]) / 2, (r[1] + r[3]) / 2);
  }
  const IntPair& bar = e_.config.cfgVolBar;
  for (const IntPair& origin : e_.config.cfgVol)
    if (bar[0] > 0 && bar[1] > 0) add(origin[0] + bar[0] / 2, origin[1] + bar[1] / 2);
  return targets;
}

void SimpleSettingsScreen::SetVolume(int bar, int volume) {
  if (bar == 0) {
    // The master volume goes to the sound system alone and is not written by Close.
    e_.sound.SetMasterVolume(volume);
  } else {
    e_.settings.vol[static_cast<size_t>(bar - 1)] = volume;
  }
  e_.sound.ApplyVolumes();
}

bool SimpleSettingsScreen::Navigate(int dx, int dy) {
  // Only a purely horizontal push over a bar, with no drag in progress, moves a knob; returning
  // false hands the push on.
  if (!open_ || dx == 0 || dy != 0 || heldBar_ >= 0 || hover_ < kBar1 || hover_ > kBar4) return false;
  const int bar = hover_ - kBar1;
  // One step per unit of dx: volume -1500 with dx 1 gives -1350, and the result is clamped into
  // the volume range.
  SetVolume(bar, std::clamp(volume(bar) + dx * kVolumeStep, kMinVolume, kMaxVolume));
  Draw();
  return true;
}

bool SimpleSettingsScreen::MouseMove(int x, int y) {
  if (!open_) return false;
  if (heldBar_ >= 0) {
    // During a drag only x counts, measured from the bar's origin, so the pointer may leave the
    // bar vertically and still set the volume.
    const int r = x - e_.config.cfgVol[static_cast<size_t>(heldBar_)][0];
    SetVolume(heldBar_, VolumeFromPointer(r, e_.config.cfgVolBar[0], knob_.Width() / 2));
    Draw();
    return true;
  }
  const int hover = HitTest(x, y);
  // Redraws only when the hovered element changes.
  if (hover != hover_) {
    hover_ = hover;
    Draw();
  }
  return true;
}

bool SimpleSettingsScreen::MouseDown(MouseButton button, int x, int y) {
  // Presses are swallowed even when closed or not left; the element acted on is the one MouseMove
  // last recorded, not a fresh hit test of x and y.
  if (!open_ || button != MouseButton::Left) return true;
  Settings& s = e_.settings;
  switch (hover_) {
    case kWindow: sMode_ = 0; break;
    case kFullScreen: sMode_ = 1; break;
    case kGraphicsNormal: s.gMode = 0; break;
    case kGraphicsFast: s.gMode = 1; break;
    case kTextNormal: s.delay = 0; break;
    case kTextFast: s.delay = 1; break;
    case kStopUnread: s.seen = 1; break;
    case kNoStop: s.seen = 0; break;
    case kBar1:
    case kBar2:
    case kBar3:
    case kBar4: {
      // A press on a bar starts a drag and moves the knob to the pointer at once.
      heldBar_ = hover_ - kBar1;
      const int r = x - e_.config.cfgVol[static_cast<size_t>(heldBar_)][0];
      SetVolume(heldBar_, VolumeFromPointer(r, e_.config.cfgVolBar[0], knob_.Width() / 2));
      break;
    }
    case kVoiceTest:
      e_.sound.PlaySoundByName(kTestVoice);
      testPressed_ = true;
      break;
    case kVolumeDefault:
      // The effect, music and fourth group's volumes; voices and the master
      // stay as the player set them.
      for (int i = 1; i < 4; ++i) s.vol[static_cast<size_t>(i)] = e_.config.volume[static_cast<size_t>(i)];
      e_.sound.ApplyVolumes();
      break;
    case kDetail:
    case kClose: {
      // Close writes and applies the settings before the dialog runs, and applySettings runs again
      // afterwards for the dialog's changes.
      const bool detail = hover_ == kDetail;
      Close();
      if (detail && e_.runDialog) {
        e_.runDialog();
        if (e_.applySettings) e_.applySettings();
      }
      // Lets the script run on; this returns before Draw, which would paint over the frame Close
      // restored.
      e_.state.scriptRunning = true;
      e_.state.busy = false;
      return true;
    }
    default:
      // A press over nothing changes nothing and skips the redraw.
      return true;
  }
  Draw();
  return true;
}

bool SimpleSettingsScreen::MouseUp(MouseButton button, int x, int y) {
  if (!open_) return false;
  // Any release ends a bar drag.
  heldBar_ = -1;
  // Clearing the flag redraws, so the voice test button's hover highlight returns.
  if (testPressed_) {
    testPressed_ = false;
    Draw();
  }
  return true;
}

}  // namespace kv
