// The settings screens over a running engine: the dialog's model (every
// control's setting written at once and copied into the engine where the
// engine keeps it, the rest applied on close), the simple screen drawn on the
// stage, and which of the two OpenSettings shows.

#include <gtest/gtest.h>

#include <cmath>

#include "base/wav.h"
#include "core/system_vars.h"
#include "data/archive.h"
#include "ui/dialog_ui.h"
#include "text/font_list.h"
#include "screens/settings_model.h"
#include "ui/forms/settings_form.h"
#include "script_test_support.h"
#include "wady_encoder.h"

namespace kv {
namespace {

using C = SettingsControl;
using test::ScriptRun;

// The simple screen's layout: buttons in two columns, four 200-pixel bars.
const char kSimpleConfig[] =
    "CFG_GRA:cfg_a,cfg_b\n"
    "CFG_WM_WIN:10,10,100,40\nCFG_WM_FULL:110,10,200,40\n"
    "CFG_GM_NORMAL:10,50,100,80\nCFG_GM_FAST:110,50,200,80\n"
    "CFG_TM_NORMAL:10,90,100,120\nCFG_TM_FAST:110,90,200,120\n"
    "CFG_MS_STOP:10,130,100,160\nCFG_MS_NONE:110,130,200,160\n"
    "CFG_DETAIL:10,500,100,540\nCFG_CLOSE:110,500,200,540\n"
    "CFG_VOL_CVTEST:400,400,480,440\nCFG_VOL_DEFAULT:500,400,580,440\n"
    "CFG_VOL_BAR:200,20\nCFG_VOL_KNOB:cfg_knob\n"
    "CFG_VOL1:400,100\nCFG_VOL2:400,150\nCFG_VOL3:400,200\nCFG_VOL4:400,250\n"
    "VOLUME1:-100\nVOLUME2:-200\nVOLUME3:-300\nVOLUME4:-400\n";

std::map<std::string, Bitmap> SimplePictures() {
  return {{"cfg_a", test::Solid(800, 600, 0x202020)},
          {"cfg_b", test::Solid(800, 600, 0x00C0FF)},
          {"cfg_knob", test::Solid(20, 20, 0xFFFFFF)}};  // a 10-pixel knob, fully opaque
}

struct SettingsRun : ScriptRun {
  explicit SettingsRun(const std::string& config = "", const std::map<std::string, Bitmap>& pictures = {},
                       const std::string& events = "")
      : ScriptRun({{"main", "some text\n\\\n"}}, config, pictures, events) {
    StepUntilWait();
  }
  Engine& e() { return *engine; }
  SettingsDialogModel Model() {
    return SettingsDialogModel({engine->config, engine->settings, store, engine->vars, engine->sound});
  }
  std::optional<std::string> Stored(const std::string& name) { return store.Read("Software\\T", "t", name); }
};

TEST(SettingsDialog, EveryControlWritesItsSettingAtOnceAndReachesTheEngine) {
  SettingsRun run;
  Engine& e = run.e();
  SettingsDialogModel model = run.Model();
  model.Change(C::RightClick, 2);  // before FormShow: not accepted
  EXPECT_FALSE(run.Stored("RC_MODE"));
  model.FormShow({});
  ASSERT_TRUE(model.accepting());
  const Settings& s = e.settings;
  // control, value, setting, engine field (nullptr: none), copied at once
  // (else re-read when the dialog closes).
  const struct {
    C control;
    int value;
    const char* name;
    const int32_t* field;
    bool atOnce;
  } cases[] = {
      {C::ScreenMode, 1, "SMode", &s.sMode, false},
      {C::GraphicMode, 1, "GMode", &s.gMode, false},
      {C::TextSpeed, 1, "Delay", &s.delay, false},
      {C::RightClick, 3, "RC_MODE", &s.rcMode, true},
      {C::MouseWheel, 1, "WHEEL_MODE", &s.wheelMode, true},
      {C::CtrlShift, 1, "CS_SWAP", &s.csSwap, true},
      {C::StopUnread, 0, "Seen", &s.seen, true},
      {C::StopChoices, 0, "BreakonSelect", &s.breakOnSelect, true},
      {C::LimitMemory, 1, "MemorySaveMode", &s.memorySaveMode, true},
      {C::LimitEffects, 0, "EFX_CUT", &s.efxCut, true},
      {C::NoSimpleSettings, 1, "CONFIG_MODE", &s.configMode, true},
      {C::BgmVolume, -1500, "Vol3", &s.vol[2], true},
      {C::VoiceVolume, -700, "Vol1", &s.vol[0], true},
      {C::OtherVolume, -2200, "Vol2", &s.vol[1], true},
      {C::VoicesOn, 0, "CV1", &s.cv1, true},
      {C::MaleVoices, 0, "CV2", &s.cv2, true},
      {C::BgmOn, 0, "BGM_ENA", &s.bgmEna, true},
      {C::SfxOn, 0, "SE_ENA", &s.seEna, true},
      {C::VoiceThrough, 1, "CV_THROUGH", &s.cvThrough, true},
      {C::EffectCategory0, 0, "SE0", &s.se[0], true},
      {C::EffectCategory2, 0, "SE2", &s.se[2], true},
      {C::EffectCategory4, 0, "SE4", &s.se[4], true},
      {C::Bold, 1, "FONTBold", &s.fontBold, false},
      {C::FontSmoothing, 1, "FONTAA", &s.fontAA, false},
      {C::FontSize, 22, "FONTSIZE", &s.fontSize, false},
      {C::WindowRed, 200, "TXBG_R", &s.txbgR, false},
      {C::WindowGreen, 100, "TXBG_G", &s.txbgG, false},
      {C::WindowBlue, 50, "TXBG_B", &s.txbgB, false},
      {C::WindowTransparency, 77, "TXBG_A", &s.txbgA, false},
      {C::SelfVoicing, 1, "SelfVoicing", &s.selfVoicing, true},
      {C::ModeBadge, 0, "ModeBadge", &s.modeBadge, true},
  };
  for (const auto& c : cases) {
    const int32_t before = *c.field;
    ASSERT_NE(before, c.value) << c.name;
    model.Change(c.control, c.value);
    EXPECT_EQ(run.Stored(c.name), std::to_string(c.value)) << c.name;
    EXPECT_EQ(*c.field, c.atOnce ? c.value : before) << c.name;
  }
  model.ChangeFont("IPAPGothic");
  EXPECT_EQ(run.Stored("FontName"), "IPAPGothic");
  // The master slider changes the output level for this run only.
  model.Change(C::MasterVolume, -900);
  EXPECT_EQ(e.sound.masterVolume(), -900);
  EXPECT_FALSE(run.Stored(""));
  // The auto speed slider is S027's complement.
  model.Change(C::AutoReadSpeed, 8);
  EXPECT_EQ(e.vars.S(sysvar::kLastAutoLevel), 3);

  // Closing applies the rest: the display goes full screen, the font and
  // the window colour are rebuilt.
  e.ApplySettings();
  for (const auto& c : cases) EXPECT_EQ(*c.field, c.value) << c.name;
  EXPECT_EQ(e.settings.fontName, "IPAPGothic");
  EXPECT_EQ(e.currentDisplay(), DisplayMode::FullScreenExclusive);
  EXPECT_EQ(run.backend.display.mode(), DisplayMode::FullScreenExclusive);
  // The file read afresh is what the engine now holds.
  EXPECT_TRUE(ReadSettings(run.store, e.config, e.platform.display.DesktopWidth()) == e.settings);
  // Nothing of the master volume was stored.
  const std::string ini = test::ReadText(run.store.FileForKey("Software\\T"));
  EXPECT_EQ(ini.find("-900"), std::string::npos) << ini;
}

// The middle of a rectangle as event-file coordinates.
std::string At(const Rect& r) {
  return std::to_string((r.left + r.right) / 2) + " " + std::to_string((r.top + r.bottom) / 2);
}

TEST(SettingsDialog, ClicksInTheFormReachTheStoreAtOnceAndTheEngineOnClose) {
  // Where the controls are drawn, from the form laid out once per page.
  std::map<std::string, Rect> at;
  for (int page : {0, 1}) {
    SettingsRun layout;
    SettingsDialogModel model = layout.Model();
    model.FormShow({});
    DialogUi ui;
    SettingsForm form(model);
    form.SelectPage(page);
    ui.OpenForm(form);
    for (const char* name : {"Text speed/Fast", "Right click/Skip", "Sound settings", "BGM", "Close"})
      if (form.RectOf(name).Width() > 0) at[name] = form.RectOf(name);
    // A game without the simple screen has no "Do not use simple settings".
    if (page == 0) {
      EXPECT_EQ(form.RectOf("Do not use simple settings").Width(), 0);
    }
  }
  ASSERT_EQ(at.size(), 5u);
  SettingsRun run("", {}, "100 click " + At(at["Text speed/Fast"]) + "\n150 click " + At(at["Right click/Skip"]) +
                              "\n200 click " + At(at["Sound settings"]) + "\n300 click " + At(at["BGM"]) +
                              "\n400 click " + At(at["Close"]) + "\n");
  Engine& e = run.e();
  e.screens.OpenSettings();
  EXPECT_EQ(run.backend.clock.NowMs(), 400);
  EXPECT_EQ(run.Stored("Delay"), "1");
  EXPECT_EQ(run.Stored("RC_MODE"), "2");
  EXPECT_EQ(run.Stored("BGM_ENA"), "0");
  EXPECT_EQ(e.settings.rcMode, 2);
  EXPECT_EQ(e.settings.bgmEna, 0);
  // Applied on close; the script runs on.
  EXPECT_EQ(e.settings.delay, 1);
  EXPECT_TRUE(e.state.scriptRunning);
  EXPECT_FALSE(e.state.busy);
}

// "Controls": a pad button cell waits for the next pad button pressed, which
// becomes the action's (B too, which elsewhere leaves the dialog); pressed
// with the pad's A on the focused cell, it waits again; Escape gives up.
TEST(SettingsDialog, APadCellTakesThePadButtonPressedNext) {
  SettingsRun run;
  SettingsDialogModel model = run.Model();
  model.FormShow({});
  DialogUi ui;
  SettingsForm form(model);
  form.SelectPage(3);
  ui.OpenForm(form);
  const auto padOf = [&](const char* caption) {
    for (const auto& row : model.ControlRows())
      if (row.caption == caption) return row.pad;
    return std::string("?");
  };
  const Rect cell = form.RectOf("pad/Backlog");
  ASSERT_GT(cell.Width(), 0);
  ASSERT_EQ(padOf("Backlog"), "Y");
  const int x = (cell.left + cell.right) / 2, y = (cell.top + cell.bottom) / 2;
  ui.MouseMove(x, y);
  ui.MouseButton(true, x, y);
  ui.MouseButton(false, x, y);
  ui.PadButton(PadButton::B, true);
  ui.PadButton(PadButton::B, false);
  EXPECT_EQ(padOf("Backlog"), "B");
  EXPECT_EQ(padOf("Right-click action"), "") << "one action per button";
  EXPECT_FALSE(form.Finished());

  // The d-pad to the key beside the cell and back, and A on it.
  for (PadButton b : {PadButton::DpadLeft, PadButton::DpadRight, PadButton::A}) {
    ui.PadButton(b, true);
    ui.PadButton(b, false);
  }
  ui.PadButton(PadButton::LeftStick, true);
  ui.PadButton(PadButton::LeftStick, false);
  EXPECT_EQ(padOf("Backlog"), "LeftStick");

  ui.PadButton(PadButton::A, true);
  ui.PadButton(PadButton::A, false);
  ui.KeyDown(key::Escape, {});
  ui.KeyUp(key::Escape);
  ui.PadButton(PadButton::X, true);
  ui.PadButton(PadButton::X, false);
  EXPECT_EQ(padOf("Backlog"), "LeftStick");
  EXPECT_FALSE(form.Finished());
  ui.Close();
}

TEST(SettingsDialog, ShowingReadsTheStoreOverTheEngineAndClampsTheFontSize) {
  SettingsRun run;
  Engine& e = run.e();
  run.store.Write("Software\\T", "t", "RC_MODE", "4");
  run.store.Write("Software\\T", "t", "FONTSIZE", "40");
  run.store.Write("Software\\T", "t", "SMode", "2");
  e.settings.wheelMode = 1;  // not stored: the engine's value shows
  e.vars.S(sysvar::kLastAutoLevel) = 15;  // outside 0..10: becomes 3
  SettingsDialogModel model = run.Model();
  model.FormShow({});
  EXPECT_EQ(model.Value(C::RightClick), 4);
  EXPECT_EQ(model.Value(C::MouseWheel), 1);
  EXPECT_EQ(model.Value(C::FontSize), 24);
  EXPECT_EQ(model.Value(C::ScreenMode), 1);  // full screen without a mode change shows as full screen
  EXPECT_EQ(e.vars.S(sysvar::kLastAutoLevel), 3);
  EXPECT_EQ(model.Value(C::AutoReadSpeed), 8);
  // A typed size is pulled to the nearest end before it is written.
  const struct {
    int typed, stored;
  } sizes[] = {{30, 24}, {24, 24}, {17, 18}, {-5, 18}, {20, 20}};
  for (const auto& c : sizes) {
    model.Change(C::FontSize, c.typed);
    EXPECT_EQ(run.Stored("FONTSIZE"), std::to_string(c.stored)) << c.typed;
    EXPECT_EQ(model.Value(C::FontSize), c.stored);
  }
  // "Default": the window colour back to the game's.
  model.Change(C::WindowRed, 1);
  model.RestoreWindowColour();
  EXPECT_EQ(run.Stored("TXBG_R"), std::to_string(e.config.txwColorR));
  EXPECT_EQ(model.Value(C::WindowRed), e.config.txwColorR);
}

std::vector<uint8_t> Music() {
  WavData wav;
  wav.channels = 1;
  wav.sampleRate = 22050;
  for (int i = 0; i < 22050 * 5; ++i) wav.samples.push_back(static_cast<int16_t>(8000 * std::sin(i * 0.06)));
  return tool::EncodeByteDelta(wav, 8).member;
}

TEST(SettingsDialog, BgmOffStopsTheMusicAndOnStartsThePieceLastAskedFor) {
  SettingsRun run;
  Engine& e = run.e();
  const std::string dir = run.game.path();
  WriteFileAtomically(dir + "/kv_bgm.kvl",
                      BuildArchive(ArchiveFormat::Media, {{"M04", Music()}, {"M07", Music()}}).value());
  e.archives.OpenMediaIndexes(dir, "NULL", e.config);
  Mixer& mixer = e.sound.mixer();
  e.sound.SetMusic(4);
  ASSERT_TRUE(mixer.Exists(SoundSystem::kMusic));
  SettingsDialogModel model = run.Model();
  model.FormShow({});
  model.Change(C::BgmOn, 0);
  EXPECT_FALSE(mixer.Exists(SoundSystem::kMusic));
  // The script asks for another piece meanwhile: only recorded.
  e.sound.SetMusic(7);
  EXPECT_FALSE(mixer.Exists(SoundSystem::kMusic));
  model.Change(C::BgmOn, 1);
  EXPECT_TRUE(mixer.Exists(SoundSystem::kMusic));
  EXPECT_EQ(e.vars.S(sysvar::kMusicPlaying), 7);
  // The music slider reaches the playing piece at once.
  model.Change(C::BgmVolume, -2000);
  e.sound.PumpMusic();
  EXPECT_EQ(e.settings.vol[2], -2000);
}

TEST(SimpleSettings, PointerToVolumeAtBothEndsAndBetween) {
  // A 200-pixel bar and a 10-pixel knob: h = 5, the span is 190 pixels.
  const struct {
    int r, volume;
  } cases[] = {{-50, -3000}, {0, -3000}, {5, -3000}, {6, -3000 + 3000 / 190}, {100, (95 * 3000) / 190 - 3000},
               {194, 189 * 3000 / 190 - 3000}, {195, 0}, {400, 0}};
  for (const auto& c : cases) EXPECT_EQ(VolumeFromPointer(c.r, 200, 10), c.volume) << c.r;
  // The knob stands at the left end at -3000, the right end at 0.
  EXPECT_EQ(KnobOffset(-3000, 200, 10), 0);
  EXPECT_EQ(KnobOffset(0, 200, 10), 190);
  EXPECT_EQ(KnobOffset(-1500, 200, 10), 95);
  // A bar no wider than its knob has only its two ends (no division by zero).
  EXPECT_EQ(VolumeFromPointer(3, 10, 10), -3000);
  EXPECT_EQ(VolumeFromPointer(8, 10, 10), 0);
  EXPECT_EQ(ClampFontSize(30), 24);
}

TEST(SimpleSettings, ButtonsBarsAndClosingWriteTheSettings) {
  SettingsRun run(kSimpleConfig, SimplePictures());
  Engine& e = run.e();
  const Bitmap before = e.stage.frameBitmap;
  e.sound.SetMasterVolume(-500);
  e.screens.OpenSettings();
  SimpleSettingsScreen& screen = e.screens.simpleSettings;
  ASSERT_TRUE(screen.open());
  EXPECT_FALSE(e.state.scriptRunning);
  EXPECT_FALSE(e.state.busy);
  // The normal picture with the chosen buttons lit: window, normal, typed, stop.
  EXPECT_EQ(test::PixelAt(e.stage.frameBitmap, 300, 300), 0x202020u);
  EXPECT_EQ(test::PixelAt(e.stage.frameBitmap, 50, 20), 0x00C0FFu);
  EXPECT_EQ(test::PixelAt(e.stage.frameBitmap, 150, 20), 0x202020u);
  // Full screen, fast graphics, whole lines, no stop.
  for (auto [x, y] : {std::pair{150, 20}, {150, 60}, {150, 100}, {150, 140}}) {
    e.PBMouseMove(x, y);
    e.PBMouseDown(MouseButton::Left, x, y);
    e.PBMouseUp(MouseButton::Left, x, y);
  }
  EXPECT_EQ(test::PixelAt(e.stage.frameBitmap, 150, 20), 0x00C0FFu);
  EXPECT_EQ(test::PixelAt(e.stage.frameBitmap, 50, 20), 0x202020u);
  EXPECT_EQ(e.settings.gMode, 1);
  EXPECT_EQ(e.settings.delay, 1);
  EXPECT_EQ(e.settings.seen, 0);
  // Voices bar: dragged past the left end, then to the middle.
  e.PBMouseMove(450, 160);
  EXPECT_EQ(screen.hovered(), SimpleSettingsScreen::kBar2);
  e.PBMouseDown(MouseButton::Left, 450, 160);
  e.PBMouseMove(300, 160);
  EXPECT_EQ(e.settings.vol[0], -3000);
  EXPECT_EQ(screen.KnobX(1), 400);
  EXPECT_EQ(test::PixelAt(e.stage.frameBitmap, 405, 160), 0xFEFEFEu);  // the knob through its mask (255 blends to 254)
  e.PBMouseMove(500, 160);
  EXPECT_EQ(e.settings.vol[0], 95 * 3000 / 190 - 3000);
  e.PBMouseUp(MouseButton::Left, 500, 160);
  e.PBMouseMove(700, 160);  // released: the bar no longer follows
  EXPECT_EQ(e.settings.vol[0], 95 * 3000 / 190 - 3000);
  // Effects bar to the far right, then "CFG_VOL_DEFAULT": effects, music and
  // the fourth group go back to the game's; voices and the master stay.
  e.PBMouseMove(450, 160 + 50);
  e.PBMouseDown(MouseButton::Left, 700, 210);
  e.PBMouseUp(MouseButton::Left, 700, 210);
  EXPECT_EQ(e.settings.vol[1], 0);
  const int32_t voices = e.settings.vol[0];
  e.PBMouseMove(520, 420);
  EXPECT_EQ(screen.hovered(), SimpleSettingsScreen::kVolumeDefault);
  e.PBMouseDown(MouseButton::Left, 520, 420);
  e.PBMouseUp(MouseButton::Left, 520, 420);
  EXPECT_EQ(e.settings.vol[0], voices);
  EXPECT_EQ(e.settings.vol[1], -200);
  EXPECT_EQ(e.settings.vol[2], -300);
  EXPECT_EQ(e.settings.vol[3], -400);
  EXPECT_EQ(e.sound.masterVolume(), -500);
  // Nothing was written yet.
  EXPECT_FALSE(run.Stored("GMode"));
  // "CFG_CLOSE": the frame comes back, the settings are written, the
  // display goes full screen and the script runs on.
  e.PBMouseMove(150, 520);
  e.PBMouseDown(MouseButton::Left, 150, 520);
  EXPECT_FALSE(screen.open());
  EXPECT_TRUE(e.state.scriptRunning);
  EXPECT_FALSE(e.state.busy);
  EXPECT_TRUE(e.screenStack.empty());
  EXPECT_EQ(std::memcmp(e.stage.frameBitmap.Row(0), before.Row(0), 800 * 3), 0);
  const struct {
    const char* name;
    int value;
  } written[] = {{"GMode", 1}, {"SMode", 1}, {"Seen", 0}, {"Delay", 1},
                 {"Vol1", voices}, {"Vol2", -200}, {"Vol3", -300}};
  for (const auto& w : written) EXPECT_EQ(run.Stored(w.name), std::to_string(w.value)) << w.name;
  EXPECT_FALSE(run.Stored("Vol4"));
  EXPECT_EQ(e.currentDisplay(), DisplayMode::FullScreenExclusive);
  EXPECT_EQ(e.settings.sMode, 1);
}

// A pad's left and right on a volume bar move its knob a step; up and down
// still go from control to control.
TEST(SimpleSettings, TheDpadNudgesTheBarUnderThePointer) {
  SettingsRun run(kSimpleConfig, SimplePictures());
  Engine& e = run.e();
  e.sound.SetMasterVolume(-500);
  e.screens.OpenSettings();
  SimpleSettingsScreen& screen = e.screens.simpleSettings;
  ASSERT_TRUE(screen.open());
  ASSERT_EQ(e.settings.vol[1], -200);
  const int32_t voices = e.settings.vol[0];
  e.PBMouseMove(500, 210);  // the effects bar's middle
  const int knob = screen.KnobX(2);
  e.input().NavigatePointer(1, 0, 24);
  EXPECT_EQ(e.settings.vol[1], -50);
  EXPECT_GT(screen.KnobX(2), knob);
  EXPECT_EQ(e.mouse.lastMouseX, 500) << "the pointer stays on the bar";
  e.input().NavigatePointer(1, 0, 24);
  EXPECT_EQ(e.settings.vol[1], 0) << "held at the loud end";
  e.input().NavigatePointer(-1, 0, 24);
  EXPECT_EQ(e.settings.vol[1], -150);
  e.input().NavigatePointer(0, -1, 24);
  EXPECT_EQ(screen.hovered(), SimpleSettingsScreen::kBar2);
  EXPECT_EQ(e.settings.vol[1], -150);
  EXPECT_EQ(e.settings.vol[0], voices);
  e.input().NavigatePointer(0, -1, 24);
  e.input().NavigatePointer(-1, 0, 24);
  EXPECT_EQ(screen.hovered(), SimpleSettingsScreen::kBar1);
  EXPECT_EQ(e.sound.masterVolume(), -650) << "the master bar too";
  // Off the bars, left and right go to the next control.
  e.PBMouseMove(55, 25);
  e.input().NavigatePointer(1, 0, 24);
  EXPECT_EQ(screen.hovered(), SimpleSettingsScreen::kFullScreen);
}

TEST(SimpleSettings, WithoutItsPicturesTheDialogOpensAndHidesTheSimpleSettingsBox) {
  // No "CFG_GRA": always the dialog (answered at once: nothing scripted),
  // CONFIG_MODE forced on for the run, the box hidden.
  {
    SettingsRun run;
    Engine& e = run.e();
    e.screens.OpenSettings();
    EXPECT_FALSE(e.screens.simpleSettings.open());
    EXPECT_EQ(e.settings.configMode, 1);
    EXPECT_FALSE(run.Stored("CONFIG_MODE"));
    EXPECT_TRUE(e.state.scriptRunning);
    EXPECT_FALSE(e.state.busy);
    EXPECT_FALSE(run.Model().ShowsSimpleSettingsBox());
  }
  // Named but missing pictures: the dialog too.
  {
    SettingsRun run(kSimpleConfig);
    run.e().screens.OpenSettings();
    EXPECT_FALSE(run.e().screens.simpleSettings.open());
    EXPECT_TRUE(run.Model().ShowsSimpleSettingsBox());
  }
  // With them, the simple screen, unless the player chose the dialog.
  {
    SettingsRun run(kSimpleConfig, SimplePictures());
    run.e().settings.configMode = 1;
    run.e().screens.OpenSettings();
    EXPECT_FALSE(run.e().screens.simpleSettings.open());
    run.e().settings.configMode = 0;
    run.e().screens.OpenSettings();
    EXPECT_TRUE(run.e().screens.simpleSettings.open());
  }
}

TEST(SettingsFonts, OnlyFacesWithJapaneseNamesOrJapaneseCoverage) {
  const std::vector<InstalledFace> faces = {
      {{"IPAGothic", "IPAゴシック"}, true},   // offered under its Japanese name
      {{"@ＭＳ ゴシック"}, true},              // vertical variant
      {{"DejaVu Sans"}, false},                // Latin only
      {{"Noto Sans CJK JP"}, true},            // Latin name, covers Japanese
      {{"IPAゴシック"}, true},                 // a second style of the same family
      {{"ΑΒΓ"}, false},                        // Greek capitals are two-byte in Shift-JIS
      {{"Ελληνικά"}, true},                    // no Shift-JIS spelling (the accented letter)
      {{"한국어"}, false},
  };
  const std::vector<std::string> names = MessageFontNames(faces);
  std::vector<std::string> utf8;
  for (const std::string& n : names) utf8.push_back(SjisToUtf8(n));
  EXPECT_EQ(utf8, (std::vector<std::string>{"IPAゴシック", "Noto Sans CJK JP", "ΑΒΓ"}));
}

}  // namespace
}  // namespace kv
