/*
 * Runs the viewer defined by a named section of the "view" script. OpenView parses the section
 * into a ViewDefinition, loads its plate and digit pictures, works out each entry's unlock state
 * from the seen pictures and variables, pushes the screen and draws a page. Each page is composed
 * into two canvases, normal_ and lit_. Hovering copies rectangles of lit_ to the frame and raises
 * glow_ levels, which IdleTick lowers again by blending the two canvases. Presses dispatch on
 * hovered_ and the view type: galleries cycle through an entry's seen pictures and pan large ones,
 * scene lists replay a scene through StartScene and come back through ReturnToViewer, and music
 * views set the music. Close and Reset free the pictures and take the screen off the stack.
 */
#include "screens/cg_viewer_screen.h"

#include <algorithm>
#include <cstdio>

#include "base/diag.h"
#include "base/sjis.h"
#include "core/screen_stack.h"
#include "core/system_vars.h"
#include "core/variables.h"
#include "data/game_config.h"
#include "data/script_loader.h"
#include "data/settings.h"
#include "graphics/animations.h"
#include "graphics/blend.h"
#include "graphics/picture.h"
#include "graphics/stage.h"
#include "core/frame_clock.h"
#include "sound/sound_system.h"
#include "text/message_window.h"

namespace kv {

namespace {

constexpr char kViewScript[] = "view";
constexpr char kSecondGallery[] = "2_VIEW_1";
constexpr int kW = Bitmap::kStageWidth, kH = Bitmap::kStageHeight;
// Glow levels become blend weights of 8 × level in IdleTick.
constexpr int kHoverGlow = 16;
constexpr int kPlayingGlow = 32;
// In the music player, the pulse repeats every 32 idle ticks.
constexpr int kPulseTicks = 32;
// Pictures this tall or wide are panned rather than shown whole.
constexpr int kTallPicture = 700, kWidePicture = 900;
constexpr int kPanStep = 20;
constexpr int kTallPanPeriodMs = 30, kWidePanPeriodMs = 20;
// Only the first 100 bytes of a scene reference are searched for the label colon.
constexpr int kSceneNameScan = 100;

bool Loaded(const Bitmap& b) { return b.Width() > 0 && b.Height() > 0; }

// A picture on a black stage-sized canvas (nothing but black when missing).
void LoadCanvas(const PictureLoader& pictures, const std::string& name, Bitmap& canvas) {
  // The canvas always takes the stage size; a larger picture is clipped to it.
  canvas.Resize(kW, kH);
  Bitmap picture;
  if (!name.empty() && pictures.LoadPicture(name, picture))
    CopyClipped(canvas, 0, 0, picture, 0, 0, picture.Width(), picture.Height());
}

Rect Clipped(const ViewRect& r) {
  // Each edge is clamped to the stage; callers check for an empty result.
  return {std::clamp(r.x0, 0, kW), std::clamp(r.y0, 0, kH), std::clamp(r.x1, 0, kW), std::clamp(r.y1, 0, kH)};
}

}  // namespace

// --- The gallery list ------------------------------------------------------------

void CgViewerScreen::RegisterViewPictures(std::string_view name) {
  // When the script or the section is missing, the gallery list stays as it was.
  if (!e_.loader.LoadScript(kViewScript, ScriptTarget::Aux)) return;
  const auto aux = e_.loader.Aux();
  Result<ViewDefinition> parsed =
      ParseViewDefinition(std::string_view(reinterpret_cast<const char*>(aux.data()), aux.size()), name);
  if (!parsed.ok()) return;
  gallery_.Assign(parsed->pictureNames);
}

void CgViewerScreen::MarkPictureSeen(std::string_view upperName) {
  // The picture's place in the gallery list decides which seen flag is set.
  kv::MarkPictureSeen(e_.seenPictures, gallery_.IndexOf(upperName));
}

void CgViewerScreen::MarkAllPicturesSeen() {
  for (int i = 0; i < gallery_.size(); ++i) kv::MarkPictureSeen(e_.seenPictures, i);
}

// --- Opening -----------------------------------------------------------------------

void CgViewerScreen::OpenView(std::string_view name) {
  ScriptLoader& loader = e_.loader;
  if (!loader.LoadScript(kViewScript, ScriptTarget::Aux)) {
    Diagnostic("viewer: the game has no \"view\" script");
    return;
  }
  const auto aux = loader.Aux();
  Result<ViewDefinition> parsed =
      ParseViewDefinition(std::string_view(reinterpret_cast<const char*>(aux.data()), aux.size()), name);
  if (!parsed.ok()) {
    // Nothing opens and the script goes on; the menus stay as they were.
    DiagnosticF("viewer: %s", parsed.error().c_str());
    return;
  }
  // Diagnostics collected while parsing are reported but do not stop the view from opening.
  view_ = std::move(parsed).value();
  for (const std::string& d : view_.diagnostics) Diagnostic(d);
  name_ = view_.name;
  EngineState& s = e_.state;
  // Saving, loading and the menus are locked while the viewer is up; Close sets the lock variable
  // back to 1.
  s.menu.saveLoadEnabled = false;
  e_.vars.S(sysvar::kMenuLock) = 2;

  if (view_.music) music_ = *view_.music;
  // Thumbnail sizes carry over from an earlier view when this one gives none.
  if (view_.thumbW) thumbW_ = *view_.thumbW, thumbH_ = *view_.thumbH;
  LoadViewPictures();
  // The second gallery's pictures are numbered after all of the first gallery's, so its seen flags
  // start at the gallery size.
  const int base = name_ == kSecondGallery ? gallery_.size() : 0;
  unlock_ = UnlockView(view_, base, plate2Missing_, e_.seenPictures, e_.vars.e);

  // The music player opens silent; every other view starts its own music.
  if (view_.type != ViewMusicPlayer) SetMusic(music_);
  page_ = 0;
  viewing_ = false;
  playing_ = lastPlayed_ = 0;
  hovered_ = 0;
  panState_ = 0;
  open_ = true;
  e_.screens.Push(*this);
  DrawViewPage();
  panning_ = false;
}

void CgViewerScreen::LoadViewPictures() {
  const PictureLoader& pictures = e_.pictures;
  // An empty name or a picture that fails to load leaves a 0×0 bitmap, which Loaded treats as
  // absent.
  if (view_.plate.empty() || !pictures.LoadPicture(view_.plate, plate_)) plate_.Resize(0, 0);
  if (view_.plate2.empty() || !pictures.LoadPicture(view_.plate2, plate2_)) plate2_.Resize(0, 0);
  // UnlockView is told whether the half-unlocked plate is missing.
  plate2Missing_ = plate2_.Width() == 0;
  if (view_.digits.empty() || !pictures.LoadPicture(view_.digits, digits_)) digits_.Resize(0, 0);
  // The digits picture is two columns wide (digit, then its mask) and ten digits tall; for
  // example, 40×200 gives 20×20 digits.
  digitW_ = digits_.Width() / 2;
  digitH_ = digits_.Height() / 10;
  // Captions are written in the message font (the same font again costs nothing).
  const Settings& st = e_.settings;
  const std::string face = SjisToUtf8(st.fontName.empty() ? e_.config.fontName : st.fontName);
  // The font size falls back to 19 when the game config gives none.
  captionFont_.SetFont({face, e_.config.fontSize > 0 ? e_.config.fontSize : 19, false, e_.config.encoding});
}

void CgViewerScreen::FreeViewPictures() {
  plate_.Resize(0, 0);
  plate2_.Resize(0, 0);
  digits_.Resize(0, 0);
  full_.Resize(0, 0);
}

// --- Drawing -------------------------------------------------------------------------

int CgViewerScreen::EntryState(int n) const {
  // Entries are numbered 1 to kViewEntries. In the music player every entry counts as half
  // unlocked, and a page outside the unlock table has no entries.
  if (n < 1 || n > kViewEntries) return EntryNone;
  if (view_.type == ViewMusicPlayer) return EntryHalf;
  if (page_ < 0 || page_ >= static_cast<int>(unlock_.states.size())) return EntryNone;
  return unlock_.states[page_][n];
}

std::array<int, 3> CgViewerScreen::percentDigits() const {
  // -1 in every place means no percentage is drawn.
  if (!open_ || view_.type != ViewGallery || !Loaded(digits_)) return {-1, -1, -1};
  return PercentDigits(unlock_.seen, unlock_.total);
}

void CgViewerScreen::DrawViewPage() {
  glow_.fill(0);
  // A page number past the defined pages gives null, so both canvases stay plain.
  const ViewPage* page = page_ < static_cast<int>(view_.pages.size()) ? &view_.pages[page_] : nullptr;
  LoadCanvas(e_.pictures, page ? page->normal : std::string(), normal_);
  LoadCanvas(e_.pictures, page ? page->lit : std::string(), lit_);
  // Kept before the half-unlocked plates are drawn onto lit_, so the music list can mark an entry
  // with its unplated lit look.
  litClean_ = lit_;
  if (view_.type != ViewMusicPlayer) {
    for (int n = 1; n <= kViewEntries; ++n) {
      const int x = view_.entryX[n], y = view_.entryY[n];
      // A locked entry gets its plate only on normal_, since HitTest never lights a locked entry.
      // A half-unlocked entry gets its plate on both canvases.
      switch (EntryState(n)) {
        case EntryLocked:
          if (Loaded(plate_)) DrawSideMasked(normal_, x, plate_, y);
          break;
        case EntryHalf:
          if (Loaded(plate2_)) {
            DrawSideMasked(normal_, x, plate2_, y);
            DrawSideMasked(lit_, x, plate2_, y);
          }
          break;
        default:
          break;  // the page picture itself shows the thumbnail
      }
    }
    const std::array<int, 3> digits = percentDigits();
    for (int i = 0; i < 3; ++i)
      if (digits[i] >= 0) DrawPercentDigit(view_.percentX + i * digitW_, view_.percentY, digits[i]);
  }
  ShowFrame();
}

void CgViewerScreen::DrawPercentDigit(int x, int y, int digit) {
  if (digitW_ == 0 || digitH_ == 0) return;
  // Blending works in 8-byte groups; for example, digitW_ 16 gives 6 groups, which is 48 bytes or
  // 16 pixels.
  const int groups = 3 * digitW_ / 8;
  // A digit that would reach past the stage is not drawn.
  if (x < 0 || x * 3 + groups * 8 > kW * 3) return;
  for (int i = 0; i < digitH_; ++i) {
    // Rows above or below the stage are skipped one by one.
    if (y + i < 0 || y + i >= kH) continue;
    uint8_t* row = normal_.Row(y + i) + 3 * x;
    const uint8_t* picture = digits_.Row(digit * digitH_ + i);
    BlendMask(row, picture, groups, picture + 3 * digitW_, row);
  }
}

void CgViewerScreen::ShowFrame() {
  // Every hover effect and glow is drawn over this copy of normal_.
  e_.stage.frameBitmap = normal_;
  e_.stage.CopyToScreen(e_.stage.frameBitmap);
}

void CgViewerScreen::ShowRect(const Bitmap& from, const ViewRect& r) {
  const Rect c = Clipped(r);
  if (c.Width() <= 0 || c.Height() <= 0) return;
  CopyClipped(e_.stage.frameBitmap, c.left, c.top, from, c.left, c.top, c.Width(), c.Height());
  e_.stage.CopyToScreen(e_.stage.frameBitmap, c);
}

// --- Hovering ---------------------------------------------------------------------------

ViewRect CgViewerScreen::HitRect(int hit) const {
  if (hit >= 1 && hit <= kViewEntries) {
    const int x = view_.entryX[hit], y = view_.entryY[hit];
    // Entries take the thumbnail size at their position; buttons and tabs use the rectangles from
    // the view definition; any other code gives an empty rectangle.
    return {x, y, x + thumbW_, y + thumbH_};
  }
  if (hit == kHitNext) return view_.next;
  if (hit == kHitPrev) return view_.prev;
  if (hit == kHitExit) return view_.exit;
  if (hit >= kHitPageButton && hit < kHitPageButton + kViewPageButtons) return view_.pageButtons[hit - kHitPageButton].rect;
  return {};
}

int CgViewerScreen::HitTest(int x, int y) const {
  // The first match wins where areas overlap: entries, then page buttons, tabs, exit, previous and
  // next.
  for (int n = 1; n <= kViewEntries; ++n)
    if (EntryState(n) >= EntryHalf && HitRect(n).Contains(x, y)) return n;
  for (int i = 0; i < kViewPageButtons; ++i) {
    const ViewPageButton& b = view_.pageButtons[i];
    // A page button counts only on pages from its first to its last.
    if (b.rect.Contains(x, y) && b.first <= page_ && page_ <= b.last) return kHitPageButton + i;
  }
  for (int i = 0; i < kViewTabs; ++i) {
    const ViewTab& t = view_.tabs[i];
    // The tab of the view shown cannot open it again.
    if (name_.size() > 5 && name_[5] == '0' + i) continue;
    if (t.rect.Contains(x, y) && t.first <= page_ && page_ <= t.last) return kHitTab + i;
  }
  if (view_.exit.Contains(x, y)) return kHitExit;
  if (view_.prev.Contains(x, y)) return kHitPrev;
  if (view_.next.Contains(x, y)) return kHitNext;
  return 0;
}

std::vector<NavPoint> CgViewerScreen::NavTargets() const {
  std::vector<NavPoint> targets;
  if (!open_ || viewing_ || panning_) return targets;
  // A target is the middle of the rectangle, kept only if a hit test there returns the same code.
  // A locked entry or an off-page button therefore gives none.
  auto add = [&](int hit, const ViewRect& r) {
    const NavPoint middle{(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2};
    // Only what a press there would reach (unlocked entries, the buttons of this page).
    if (r.x1 > r.x0 && r.y1 > r.y0 && HitTest(middle.x, middle.y) == hit) targets.push_back(middle);
  };
  for (int n = 1; n <= kViewEntries; ++n) add(n, HitRect(n));
  for (int i = 0; i < kViewPageButtons; ++i) add(kHitPageButton + i, view_.pageButtons[i].rect);
  for (int i = 0; i < kViewTabs; ++i) add(kHitTab + i, view_.tabs[i].rect);
  for (int hit : {kHitExit, kHitPrev, kHitNext}) add(hit, HitRect(hit));
  return targets;
}

bool CgViewerScreen::MouseMove(int x, int y) {
  // Hovering does nothing while a picture is shown or panning.
  if (viewing_ || panning_) return true;
  const int h = HitTest(x, y);
  Bitmap& frame = e_.stage.frameBitmap;
  const ViewRect& caption = view_.caption;
  // A caption rectangle starting at x -1 means the view has no caption.
  const bool hasCaption = caption.x0 != -1;
  if (h == 0) {
    if (hasCaption) ShowRect(normal_, caption);
  } else if (h <= kViewEntries) {
    ShowRect(lit_, HitRect(h));
    // The caption is redrawn only when the pointer moves to a different entry.
    if (view_.type == ViewSceneList && h != hovered_ && hasCaption) {
      const Rect c = Clipped(caption);
      CopyClipped(frame, c.left, c.top, normal_, c.left, c.top, c.Width(), c.Height());
      const int fontSize = e_.config.fontSize;
      // For example, a caption 100 to 300 wide, 500 to 540 high, with font size 19 gives cx 190
      // and top 500 + 10 - 3 = 507.
      const int cx = (caption.x0 + caption.x1) / 2 - 10;
      const int top = caption.y0 + (caption.y1 - caption.y0 - fontSize) / 2 - 3;
      captionFont_.DrawStringCentred(view_.pages[page_].entries[h].caption, cx, top, frame, 0,
                                     static_cast<uint32_t>(e_.vars.S(sysvar::kTextColour)), e_.config.txPitchX);
      if (c.Width() > 0 && c.Height() > 0) e_.stage.CopyToScreen(frame, c);
    }
  } else if (((h == kHitNext || h == kHitPrev) && view_.pageCount != 1) || h == kHitExit ||
             (h >= kHitPageButton && h < kHitPageButton + kViewPageButtons)) {
    ShowRect(lit_, HitRect(h));
  }
  // A hovered hit glows at least at the hover level, so it fades when the pointer leaves it.
  if (h != 0 && h < kHits) glow_[h] = std::max(glow_[h], kHoverGlow);
  hovered_ = h;
  return true;
}

void CgViewerScreen::IdleTick() {
  if (viewing_ || panning_) return;
  idleTicks_ += 1;
  if (view_.type == ViewMusicPlayer && playing_ != 0 && idleTicks_ % kPulseTicks == 0) {
    // The playing entry and the play button pulse.
    glow_[kHitNext] = kHoverGlow;
    glow_[playing_] = kPlayingGlow;
  }
  Bitmap& frame = e_.stage.frameBitmap;
  // Codes above kHitExit and below kHitPageButton are skipped.
  for (int h = 1; h < kHitPageButton + kViewPageButtons; ++h) {
    if (h > kHitExit && h < kHitPageButton) continue;
    int& c = glow_[h];
    // The hovered hit stays fully lit; the others lose one level per tick.
    if (c == 0 || h == hovered_) continue;
    c -= 1;
    const ViewRect r = HitRect(h);
    // The light fades over whole blocks of eight pixels, as far as the stage goes.
    const int x0 = std::clamp(r.x0, 0, kW);
    // The width is rounded up to whole 8-pixel blocks and cut at the stage edge. A 50-pixel button
    // blends 56 pixels; at level 16 the first tick blends with weight 8 × 15 = 120.
    const int width = std::min((r.x1 - r.x0 + 7) / 8 * 8, kW - x0);
    const int y0 = std::clamp(r.y0, 0, kH), y1 = std::clamp(r.y1, 0, kH);
    if (width <= 0 || y1 <= y0) continue;
    for (int y = y0; y < y1; ++y)
      BlendPixels(normal_.Row(y) + 3 * x0, lit_.Row(y) + 3 * x0, width, 8 * c, frame.Row(y) + 3 * x0);
    e_.stage.CopyToScreen(frame, {x0, y0, x0 + width, y1});
  }
}

// --- Presses --------------------------------------------------------------------------------

bool CgViewerScreen::Leave() {
  // While panning, leaving is ignored. While a picture is shown, it returns to the page. Otherwise
  // it closes and stops the music.
  if (panning_) return true;
  if (viewing_) {
    viewing_ = false;
    DrawViewPage();
  } else {
    Close(true);
  }
  return true;
}

bool CgViewerScreen::MouseDown(MouseButton button, int x, int y) {
  // A press while a picture pans waits for the pan to end.
  if (panning_) return true;
  if (button == MouseButton::Right) {
    if (viewing_) {
      viewing_ = false;
      DrawViewPage();
    }
    return true;
  }
  // The press acts on the hit under the last MouseMove, not on x and y.
  const int h = hovered_;
  const bool entry = h >= 1 && h <= kViewEntries;
  // Tabs are tested before page buttons because both tests are lower bounds, so tab codes must lie
  // above the page-button codes.
  if (h >= kHitTab) {
    char name[16];
    std::snprintf(name, sizeof name, "VIEW_%d", h - kHitTab);
    // The view opens in place; one the script lacks leaves this one up.
    OpenView(name);
    return true;
  }
  if (h >= kHitPageButton) {
    // The page jumps straight to the button's target page.
    page_ = view_.pageButtons[h - kHitPageButton].target;
    DrawViewPage();
    return true;
  }
  switch (view_.type) {
    case ViewSceneList:
      if (entry) {
        StartScene(h);
        return true;
      }
      break;
    case ViewMusicList:
      if (entry) {
        // The frame is rebuilt from normal_ with only this entry copied from litClean_, which
        // marks the entry as playing.
        e_.stage.frameBitmap = normal_;
        const Rect c = Clipped(HitRect(h));
        CopyClipped(e_.stage.frameBitmap, c.left, c.top, litClean_, c.left, c.top, c.Width(), c.Height());
        e_.stage.CopyToScreen(e_.stage.frameBitmap);
        SetMusic(h);
        playing_ = h;
        return true;
      }
      break;
    case ViewMusicPlayer:
      if (entry) {
        // Next resumes the last entry played once the music has been stopped, and previous stops
        // the music.
        playing_ = lastPlayed_ = h;
        SetMusic(h);
      } else if (h == kHitNext) {
        if (playing_ == 0) {
          playing_ = lastPlayed_;
          SetMusic(lastPlayed_);
        }
      } else if (h == kHitPrev) {
        playing_ = 0;
        SetMusic(0);
      } else if (h == kHitExit) {
        Close(true);
      }
      return true;
    default:
      break;
  }
  // While a picture is shown, a middle press returns to the page and any other press shows the
  // entry's next picture.
  if (viewing_) {
    if (button == MouseButton::Middle) {
      viewing_ = false;
      DrawViewPage();
    } else {
      ShowEntryPicture();
    }
    return true;
  }
  // Showing starts at the entry's first picture and at the initial pan state.
  if (entry) {
    pictureIndex_ = 0;
    panState_ = 0;
    viewing_ = true;
    ShowEntryPicture();
  } else if ((h == kHitNext || h == kHitPrev) && view_.pageCount > 0) {
    // This wraps both ways; for example, with 5 pages, previous from page 0 gives (0 + 4) % 5 = 4.
    page_ = (page_ + (h == kHitNext ? 1 : view_.pageCount - 1)) % view_.pageCount;
    DrawViewPage();
  } else if (h == kHitExit) {
    Close(true);
  }
  return true;
}

void CgViewerScreen::ShowPictureWindow(int x, int y) {
  Bitmap& frame = e_.stage.frameBitmap;
  frame.Resize(kW, kH);
  // A picture smaller than the stage sits in its middle, on black.
  const int dx = full_.Width() < kW ? (kW - full_.Width()) / 2 : 0;
  const int dy = full_.Height() < kH ? (kH - full_.Height()) / 2 : 0;
  // x and y pick the part of a large picture to show; at most a stage's worth is copied.
  CopyClipped(frame, dx, dy, full_, x, y, std::min(kW, full_.Width()), std::min(kH, full_.Height()));
  e_.stage.CopyToScreen(frame);
}

void CgViewerScreen::ShowEntryPicture() {
  const int h = hovered_;
  if (h < 1 || h > kViewEntries || page_ >= static_cast<int>(view_.pages.size())) return;
  const ViewEntry& entry = view_.pages[page_].entries[h];
  const int count = static_cast<int>(entry.pictures.size());
  // Seen flags for the second gallery are counted after the first gallery, as in OpenView.
  const int base = (name_ == kSecondGallery ? gallery_.size() : 0) + entry.firstPicture;
  // The next seen picture of the entry, cycling; none at all shows nothing.
  int index = pictureIndex_;
  bool found = false;
  // Starting from pictureIndex_, at most count + 1 tries are made, wrapping once. For example,
  // with count 3, pictureIndex_ 2 and only picture 0 seen, index 2 fails, then index 3 wraps to 0
  // and is found. With count 0 the loop finds nothing.
  for (int tries = 0; tries <= count && !found; ++tries) {
    if (index >= count) index = 0;
    if (count > 0 && IsPictureSeen(e_.seenPictures, base + index)) found = true;
    else index += 1;
  }
  if (!found) return;
  // panning_ keeps hover, presses, leaving and idle ticks out while the pan loops below run.
  panning_ = true;
  full_.Resize(0, 0);
  e_.pictures.LoadPicture(entry.pictures[index], full_);
  const int width = full_.Width(), height = full_.Height();
  FrameClock& clock = e_.frameClock;
  // A tall picture first shows its bottom (state 1). The next press pans up to the top (state 2),
  // and the press after that pans back down. Each step moves 20 pixels for each frame period
  // waited.
  if (height >= kTallPicture) {
    const int span = height - kH;
    if (panState_ == 0) {
      ShowPictureWindow(0, span);
      panState_ = 1;
    } else {
      clock.FrameClockStart();
      // The pan stops early once the engine is closing.
      for (int s = 0; s < span && !e_.state.closed; s += kPanStep * clock.FrameClockWait(kTallPanPeriodMs))
        ShowPictureWindow(0, panState_ == 1 ? span - s : s);
      // The window always ends exactly at its goal, whatever the step count was.
      ShowPictureWindow(0, panState_ == 1 ? 0 : span);
      panState_ = panState_ == 1 ? 2 : 1;
    }
  } else if (width >= kWidePicture) {
    const int span = width - kW;
    if (panState_ == 0) {
      ShowPictureWindow(span, 0);
      panState_ = 1;
    } else {
      clock.FrameClockStart();
      for (int s = 0; s < span && !e_.state.closed; s += kPanStep * clock.FrameClockWait(kWidePanPeriodMs))
        ShowPictureWindow(panState_ == 1 ? span - s : s, 0);
      ShowPictureWindow(panState_ == 1 ? 0 : span, 0);
      panState_ = panState_ == 1 ? 2 : 1;
    }
  } else {
    ShowPictureWindow(0, 0);
  }
  // The next press starts searching after this picture.
  pictureIndex_ = index + 1;
  panning_ = false;
}

void CgViewerScreen::Reset() {
  // Unlike Close, Reset leaves the music, menus, replay kind and lock variable as they are.
  FreeViewPictures();
  open_ = viewing_ = panning_ = false;
  hovered_ = 0;
  e_.screens.Remove(*this);
}

void CgViewerScreen::SetMusic(int number) { e_.sound.SetMusic(number); }

void CgViewerScreen::Close(bool stopMusic) {
  EngineState& s = e_.state;
  if (stopMusic) SetMusic(0);
  s.menu.saveLoadEnabled = true;
  FreeViewPictures();
  open_ = false;
  e_.screens.Remove(*this);
  // The replay kind and menu lock go back to what they were before the viewer opened.
  s.replayKind = 0;
  e_.vars.S(sysvar::kMenuLock) = 1;
}

// --- Scenes ------------------------------------------------------------------------------------

void CgViewerScreen::StartScene(int n) {
  EngineState& s = e_.state;
  Variables& v = e_.vars;
  const ViewEntry& entry = view_.pages[page_].entries[n];
  // Where the script stood is kept so ReturnToViewer can resume there after the scene.
  returnPoint_.Keep(s);
  e_.screens.Remove(*this);
  s.replayKind = 1;
  s.callDepth = 0;
  std::string_view reference = entry.scene;
  std::string_view label;
  bool hasLabel = false;
  // For example, "SCN01:start" loads the script "SCN01" and then jumps to the label "start".
  const size_t colon = reference.substr(0, kSceneNameScan).find(':');
  if (colon != std::string_view::npos) {
    label = reference.substr(colon + 1);
    reference = reference.substr(0, colon);
    hasLabel = true;
  }
  // The name is cut to fit kScriptNameSize with one byte to spare.
  s.scriptName = std::string(CutSjis(reference, kScriptNameSize - 1));
  // Clearing bit 0x20 upper-cases an ASCII letter, so 'k', 'v' and 'f' also select the coloured
  // skin.
  const char first = reference.empty() ? '\0' : static_cast<char>(reference[0] & ~0x20);
  if (first == 'K' || first == 'V' || first == 'F') e_.messageWindow.ColourSkin();
  ResetWaitState(s);
  // The window goes without its closing fade; the scene starts on an empty page.
  e_.messageWindow.TwSet(0);
  v.S(sysvar::kSkipButton) = 0;
  e_.loader.LoadScript(reference, ScriptTarget::Main);
  v.S(sysvar::kFunctionsOn) = 1;
  s.menu.endReplayShown = true;
  s.menu.saveLoadEnabled = false;
  // The jump to the label comes after the script is loaded, since the label belongs to that
  // script.
  if (hasLabel) e_.loader.GoToLabel(label);
  hovered_ = 0;
}

void CgViewerScreen::ReturnToViewer() {
  EngineState& s = e_.state;
  Variables& v = e_.vars;
  e_.sound.StopVoice();
  s.replayKind = 0;
  ResetWaitState(s);
  // Resumes the script position kept by StartScene.
  returnPoint_.Resume(s, e_.loader);
  e_.messageWindow.TwSet(0);
  v.S(sysvar::kTextLayout) = 0;
  v.S(sysvar::kDatePlate) = 0;
  s.skipMode = 0;
  SetMusic(music_);
  v.S(sysvar::kFunctionsOn) = 0;
  // Reloads the pictures if something freed them while the scene ran.
  if (!Loaded(plate_) && !view_.plate.empty()) LoadViewPictures();
  open_ = true;
  viewing_ = false;
  e_.screens.Push(*this);
  DrawViewPage();
  s.menu.sceneSkipShown = s.menu.endReplayShown = false;
  // Saving and loading stay off while the viewer is up, as when it opened.
  s.menu.saveLoadEnabled = false;
  // Background animation and step holding left over from the scene are stopped.
  e_.animations.StopBgAnim();
  s.stepHold = 0;
}

}  // namespace kv
