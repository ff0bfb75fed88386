#pragma once
// The stage: the off-screen bitmaps the scene is composed in, the layer model
// (background, overlay, up to four standing pictures, screen filter, message
// window), the standing-picture cache, and the scene commands. Nothing is
// drawn frame by frame: a command changes the layers, ShowStage composes the
// scene and the frame once and shows the change through a transition.
//
// The screen itself is mirrored in `screen`: everything that reaches the
// window goes through CopyToScreen, so what the player sees can be read back
// ("fix") and repainted at any time.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bitmap.h"
#include "platform/display.h"

namespace kv {

class Clock;
class FrameClock;
class PictureLoader;
class Transitions;
struct EngineState;
struct GameConfig;
struct Variables;

// A picture name in a scene command runs to the first blank, comma, "]" or
// the end, at most kMaxNameLength characters.
inline constexpr size_t kMaxNameLength = 63;
std::string_view PictureNameOf(std::string_view operand);

inline constexpr int kSpriteCacheEntries = 5;
inline constexpr int kSpritePositions = 5;

struct SpriteCacheEntry {
  Bitmap picture{200, 600};
  Bitmap mask{200, 600};
  std::string name = "0";  // no script name matches
};

class Stage {
 public:
  Stage(EngineState& state, Variables& vars, const GameConfig& config, const PictureLoader& pictures,
        Display& display, Clock& clock, FrameClock& frameClock, Transitions& transitions);

  // Things painted over every composed frame, in the order they were added:
  // the message window, the date plate, the quick buttons.
  using OverlayPainter = std::function<void(Bitmap& frame)>;
  void AddOverlay(OverlayPainter painter) { overlays_.push_back(std::move(painter)); }
  // Told the upper-cased name of every background a scene command shows
  // (the gallery counts it as seen).
  std::function<void(std::string_view upperName)> onBackgroundShown;

  void CreateBitmaps();
  // Lets go of one kept standing picture no position shows (the oldest), or
  // the scratch picture: the picture loader's way to make room. False when
  // there was none.
  bool ReleaseUnusedSprite();
  // S080..S099: the x centres and y tops of every layout's positions.
  void SetDefaultPositions();

  // Composes scene and frame and shows the change with transition `kind`.
  void ShowStage(int kind);
  void ComposeScene();
  void PresentFrame();
  // Parses an arrangement ("A,B", "-,C", "A,B,3", "A,"), loads what the cache
  // lacks and sets the layout; returns the transition kind. Draws nothing.
  int SetSprites(std::string_view text);
  // After a saved game is loaded: background and standing pictures again.
  void RestoreStage();
  // Puts a picture (or, for a name starting with "S", a colour) into the
  // background bitmap without making it the scene's background: the page
  // history shows earlier scenes this way and RestoreStage brings the
  // current one back.
  void LoadBackdrop(std::string_view name);

  // Scene commands, each given its operand as the script wrote it.
  void Gra(std::string_view operand, bool prepare);
  void Bg(std::string_view operand);
  void Spr(std::string_view operand);
  void Clrb(std::string_view operand);
  void Ovr(std::string_view operand);
  void Fix();
  // Copies the parts-sheet rectangle (n[0], n[1])-(n[2], n[3]) to the
  // screen at (n[4], n[5]), cyan see-through.
  void Ptset(const std::array<int32_t, 6>& n);
  void PartsLoad(std::string_view operand);
  void Direct(std::string_view operand);
  void InlineGra(std::string_view operand) { Gra(operand, false); }
  void InlineClrb(std::string_view operand) { Clrb(operand); }

  // The window's stage area: Blit puts part of a bitmap on the screen mirror,
  // PresentScreen shows an area of the mirror in the window.
  void Blit(const Bitmap& source, const Rect& area);
  void PresentScreen(const Rect& area);
  void CopyToScreen(const Bitmap& source, const Rect& area) {
    Blit(source, area);
    PresentScreen(area);
  }
  // Shows `picture` on the screen with its top left at (x, y), clipped.
  void ShowPicture(const Bitmap& picture, int x, int y);
  void CopyToScreen(const Bitmap& source) { CopyToScreen(source, {0, 0, Bitmap::kStageWidth, Bitmap::kStageHeight}); }
  // Shows the screen mirror again (after the window was covered).
  void Repaint();
  // Shows the screen mirror moved by (dx, dy) inside the window, the strip
  // it uncovers black; (0, 0) shows it in place again. The mirror itself
  // does not move.
  void PresentOffset(int dx, int dy);
  // While presents are held (fast skip runs many pages per frame), what
  // would be presented is only noted; releasing presents the screen once
  // over all of it, so the window gets the frame's last picture alone.
  void HoldPresents() { holding_ = true; }
  void ReleasePresents();
  // Told at the start of every PresentFrame (an emotion mark gives its
  // place back).
  std::function<void()> onPresentFrame;
  // Shows the frame of the current mode: the scene alone while the message
  // window is hidden, else the whole frame.
  void Paint();

  Bitmap backgroundBitmap, sceneBitmap, frameBitmap, previousFrameBitmap, transitionBitmap;
  Bitmap overlayBitmap, textPageBitmap, partsBitmap, spriteLoadBitmap;
  Bitmap screen;

  std::array<SpriteCacheEntry, kSpriteCacheEntries> spriteCache;
  int nextCacheEntry = 0;
  int spriteCount = 0;                                  // positions in use, 0..4 (5: none drawn)
  std::array<std::string, kSpritePositions> spriteNames;
  std::array<int, kSpritePositions> spriteEntry{-1, -1, -1, -1, -1};

  std::string backgroundName, spriteLine, overlayName;
  bool prepareOnly = false;
  bool backgroundChanged = false;
  bool windowCacheValid = false;
  // Arrangements of standing pictures shown in normal play (not skipped).
  int32_t standingPictureCount = 0;

 private:
  void DrawStandingPictures();
  void DrawOverlay();
  void ApplyFilter();
  void FillColour(std::string_view code);
  bool LoadBackground(std::string_view name);
  void ClearSprites();
  void LoadSpriteEntry(int position);

  EngineState& state_;
  Variables& vars_;
  const GameConfig& config_;
  const PictureLoader& pictures_;
  Display& display_;
  bool holding_ = false;
  Rect held_{};  // empty while nothing is held
  Clock& clock_;
  FrameClock& frameClock_;
  Transitions& transitions_;
  std::vector<OverlayPainter> overlays_;
};

// Copies `source` onto `dest` at (x, y), clipped to `dest`; with a colour key
// (0x00BBGGRR), pixels of that colour are left out.
void CopyClipped(Bitmap& dest, int x, int y, const Bitmap& source, int sx, int sy, int width, int height,
                 int64_t colourKey = -1);

}  // namespace kv
