#pragma once

#include <SDL.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "backends/present_log.h"
#include "backends/sdl/screen_changes.h"
#include "backends/sdl/stage_layout.h"
#include "backends/sdl/window_geometry.h"
#include "platform/display.h"
#include "ui/toolbar_strip.h"

namespace kv {

class DialogUi;

// A dialog's font atlas as a texture, and the atlas version it holds.
struct AtlasTexture {
  SDL_Texture* texture = nullptr;
  uint32_t version = 0;
};

// The window, its renderer and the stage texture.
//
// The window keeps two copies of the stage (screen_changes.h): what the
// engine presented last and what the screen shows. Presenting only copies
// pixels into the first and notes the rectangle; the window is drawn when
// the engine next rests or pumps its events (every idle tick and every frame
// of a blocking loop), and then only where the two copies differ. Typing presents one
// glyph cell at a time and skipping thousands of glyphs per tick, and a mark
// or a repaint may present pixels the screen shows already: none of that
// costs more than a comparison, and a game waiting for a click with nothing
// moving costs no drawing at all.
//
// With the software renderer the window's own pixels are drawn into and
// only the changed rectangles are sent to the display server. The
// accelerated renderer must draw the whole window for each present (its
// back buffer holds nothing afterwards), but the texture is still updated
// only where pixels changed. Covered and uncovered, resized, or after a
// graphics reset, the window is drawn whole from what the screen showed.
//
// The window opens hidden and shows itself with the first frame the engine
// presents (or the first dialog), never as an empty black box.
class SdlWindow final : public Display {
 public:
  SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;
  ~SdlWindow() override;

  bool Open(const std::string& rendererSetting, ScaleFilter filter, std::string* error);

  SDL_Window* Window() const { return window_; }
  Uint32 WindowId() const { return SDL_GetWindowID(window_); }
  bool StripShown() const { return stripShown_; }

  // The layout in output pixels, the ones the renderer draws (a high-density
  // screen has more of them than the window has points).
  StageLayout OutputLayout() const;

  // The layout in window coordinates, the ones mouse events use: the output
  // layout scaled back to window points.
  StageLayout WindowLayout() const;

  // Output pixels per stage pixel (the renderer's, so high-density screens count).
  float StageScale() const;

  // --- The toolbar strip's input. Positions are stage coordinates.
  // The natural strip position under a stage position, when the strip is there.
  bool OnStrip(int sx, int sy, int* stripX, int* stripY) const;
  // The enabled button under a stage position, or -1.
  int ToolbarButtonAt(int sx, int sy) const;
  void ToolbarHover(int sx, int sy) { SetLook(ToolbarButtonAt(sx, sy), look_.pressed); }
  // A press on the strip: true when the strip takes it (it never reaches the
  // stage). A left press holds the button under it down.
  bool ToolbarDown(int sx, int sy, bool left);
  // The release of a press the strip took: the button when it is let go on it.
  bool ToolbarUp(int sx, int sy, int* button);


  // While a dialog is up the stage is drawn dimmed with the dialog over it.
  void SetOverlay(const DialogUi* dialog);
  // A panel over the undimmed stage (the developer overlay), hidden while a
  // dialog is up; nullptr takes it away.
  void SetPanel(const DialogUi* panel);

  // The window needs drawing whole at the next pump (uncovered, resized).
  void MarkDirty() { whole_ = true; }
  // The window changed size: the software renderer's pixels go with it.
  void SizeChanged();
  // Draws the window now if anything on it changed since it was last drawn.
  void Flush();
  // Draws the whole window now.
  void Repaint();

  // The dialog's triangles, scaled from stage pixels into the stage's box.
  void DrawDialog(const DialogUi& dialog, const LayoutBox& box, AtlasTexture& atlas);

  // The renderer lost its textures (a graphics driver reset): they are made
  // again from what the screen showed.
  void ResetTexture();

  // Display
  void Present(const Bitmap& stage, const Rect& area) override { changes_.Present(stage, area); }

  int RefreshRate() override;

  void SetTitle(const char* sjisTitle) override;

  // Puts the window where it was last time, clamped to the displays there
  // are now.
  void Restore(const WindowGeometry& remembered);

  // The window's place and size (those before full screen while it is on).
  WindowGeometry Geometry() const;

