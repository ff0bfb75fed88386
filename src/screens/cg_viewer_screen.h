#pragma once
// The CG viewer ("viewer NAME"): a page of the view NAME of the definition
// script "view" (see view_definition.h) over the whole stage, driven by the
// mouse alone. The pointer lights what lies under it (the entry's or the
// button's rectangle cut from the page's lit picture); a light fades back on
// idle ticks over sixteen ticks once the pointer has left it. A press acts:
//
//   gallery (type 0)     an entry shows its seen pictures one by one, full
//                        stage; pictures 700 rows or taller (900 columns or
//                        wider) are shown at their bottom (right) first and
//                        panned on alternate presses; a right or middle
//                        press goes back to the page
//   scene list (1)       an unlocked entry replays its scene; the scene's end
//                        comes back to the same page (ReturnToViewer)
//   music list (2)       an entry plays music n
//   music player (3)     entries play, "next" plays the last piece again,
//                        "prev" stops, "exit" leaves
//
// Next and previous pages wrap; page buttons open their page; view tabs
// open the view "VIEW_n" in place; "exit" stops the music and the script
// goes on after the "viewer" line, redrawing its own scene.
//
// Full pictures are held in a bitmap of the viewer's own and shown through
// an 800 x 600 window of it: the stage's frame keeps its size.

#include <array>
#include <string>
#include <string_view>

#include "base/bitmap.h"
#include "core/engine_state.h"
#include "core/screen.h"
#include "screens/gallery.h"
#include "screens/return_point.h"
#include "screens/view_definition.h"
#include "text/glyph_renderer.h"

namespace kv {

class Animations;
class BitArray;
class FrameClock;
class MessageWindow;
class PictureLoader;
class ScreenStack;
class ScriptLoader;
class SoundSystem;
class Stage;
struct GameConfig;
struct Settings;
struct Variables;

// Hit codes of the viewer: entries 1..50, then the buttons.
inline constexpr int kHitNext = 51, kHitPrev = 52, kHitExit = 53;
inline constexpr int kHitPageButton = 60;  // 60..77
inline constexpr int kHitTab = 80;         // 80..89

class CgViewerScreen final : public Screen {
 public:
  struct Peers {
    EngineState& state;
    Variables& vars;
    const GameConfig& config;
    const Settings& settings;
    const PictureLoader& pictures;
    ScriptLoader& loader;
    Stage& stage;
    Animations& animations;
    SoundSystem& sound;
    MessageWindow& messageWindow;
    ScreenStack& screens;
    FrameClock& frameClock;
    BitArray& seenPictures;
  };
  explicit CgViewerScreen(const Peers& peers) : e_(peers) {}

  // At start-up: the picture names of `name` ("VIEW_1") become the gallery
  // list. Nothing without a "view" script or such a view.
  void RegisterViewPictures(std::string_view name);
  // A background was shown: a picture of the gallery list counts as seen.
  void MarkPictureSeen(std::string_view upperName);
  // "cgfull": every picture of the gallery list.
  void MarkAllPicturesSeen();

  // "viewer": opens the view; a missing definition opens nothing and the
  // script goes on.
  void OpenView(std::string_view name);
  // The end of a scene replayed from a scene list: back to its page.
  void ReturnToViewer();
  // Everything dropped (the return to the title).
  void Reset();

  int32_t Mode() const override { return ModeCgViewer; }
  bool MouseDown(MouseButton button, int x, int y) override;
  bool MouseMove(int x, int y) override;
  bool MouseUp(MouseButton button, int x, int y) override { return true; }
  bool Wheel(int delta) override { return true; }
  bool OnAction(Action action) override { return true; }
  bool OnActionUp(Action action) override { return true; }
  // Back from a picture to its page, or out of the view.
  bool Leave() override;
  void IdleTick() override;
  // The entries, buttons and tabs the page lets the pointer press; none
  // while a picture is shown (a press goes on through the pictures).
  std::vector<NavPoint> NavTargets() const override;

  // Read by tests and the state dump.
  const GalleryList& galleryList() const { return gallery_; }
  const ViewDefinition& view() const { return view_; }
  const GalleryUnlock& unlock() const { return unlock_; }
  int page() const { return page_; }
  int hovered() const { return hovered_; }
  bool viewing() const { return viewing_; }
  int playing() const { return playing_; }
  int music() const { return music_; }
  // The percentage's digits as drawn (-1: none); all -1 unless a gallery.
  std::array<int, 3> percentDigits() const;
  int glow(int hit) const { return hit >= 0 && hit < kHits ? glow_[hit] : 0; }

 private:
  static constexpr int kHits = 90;

  // The rectangle of a hit code (entries, buttons); x0 = -1 for none.
  ViewRect HitRect(int hit) const;
  int HitTest(int x, int y) const;
  int EntryState(int n) const;
  void LoadViewPictures();
  void FreeViewPictures();
  void DrawViewPage();
  void DrawPercentDigit(int x, int y, int digit);
  // Copies a rectangle from `from` into the frame and shows it.
  void ShowRect(const Bitmap& from, const ViewRect& r);
  void ShowFrame();
  void ShowEntryPicture();
  // Shows the 800 x 600 window of the full picture at (x, y).
  void ShowPictureWindow(int x, int y);
  void StartScene(int n);
  void Close(bool stopMusic);
  void SetMusic(int number);

  Peers e_;
  GalleryList gallery_;
  ViewDefinition view_;
  GalleryUnlock unlock_;
  std::string name_;
  bool open_ = false;
  int music_ = 0;
  int thumbW_ = 0, thumbH_ = 0;
  bool plate2Missing_ = true;
  int digitW_ = 0, digitH_ = 0;

  // The page: normal with covers and percentage, lit with half covers, and
  // lit untouched.
  Bitmap normal_, lit_, litClean_;
  Bitmap plate_, plate2_, digits_;
  Bitmap full_;  // the full picture shown from an entry
  GlyphRenderer captionFont_;

  int page_ = 0;
  int hovered_ = 0;
  int pictureIndex_ = 0;
  bool viewing_ = false;
  int panState_ = 0;
  bool panning_ = false;
  int playing_ = 0, lastPlayed_ = 0;
  int idleTicks_ = 0;
  std::array<int, kHits> glow_{};

  // Where the script was when a scene started from the list.
  ReturnPoint returnPoint_;
};

}  // namespace kv
