#pragma once
// The quick-button panel in the lower right corner of the message window:
// one-click skip, auto mode, hiding the window, quick save and load, the
// backlog, the last voice again, settings, and the save and load screens.
//
// The panel's normal look is part of the window skin ("sys_tw"): its base
// image is cut from the skin at start-up. Buttons that are lit (hovered) or
// pressed are drawn over it from the sprite sheet "sys_qbtn" (the 24 rows
// from y 24 lit, from y 48 pressed). Their states live in S060..S071 (button
// k in S(059 + k): 0 normal, 1 lit, 2 pressed or on; bit 8 hides it), so
// skip and auto show as pressed while they run and the states travel with
// saved games. F1..F12 stand for buttons 8, 12, 11, 6, 1, 10, 2, 9, 5, 3,
// 7, 4, present on the panel or not.
//
// The actions that belong to other subsystems (the prompt, the backlog, the
// voice, hiding the window, saving, the screens) are handed in by the
// engine, so this code calls nothing above it.

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "base/bitmap.h"

namespace kv {

class FrameClock;
class MessageWindow;
class PictureLoader;
class Stage;
struct EngineState;
struct GameConfig;
struct Settings;
struct Variables;

inline constexpr int kPanelX = 707, kPanelY = 464, kPanelWidth = 78, kPanelHeight = 120;
inline constexpr int kQuickButtons = 12;
inline constexpr int kQuickButtonStripHeight = 24;

struct QuickButtonPlace {
  int x, y, width, height, spriteX;  // x < 0: not on the panel
};
// Buttons 1..12 at [0..11]; positions relative to the panel.
inline constexpr std::array<QuickButtonPlace, kQuickButtons> kQuickButtonTable = {{
    {39, 96, 38, 24, 238},    // 1 skip on/off
    {-99, -99, 64, 24, 398},  // 2 auto mode on/off
    {-99, -99, 64, 24, 590},  // 3 hide the window
    {13, 32, 64, 24, 72},     // 4 quick save
    {13, 64, 64, 24, 136},    // 5 quick load
    {0, 96, 38, 24, 200},     // 6 backlog
    {-99, 0, 64, 24, 654},    // 7 the last voice again
    {5, 0, 72, 24, 0},        // 8 settings
    {-99, 0, 64, 24, 462},    // 9 auto level + 1
    {-99, 0, 64, 24, 334},    // 10 auto level - 1
    {-99, 0, 64, 24, 142},    // 11 save screen
    {-99, 0, 64, 24, 78},     // 12 load screen
}};
// The button each of F1..F12 stands for.
inline constexpr std::array<int, 12> kFunctionKeyButtons = {8, 12, 11, 6, 1, 10, 2, 9, 5, 3, 7, 4};

enum QuickButton : int {
  QbSkip = 1, QbAuto, QbHide, QbQuickSave, QbQuickLoad, QbBacklog, QbVoice, QbSettings, QbAutoUp, QbAutoDown,
  QbSaveScreen, QbLoadScreen,
};

class QuickButtons {
 public:
  // What the buttons do beyond their own states.
  struct Actions {
    std::function<void()> hideWindow, quickSave, askQuickLoad, openBacklog, replayVoice, openSettings;
    std::function<void()> openSaveScreen, openLoadScreen;
    std::function<void(int step)> stepHistory;  // +1 one page older, -1 newer
    std::function<void(std::string_view)> playSystemSound;
  };
  struct Peers {
    EngineState& state;
    Variables& vars;
    const GameConfig& config;
    const Settings& settings;
    const PictureLoader& pictures;
    Stage& stage;
    FrameClock& frameClock;
  };
  QuickButtons(const Peers& peers, MessageWindow& window) : e_(peers), window_(window) {}

  // Cuts the panel's base image from the window skin "sys_tw" as the game
  // made it (before the player's colour) and loads "sys_qbtn".
  void LoadPictures();
  Actions actions;

  // DrawQuickButtons with target 1: the stage (while the window is open)
  // and the window background with its cache.
  void Redraw();
  // The panel onto a window-sized image (the window background as it is
  // built): target 2.
  void Draw(Bitmap& windowImage);
  // Target 0 without showing: into a frame being composed, while the window
  // is open or the full-screen layout is on.
  void DrawOnFrame(Bitmap& frame);
  // The panel as it is drawn now (for tests and the state dump).
  const Bitmap& panel() const { return panel_; }
  // The panel is on the stage and has buttons to press (a pad moves between them).
  bool PanelUsable() const;

  // The pointer moved over the stage ((0, 0) when it left): lights the
  // button under it.
  void QuickButtonHover(int x, int y);
  // A left press: the hovered button's action; false when no button took
  // the press, which then goes on to the text.
  bool ActivateQuickButton();
  // F1..F12 (n = 1..12).
  void QuickButtonKey(int n);
  // A mouse release: the pressed marks of buttons 4-6 go.
  void Release();

  int hoveredButton() const { return hovered_; }
  // Whether the panel shows `button` pressed on the stage now (skip and auto
  // while they run): the panel is up, the button on it, its sprite loaded.
  bool ShowsPressed(int button) const;
  // The first present button under a stage position, before the filters; 0 for none.
  static int HitTest(int x, int y);

 private:
  int32_t& State(int button);
  bool Filtered(int button) const;
  void ComposePanel();
  void PressedFlash(int button);

  Peers e_;
  MessageWindow& window_;
  Bitmap base_, sprites_, panel_;
  int hovered_ = 0;
};

}  // namespace kv