  void SetPosition(int left, int top) override;

  // Full screen is the desktop's own mode: the window loses its border and
  // covers the display it is on, and the stage is scaled into it with its
  // aspect kept (black bars). The display's video mode never changes, so
  // leaving full screen, or a crash, leaves the desktop as it was. Both
  // full-screen modes of the settings come out the same. Leaving puts the
  // window back exactly where it was and as large as it was.
  bool SetDisplayMode(DisplayMode mode) override;

  void SetToolbar(const std::vector<ToolbarButton>& buttons, bool panelEnabled) override;

  // A toolbar button's caption (Shift-JIS), "" for none.
  std::string ToolbarCaption(int index) const;

  void ShowToolbarOverStage(bool shown) override;

  void WarpPointer(int x, int y) override;

  int DesktopWidth() override { return DesktopMode().w; }
  int DesktopHeight() override { return DesktopMode().h; }

 private:
  bool CreateWindow(Uint32 flags, std::string* error);

  // The accelerated renderer, unless it turns out to be a software
  // rasteriser behind OpenGL (then nothing is gained by it).
  bool OpenAccelerated(bool insisted, std::string* why);

  // SDL's software renderer drawing straight into the window's pixels.
  bool OpenSoftware();

  // The software renderer follows the window's pixels, which SDL replaces
  // when the window changes size.
  bool EnsureSurface();

  void DestroyTextures();

  void DestroyRenderer();

  // The stage texture, holding what the screen shows.
  bool CreateTexture();

  // Brings the texture up to date where what was presented differs from
  // what the screen shows; `changed_` gets those stage rectangles. True when
  // any differs.
  bool TakeChanges();

  // Draws the window: whole, or only over the changed stage rectangles.
  void Draw(bool whole);

  // Strip, stage and dialog, all of the window.
  void DrawWhole(const StageLayout& l);

  // The strip's picture, painted at the size it is shown (sharp captions).
  void DrawStrip(const SDL_Rect& box);

  void SetLook(const ToolbarStripLook& look);
  void SetLook(int hovered, int pressed);

  bool EnterFullScreen();

  void LeaveFullScreen();

  // The window as it was before full screen: border, size, then place.
  void RestoreGeometry();

  SDL_DisplayMode DesktopMode() const;

  void SetColour(SDL_Color c) { SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a); }

  // A form's picture as a texture, made again when the form set new pictures.
  SDL_Texture* ImageTexture(const DialogUi& dialog, const void* id, const Bitmap& image);

  // The dialog font atlas as a white texture with the glyphs' coverage as
  // alpha, uploaded again whenever the dialogs rebuilt it.
  bool UploadAtlas(const DialogUi& dialog, AtlasTexture& atlas);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  bool software_ = false;
  SDL_Surface* surface_ = nullptr;  // the window's pixels, for the software renderer
  bool surfaceStale_ = false;
  SDL_Texture* texture_ = nullptr;
  // The font atlases of the dialogs and of the panel (each has its own).
  AtlasTexture dialogAtlas_, panelAtlas_;
  std::map<const void*, SDL_Texture*> images_;
  uint32_t imagesVersion_ = 0;
  std::vector<float> xy_;
  const DialogUi* overlay_ = nullptr;
  const DialogUi* panel_ = nullptr;
  ScaleFilter filter_ = ScaleFilter::Smooth;
  bool stripShown_ = true;        // the strip above the stage (in a window)
  bool fullScreen_ = false;
  bool stripOverStage_ = false;   // in full screen: the strip over the stage's top
  SDL_Rect saved_{};              // the window's place and size before full screen
  bool placed_ = false;           // put where the player left it (Restore)
  ToolbarStrip strip_;
  ToolbarStripLook look_, stripLook_;
  bool toolbarPress_ = false;     // a left press on the strip is held
  SDL_Texture* stripTexture_ = nullptr;
  int stripW_ = 0, stripH_ = 0;
  bool visible_ = false;
  bool whole_ = false;      // draw the whole window at the next flush
  ScreenChanges changes_;
  std::vector<Rect> changed_;
  std::vector<SDL_Rect> windowRects_;
  PresentLog presents_;
  int64_t wholePresents_ = 0, presentedPixels_ = 0;
};

}  // namespace kv
