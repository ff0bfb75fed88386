/*
 * Shows the engine's stage bitmap in an SDL window, with a toolbar strip above it (or over its top
 * in full screen) and ImGui dialogs drawn on top. Open probes the machine and picks an accelerated
 * renderer, falling back to a software renderer that draws into the window surface. The window
 * stays hidden until the first frame is drawn. The engine marks changes in changes_; Flush uploads
 * only the changed rectangles to the stage texture, then Draw either redraws everything or, on the
 * software renderer, pushes just the changed window rectangles. Setters that affect layout or
 * overlays raise whole_ so the next Draw repaints the whole window. Layouts are computed in
 * renderer output pixels and mapped back to window coordinates for pointer work.
 */
#include "backends/sdl/sdl_window.h"

#include <dirent.h>
#include <dlfcn.h>
#include <imgui.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/bitmap.h"
#include "base/diag.h"
#include "base/sjis.h"
#include "backends/sdl/renderer_choice.h"
#include "ui/dialog_ui.h"

namespace kv {
namespace {

// Stage size in pixels: the size of the stage texture and the unit for every scale factor below.
constexpr int kStageW = StageLayout::kStageWidth;
constexpr int kStageH = StageLayout::kStageHeight;

// Looks at the machine for the renderer choice (renderer_choice.h).
RendererProbe ProbeGraphics(const std::string& setting) {
  // Only gathers facts; ChooseRenderer in renderer_choice.h makes the decision from them.
  RendererProbe probe;
  if (const char* v = std::getenv("KV_RENDERER")) probe.environment = v;
  probe.setting = setting;
  const char* forced = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  const char* gallium = std::getenv("GALLIUM_DRIVER");
  // Any non-empty LIBGL_ALWAYS_SOFTWARE other than "0" or "false" counts as forcing software GL,
  // e.g. "1" or "yes".
  probe.softwareGlForced = (forced && *forced && std::strcmp(forced, "0") != 0 && std::strcmp(forced, "false") != 0) ||
                           (gallium && IsSoftwareGalliumDriver(gallium));
  // A GPU the process may use shows as a device node it can open.
  probe.graphicsDevice = ::access("/dev/nvidiactl", R_OK | W_OK) == 0;
  // /dev/dri is scanned only when /dev/nvidiactl was not usable. Only card* and renderD* nodes
  // count, and the first one that is readable and writable settles it.
  if (DIR* dri = probe.graphicsDevice ? nullptr : ::opendir("/dev/dri")) {
    while (const dirent* entry = ::readdir(dri)) {
      const std::string name = entry->d_name;
      if (name.rfind("renderD", 0) != 0 && name.rfind("card", 0) != 0) continue;
      if (::access(("/dev/dri/" + name).c_str(), R_OK | W_OK) == 0) {
        probe.graphicsDevice = true;
        break;
      }
    }
    ::closedir(dri);
  }
  // An X server without DRI2 or DRI3 (Xvfb, Xvnc, most remote displays)
  // leaves OpenGL to a software rasteriser in the client. libX11 is already
  // loaded by SDL's X11 driver; it is asked through a connection of its own.
  const char* driver = SDL_GetCurrentVideoDriver();
  // The X extension query runs only on the x11 driver with a usable device; otherwise
  // directRendering keeps its default from RendererProbe.
  if (probe.graphicsDevice && driver && std::strcmp(driver, "x11") == 0) {
    // RTLD_NOLOAD returns the copy already in the process without loading it. The plain dlopen
    // covers the case where it is not loaded yet, and the dlclose below balances either call.
    void* x11 = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!x11) x11 = ::dlopen("libX11.so.6", RTLD_LAZY);
    if (x11) {
      using OpenFn = void* (*)(const char*);
      using QueryFn = int (*)(void*, const char*, int*, int*, int*);
      using CloseFn = int (*)(void*);
      // Looked up at run time, so the binary does not link against libX11; if any symbol is
      // missing the query is skipped.
      auto open = reinterpret_cast<OpenFn>(::dlsym(x11, "XOpenDisplay"));
      auto query = reinterpret_cast<QueryFn>(::dlsym(x11, "XQueryExtension"));
      auto close = reinterpret_cast<CloseFn>(::dlsym(x11, "XCloseDisplay"));
      if (open && query && close) {
        // A null name opens the display named by DISPLAY. A failure leaves directRendering unset.
        if (void* display = open(nullptr)) {
          int op = 0, event = 0, error = 0;
          // Any one of the three extensions counts; the || stops at the first one found.
          probe.directRendering = query(display, "DRI3", &op, &event, &error) ||
                                  query(display, "DRI2", &op, &event, &error) ||
                                  query(display, "NV-GLX", &op, &event, &error);
          close(display);
        }
      }
      ::dlclose(x11);
    }
  }
  return probe;
}

}  // namespace

// The change tracker is sized to the stage; nothing counts as presented until the engine draws.
SdlWindow::SdlWindow() : changes_(kStageW, kStageH) {}

// The renderer and its textures go before the window they belong to. The statistics line is
// written only if something was ever presented.
SdlWindow::~SdlWindow() {
  DestroyRenderer();
  if (window_) SDL_DestroyWindow(window_);
  if (presents_.count() > 0)
    DiagnosticF("sdl: %lld presents (%lld whole, %lld stage pixels)", static_cast<long long>(presents_.count()),
                static_cast<long long>(wholePresents_), static_cast<long long>(presentedPixels_));
}

bool SdlWindow::Open(const std::string& rendererSetting, ScaleFilter filter, std::string* error) {
  filter_ = filter;
  const RendererChoice choice = ChooseRenderer(ProbeGraphics(rendererSetting));
  // A window for OpenGL from the start: SDL would otherwise make the window
  // over for its OpenGL renderer.
  if (!CreateWindow(choice.kind == RendererKind::Accelerated ? SDL_WINDOW_OPENGL : 0, error)) return false;
  // `why` carries the reason for the final renderer choice into the diagnostic at the end.
  std::string why = choice.reason;
  if (choice.kind == RendererKind::Accelerated && !OpenAccelerated(choice.insisted, &why)) {
    DiagnosticF("sdl: no accelerated renderer (%s)", why.c_str());
    // When the user insisted on acceleration, the log says it failed rather than repeating the
    // chooser's reason.
    why = choice.insisted ? "the accelerated one failed" : why;
    // The software renderer draws into a plain window, not one made for
    // OpenGL. Nothing of it has been shown yet.
    if (SDL_GetWindowFlags(window_) & SDL_WINDOW_OPENGL) {
      SDL_DestroyWindow(window_);
      window_ = nullptr;
      if (!CreateWindow(0, error)) return false;
    }
  }
  // renderer_ is null here either because the choice was software or because the accelerated
  // attempt destroyed its renderer.
  if (!renderer_ && !OpenSoftware()) {
    *error = std::string("cannot create a renderer: ") + SDL_GetError();
    return false;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer_, &info);
  DiagnosticF("sdl: %s renderer (%s; %s)", software_ ? "software" : "accelerated", info.name ? info.name : "?",
              why.c_str());
  return true;
}

// In renderer output pixels, which can exceed the window size on high-DPI displays. Falls back to
// the window size when there is no renderer or the query fails.
StageLayout SdlWindow::OutputLayout() const {
  int w = 0, h = 0;
  if (!renderer_ || SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) SDL_GetWindowSize(window_, &w, &h);
  return ComputeStageLayout(w, h, stripShown_, filter_);
}

// Same layout, but in window coordinates, which is what SDL's pointer events use.
StageLayout SdlWindow::WindowLayout() const {
  int ww = 0, wh = 0, ow = 0, oh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  if (!renderer_ || SDL_GetRendererOutputSize(renderer_, &ow, &oh) != 0 || ow <= 0 || oh <= 0 ||
      (ow == ww && oh == wh))
    return ComputeStageLayout(ww, wh, stripShown_, filter_);
  StageLayout l = OutputLayout();
  auto back = [&](LayoutBox& b) {
    // The far edge is scaled first and the width derived from it, so adjacent boxes still meet
    // after integer division. E.g. output 2560 and window 1280: x = 100, w = 641 gives x1 = 741 *
    // 1280 / 2560 = 370, x = 50 and w = 320.
    const int x1 = (b.x + b.w) * ww / ow, y1 = (b.y + b.h) * wh / oh;
    b.x = b.x * ww / ow;
    b.y = b.y * wh / oh;
    b.w = x1 - b.x;
    b.h = y1 - b.y;
  };
  back(l.content);
  back(l.strip);
  back(l.stage);
  return l;
}

// Output pixels per stage pixel, measured vertically: 2.0 when the stage box is twice kStageH
// tall, and 1.0 when the stage has no height.
float SdlWindow::StageScale() const {
  const StageLayout l = OutputLayout();
  return l.stage.h > 0 ? static_cast<float>(l.stage.h) / kStageH : 1.0f;
}

// sx and sy are stage coordinates. In a window the strip sits above the stage at negative y, so sy
// = -1 maps to the strip's last row, kStripHeight - 1. In full screen with the strip shown over
// the stage, the stage's top rows map straight onto the strip.
bool SdlWindow::OnStrip(int sx, int sy, int* stripX, int* stripY) const {
  if (sx < 0 || sx >= kStageW) return false;
  if (stripShown_ && sy < 0 && sy >= -StageLayout::kStripHeight) {
    *stripX = sx;
    *stripY = sy + StageLayout::kStripHeight;
    return true;
  }
  if (fullScreen_ && stripOverStage_ && sy >= 0 && sy < StageLayout::kStripHeight) {
    *stripX = sx;
    *stripY = sy;
    return true;
  }
  return false;
}

int SdlWindow::ToolbarButtonAt(int sx, int sy) const {
  int x = 0, y = 0;
  // -1 when the panel is disabled, the point is off the strip, or the button under it is disabled.
  if (!look_.panelEnabled || !OnStrip(sx, sy, &x, &y)) return -1;
  const int i = ToolbarStrip::ButtonAt(x, y, static_cast<int>(look_.buttons.size()));
  return i >= 0 && look_.buttons[static_cast<size_t>(i)].enabled ? i : -1;
}

// Any click on the strip is claimed (returns true), but only the left button starts a press; other
// buttons are swallowed.
bool SdlWindow::ToolbarDown(int sx, int sy, bool left) {
  int x = 0, y = 0;
  if (!OnStrip(sx, sy, &x, &y)) return false;
  if (left) {
    toolbarPress_ = true;
    SetLook(look_.hovered, ToolbarButtonAt(sx, sy));
  }
  return true;
}

bool SdlWindow::ToolbarUp(int sx, int sy, int* button) {
  // Returns false when no press began on the strip, so the release goes to the engine instead.
  if (!toolbarPress_) return false;
  *button = look_.pressed >= 0 && ToolbarButtonAt(sx, sy) == look_.pressed ? look_.pressed : -1;
  SetLook(look_.hovered, -1);
  toolbarPress_ = false;
  return true;
}

// Unlike SetPanel, this always forces a whole redraw, even when the same dialog is set again.
void SdlWindow::SetOverlay(const DialogUi* dialog) {
  overlay_ = dialog;
  whole_ = true;
}

void SdlWindow::SetPanel(const DialogUi* panel) {
  if (panel == panel_) return;
  panel_ = panel;
  whole_ = true;
}

void SdlWindow::SizeChanged() {
  // surfaceStale_ makes EnsureSurface rebuild the software renderer for the new surface size.
  surfaceStale_ = true;
  whole_ = true;
}

void SdlWindow::Flush() {
  // Keeps the window hidden and drawing nothing while it is not yet visible and changes_ reports
  // nothing presented.
  if (!visible_ && !changes_.anyPresented()) return;  // hidden until the engine's first frame
  const bool changed = TakeChanges();
  // A hidden window's first Draw is whole, and it also shows the window.
  if (changed || whole_ || !visible_) Draw(whole_ || !visible_);
}

void SdlWindow::Repaint() {
  // Changes are still taken so the stage texture is current before the whole redraw.
  TakeChanges();
  Draw(true);
}

// ImGui lays dialogs out in stage coordinates. The vertices are scaled into the box here, and each
// command is drawn with its own clip rectangle and texture.
void SdlWindow::DrawDialog(const DialogUi& dialog, const LayoutBox& box, AtlasTexture& atlas) {
  const ImDrawData* data = dialog.drawData();
  if (!data || !UploadAtlas(dialog, atlas)) return;
  const float sx = static_cast<float>(box.w) / kStageW, sy = static_cast<float>(box.h) / kStageH;
  for (int n = 0; n < data->CmdListsCount; ++n) {
    const ImDrawList* list = data->CmdLists[n];
    // xy_ is a member reused across lists and frames, so only positions are copied. Colours and
    // UVs are read in place from ImDrawVert.
    xy_.resize(static_cast<size_t>(list->VtxBuffer.Size) * 2);
    for (int i = 0; i < list->VtxBuffer.Size; ++i) {
      xy_[2 * i] = box.x + list->VtxBuffer[i].pos.x * sx;
      xy_[2 * i + 1] = box.y + list->VtxBuffer[i].pos.y * sy;
    }
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.UserCallback) continue;
      SDL_Texture* texture = atlas.texture;
      // Commands that name a dialog image draw with that image's texture; all others use the font
      // atlas. An image whose texture cannot be made is skipped.
      if (const Bitmap* image = dialog.ImageOf(cmd.TextureId)) {
        texture = ImageTexture(dialog, cmd.TextureId, *image);
        if (!texture) continue;
      }
      // Floor on the near edges and ceil on the far edges, so the scaled clip covers every partly
      // covered pixel.
      const int x0 = box.x + static_cast<int>(std::floor(cmd.ClipRect.x * sx));
      const int y0 = box.y + static_cast<int>(std::floor(cmd.ClipRect.y * sy));
      const int x1 = box.x + static_cast<int>(std::ceil(cmd.ClipRect.z * sx));
      const int y1 = box.y + static_cast<int>(std::ceil(cmd.ClipRect.w * sy));
      if (x1 <= x0 || y1 <= y0) continue;
      const SDL_Rect clip{x0, y0, x1 - x0, y1 - y0};
      SDL_RenderSetClipRect(renderer_, &clip);
      const ImDrawVert* v = list->VtxBuffer.Data + cmd.VtxOffset;
      // The vertex count runs from the command's VtxOffset to the end of the list, because its
      // indices are relative to that offset.
      SDL_RenderGeometryRaw(renderer_, texture, xy_.data() + 2 * cmd.VtxOffset, 2 * sizeof(float),
                            reinterpret_cast<const SDL_Color*>(&v->col), sizeof(ImDrawVert), &v->uv.x,
                            sizeof(ImDrawVert), list->VtxBuffer.Size - static_cast<int>(cmd.VtxOffset),
                            list->IdxBuffer.Data + cmd.IdxOffset, static_cast<int>(cmd.ElemCount), sizeof(ImDrawIdx));
    }
  }
  // Clears the clip so later drawing is not confined to the last command's rectangle.
  SDL_RenderSetClipRect(renderer_, nullptr);
}

void SdlWindow::ResetTexture() {
  // Only the stage texture is rebuilt here. The strip, atlas and image textures are recreated on
  // their next use because their pointers are now null.
  DestroyTextures();
  if (!CreateTexture()) DiagnosticF("sdl: cannot recreate the stage texture: %s", SDL_GetError());
  whole_ = true;
}

int SdlWindow::RefreshRate() {
  SDL_DisplayMode mode{};
  // 60 when there is no window or the display reports no rate.
  if (window_ && SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0) return mode.refresh_rate;
  return 60;
}

void SdlWindow::SetTitle(const char* sjisTitle) {
  // Titles arrive in Shift-JIS; a null title becomes an empty one.
  SDL_SetWindowTitle(window_, SjisToUtf8(sjisTitle ? sjisTitle : "").c_str());
}

void SdlWindow::Restore(const WindowGeometry& remembered) {
  std::vector<DisplayBounds> displays;
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_Rect r{};
    // Usable bounds are preferred and full bounds are the fallback. If both fail, an empty
    // rectangle is kept so list positions still match display indices.
    if (SDL_GetDisplayUsableBounds(i, &r) != 0 && SDL_GetDisplayBounds(i, &r) != 0) r = {};
    displays.push_back({r.x, r.y, r.w, r.h});
  }
  // Uses the same minimum size as CreateWindow.
  const auto g = ClampWindowGeometry(remembered, displays, kStageW / 4, (kStageH + StageLayout::kStripHeight) / 4);
  if (!g) return;
  SDL_SetWindowSize(window_, g->width, g->height);
  SDL_SetWindowPosition(window_, g->x, g->y);
  // placed_ stops a later SetPosition(-1, -1) from re-centring the restored window.
  placed_ = true;
  SizeChanged();
}

WindowGeometry SdlWindow::Geometry() const {
  WindowGeometry g;
  if (fullScreen_) {
    // In full screen this reports the saved windowed geometry, so what is remembered is the window
    // the player would return to.
    g = {saved_.x, saved_.y, saved_.w, saved_.h, 0};
  } else {
    SDL_GetWindowPosition(window_, &g.x, &g.y);
    SDL_GetWindowSize(window_, &g.width, &g.height);
  }
  // A failed display lookup (-1) is reported as display 0.
  g.display = std::max(0, SDL_GetWindowDisplayIndex(window_));
  return g;
}

void SdlWindow::SetPosition(int left, int top) {
  // A window put back where the player left it stays there.
  if (placed_ && left < 0 && top < 0) return;
  // A negative coordinate centres the window on that axis only.
  SDL_SetWindowPosition(window_, left < 0 ? SDL_WINDOWPOS_CENTERED : left, top < 0 ? SDL_WINDOWPOS_CENTERED : top);
}

bool SdlWindow::SetDisplayMode(DisplayMode mode) {
  if (mode == DisplayMode::Windowed) {
    LeaveFullScreen();
    return true;
  }
  return EnterFullScreen();
}

void SdlWindow::SetToolbar(const std::vector<ToolbarButton>& buttons, bool panelEnabled) {
  ToolbarStripLook look = look_;
  look.buttons = buttons;
  look.panelEnabled = panelEnabled;
  // Indices past the new button list are dropped, e.g. pressed = 5 with 3 buttons becomes -1.
  if (look.hovered >= static_cast<int>(buttons.size())) look.hovered = -1;
  if (look.pressed >= static_cast<int>(buttons.size())) look.pressed = -1;
  SetLook(look);
}

std::string SdlWindow::ToolbarCaption(int index) const {
  if (index < 0 || index >= static_cast<int>(look_.buttons.size())) return {};
  return look_.buttons[static_cast<size_t>(index)].caption;
}

void SdlWindow::ShowToolbarOverStage(bool shown) {
  if (shown == stripOverStage_) return;
  stripOverStage_ = shown;
  whole_ = true;
}

void SdlWindow::WarpPointer(int x, int y) {
  int wx = 0, wy = 0;
  // SDL warps in window coordinates, so the stage point goes through WindowLayout, not
  // OutputLayout.
  StageToWindow(WindowLayout(), x, y, &wx, &wy);
  SDL_WarpMouseInWindow(window_, wx, wy);
}

bool SdlWindow::CreateWindow(Uint32 flags, std::string* error) {
  // Created hidden (shown by the first Draw) and sized to hold the stage plus the strip at scale
  // 1.
  window_ = SDL_CreateWindow("kvengine", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kStageW,
                             kStageH + StageLayout::kStripHeight,
                             flags | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) {
    *error = std::string("cannot open the window: ") + SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, kStageW / 4, (kStageH + StageLayout::kStripHeight) / 4);
  return true;
}

// On every failure the renderer is destroyed again, so renderer_ is null and Open falls back to
// software.
bool SdlWindow::OpenAccelerated(bool insisted, std::string* why) {
  // No vsync: the engine paces its frames by the clock, and a present must
  // not stall a transition that updates the stage many times per frame.
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
  if (!renderer_) {
    *why = SDL_GetError();
    return false;
  }
  software_ = false;
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer_, &info);
  // Unless acceleration was insisted on, an OpenGL renderer whose GL reports a software rasteriser
  // is refused. The 6-character compare also matches names that begin with "opengl".
  if (!insisted && info.name && std::strncmp(info.name, "opengl", 6) == 0) {
    using GetStringFn = const unsigned char* (*)(unsigned int);
    constexpr unsigned int kGlRenderer = 0x1F01;
    auto getString = reinterpret_cast<GetStringFn>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
    if (name && IsSoftwareRasteriser(reinterpret_cast<const char*>(name))) {
      *why = std::string("OpenGL is ") + reinterpret_cast<const char*>(name);
      DestroyRenderer();
      return false;
    }
  }
  if (!CreateTexture()) {
    *why = std::string("no stage texture: ") + SDL_GetError();
    DestroyRenderer();
    return false;
  }
  return true;
}

// The software renderer draws into the window surface, which SDL replaces when the window is
// resized; surfaceStale_ tracks that.
bool SdlWindow::OpenSoftware() {
  // The window's pixels must be plain memory, not a texture of yet another
  // (OpenGL) renderer, which is what SDL would otherwise try first.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  software_ = true;
  surface_ = SDL_GetWindowSurface(window_);
  if (!surface_) return false;
  renderer_ = SDL_CreateSoftwareRenderer(surface_);
  if (!renderer_ || !CreateTexture()) {
    DestroyRenderer();
    return false;
  }
  surfaceStale_ = false;
  return true;
}

bool SdlWindow::EnsureSurface() {
  // The accelerated renderer follows the window size by itself and only needs to exist.
  if (!software_) return renderer_ != nullptr;
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  // The software renderer is rebuilt when its surface is stale or no longer matches the window
  // size. A rebuilt one starts blank, hence whole_.
  if (renderer_ && !surfaceStale_ && surface_ && surface_->w == w && surface_->h == h) return true;
  DestroyRenderer();
  if (!OpenSoftware()) {
    DiagnosticF("sdl: cannot draw into the resized window: %s", SDL_GetError());
    return false;
  }
  whole_ = true;
  return true;
}

void SdlWindow::DestroyTextures() {
  // The renderer owns every texture, so they must all go before it does; the nulls let the lazy
  // creators rebuild them.
  for (auto& [key, texture] : images_) SDL_DestroyTexture(texture);
  images_.clear();
  for (AtlasTexture* atlas : {&dialogAtlas_, &panelAtlas_}) {
    if (atlas->texture) SDL_DestroyTexture(atlas->texture);
    atlas->texture = nullptr;
  }
  if (stripTexture_) SDL_DestroyTexture(stripTexture_);
  stripTexture_ = nullptr;
  if (texture_) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
}

void SdlWindow::DestroyRenderer() {
  DestroyTextures();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
  surface_ = nullptr;
}

bool SdlWindow::CreateTexture() {
  // BGR24 is 3 bytes per pixel, which is why TakeChanges offsets rows by 3 * r.left.
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_BGR24, SDL_TEXTUREACCESS_STREAMING, kStageW, kStageH);
  if (!texture_) return false;
  SDL_SetTextureScaleMode(texture_, filter_ == ScaleFilter::Smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  // Filled from the shown bitmap at once, so a recreated texture matches the current picture
  // without waiting for new changes.
  SDL_UpdateTexture(texture_, nullptr, changes_.shown().Data(), changes_.shown().Stride());
  return true;
}

bool SdlWindow::TakeChanges() {
  // changed_ is kept for Draw's partial path.
  changed_ = changes_.Take();
  const Bitmap& shown = changes_.shown();
  for (const Rect& r : changed_) {
    // Without a texture nothing is uploaded, but the changes are still reported.
    if (!texture_) break;
    const SDL_Rect t{r.left, r.top, r.Width(), r.Height()};
    SDL_UpdateTexture(texture_, &t, shown.Row(r.top) + 3 * r.left, shown.Stride());
  }
  return !changed_.empty();
}

void SdlWindow::Draw(bool whole) {
  if (!visible_) {
    // Shown with its first frame; showing it exposes it, which is drawn whole.
    SDL_ShowWindow(window_);
    visible_ = true;
    whole = true;
  }
  if (!EnsureSurface()) return;
  if (whole_) whole = true;
  whole_ = false;
  const StageLayout l = OutputLayout();
  const SDL_Rect stage{l.stage.x, l.stage.y, l.stage.w, l.stage.h};
  // The strip over the stage's top in full screen is drawn with the whole window.
  if (whole || overlay_ || panel_ || !software_ || (fullScreen_ && stripOverStage_)) {
    DrawWhole(l);
    if (software_) {
      SDL_RenderFlush(renderer_);
      SDL_UpdateWindowSurface(window_);
    } else {
      SDL_RenderPresent(renderer_);
    }
    ++wholePresents_;
    presentedPixels_ += int64_t{kStageW} * kStageH;
    presents_.Record(1, int64_t{kStageW} * kStageH);
    return;
  }
  // Each changed rectangle, widened by a pixel for the scaling filter.
  windowRects_.clear();
  int64_t pixels = 0;
  for (const Rect& r : changed_) {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Widened by one stage pixel each way so linear filtering at the edges is redrawn too. E.g.
    // left 10..right 20 becomes 9..21, is mapped to the window, gains 1 on its far edge and is
    // clipped to the stage box.
    StageToWindow(l, std::max(0, r.left - 1), std::max(0, r.top - 1), &x0, &y0);
    StageToWindow(l, std::min(kStageW, r.right + 1), std::min(kStageH, r.bottom + 1), &x1, &y1);
    x0 = std::max(x0, stage.x);
    y0 = std::max(y0, stage.y);
    x1 = std::min(x1 + 1, stage.x + stage.w);
    y1 = std::min(y1 + 1, stage.y + stage.h);
    if (x1 <= x0 || y1 <= y0) continue;
    const SDL_Rect clip{x0, y0, x1 - x0, y1 - y0};
    SDL_RenderSetClipRect(renderer_, &clip);
    // The whole stage is copied, but the clip rectangle limits the drawing to this area.
    SDL_RenderCopy(renderer_, texture_, nullptr, &stage);
    windowRects_.push_back(clip);
    pixels += int64_t{r.Width()} * r.Height();
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
  // All rectangles fell outside the stage: nothing is presented or counted.
  if (windowRects_.empty()) return;
  SDL_RenderFlush(renderer_);
  // Only the touched window rectangles are pushed to the screen.
  SDL_UpdateWindowSurfaceRects(window_, windowRects_.data(), static_cast<int>(windowRects_.size()));
  presentedPixels_ += pixels;
  presents_.Record(static_cast<int>(windowRects_.size()), pixels);
}

void SdlWindow::DrawWhole(const StageLayout& l) {
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0xFF);
  SDL_RenderClear(renderer_);
  if (l.strip.h > 0) DrawStrip({l.strip.x, l.strip.y, l.strip.w, l.strip.h});
  const SDL_Rect stage{l.stage.x, l.stage.y, l.stage.w, l.stage.h};
  // The stage is dimmed under an overlay unless its form says not to; the colour mod is reset
  // right after the copy so nothing else is dimmed.
  if (overlay_ && (!overlay_->form() || overlay_->form()->DimsStage())) {
    const Uint8 dim = static_cast<Uint8>(std::min(255, DialogUi::kDimLevel));
    SDL_SetTextureColorMod(texture_, dim, dim, dim);
  }
  SDL_RenderCopy(renderer_, texture_, nullptr, &stage);
  SDL_SetTextureColorMod(texture_, 255, 255, 255);
  if (fullScreen_ && stripOverStage_) {
    // The strip's height scales with the stage and is rounded to the nearest pixel: a stage twice
    // kStageH tall gets twice kStripHeight.
    const int h = (StageLayout::kStripHeight * l.stage.h + kStageH / 2) / kStageH;
    DrawStrip({l.stage.x, l.stage.y, l.stage.w, h});
  }
  // An overlay takes precedence; the panel is not drawn while one is shown.
  if (overlay_) {
    DrawDialog(*overlay_, l.stage, dialogAtlas_);
  } else if (panel_) {
    DrawDialog(*panel_, l.stage, panelAtlas_);
  }
}

void SdlWindow::DrawStrip(const SDL_Rect& box) {
  if (box.w <= 0 || box.h <= 0) return;
  // The cached strip texture is repainted only when the box size or the look has changed.
  if (!stripTexture_ || stripW_ != box.w || stripH_ != box.h || !(stripLook_ == look_)) {
    if (stripTexture_) SDL_DestroyTexture(stripTexture_);
    const Bitmap picture = strip_.Paint(look_, box.w, box.h);
    stripTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_BGR24, SDL_TEXTUREACCESS_STATIC, box.w, box.h);
    if (!stripTexture_) return;
    SDL_UpdateTexture(stripTexture_, nullptr, picture.Data(), picture.Stride());
    stripW_ = box.w;
    stripH_ = box.h;
    stripLook_ = look_;
  }
  SDL_RenderCopy(renderer_, stripTexture_, nullptr, &box);
}

void SdlWindow::SetLook(const ToolbarStripLook& look) {
  if (look == look_) return;
  look_ = look;
  // A new look forces a repaint only while the strip is on screen.
  if (stripShown_ || (fullScreen_ && stripOverStage_)) whole_ = true;
}

void SdlWindow::SetLook(int hovered, int pressed) {
  ToolbarStripLook look = look_;
  look.hovered = hovered;
  look.pressed = pressed;
  SetLook(look);
}

// Full screen here is a borderless window covering the display's bounds, not an SDL full-screen
// mode. The windowed geometry is saved first, for LeaveFullScreen and Geometry.
bool SdlWindow::EnterFullScreen() {
  if (fullScreen_) return true;
  SDL_GetWindowPosition(window_, &saved_.x, &saved_.y);
  SDL_GetWindowSize(window_, &saved_.w, &saved_.h);
  const int display = SDL_GetWindowDisplayIndex(window_);
  SDL_Rect bounds{};
  if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0) {
    DiagnosticF("sdl: no full screen: %s", SDL_GetError());
    // On failure the window is put back, bordered, at the geometry just saved.
    RestoreGeometry();
    return false;
  }
  SDL_SetWindowBordered(window_, SDL_FALSE);
  SDL_SetWindowPosition(window_, bounds.x, bounds.y);
  SDL_SetWindowSize(window_, bounds.w, bounds.h);
  SDL_RaiseWindow(window_);
  fullScreen_ = true;
  // The strip is hidden in full screen until ShowToolbarOverStage brings it over the stage.
  stripShown_ = false;
  stripOverStage_ = false;
  SizeChanged();
  Repaint();
  return true;
}

void SdlWindow::LeaveFullScreen() {
  if (!fullScreen_) return;
  fullScreen_ = false;
  // Back in a window the strip is shown above the stage again.
  stripShown_ = true;
  stripOverStage_ = false;
  RestoreGeometry();
  SizeChanged();
  Repaint();
}

void SdlWindow::RestoreGeometry() {
  SDL_SetWindowBordered(window_, SDL_TRUE);
  SDL_SetWindowSize(window_, saved_.w, saved_.h);
  SDL_SetWindowPosition(window_, saved_.x, saved_.y);
}

SDL_DisplayMode SdlWindow::DesktopMode() const {
  SDL_DisplayMode mode{};
  // Falls back to the stage-plus-strip size when the desktop mode is unknown.
  if (SDL_GetDesktopDisplayMode(std::max(0, SDL_GetWindowDisplayIndex(window_)), &mode) != 0) {
    mode.w = kStageW;
    mode.h = kStageH + StageLayout::kStripHeight;
  }
  return mode;
}

SDL_Texture* SdlWindow::ImageTexture(const DialogUi& dialog, const void* id, const Bitmap& image) {
  // Image textures are cached by id; the whole cache is dropped when the dialog's imagesVersion
  // changes.
  if (imagesVersion_ != dialog.imagesVersion()) {
    for (auto& [key, texture] : images_) SDL_DestroyTexture(texture);
    images_.clear();
    imagesVersion_ = dialog.imagesVersion();
  }
  auto found = images_.find(id);
  if (found != images_.end()) return found->second;
  SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_BGR24, SDL_TEXTUREACCESS_STATIC,
                                           image.Width(), image.Height());
  // A failed texture is not cached, so it is tried again on the next draw.
  if (!texture) return nullptr;
  SDL_UpdateTexture(texture, nullptr, image.Data(), image.Stride());
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
  images_[id] = texture;
  return texture;
}

bool SdlWindow::UploadAtlas(const DialogUi& dialog, AtlasTexture& atlas) {
  // The upload is skipped while the texture exists and matches the dialog's atlas version.
  if (atlas.texture && atlas.version == dialog.atlasVersion()) return true;
  const int w = dialog.atlasWidth(), h = dialog.atlasHeight();
  if (!dialog.atlasPixels() || w <= 0 || h <= 0) return false;
  if (atlas.texture) SDL_DestroyTexture(atlas.texture);
  atlas.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, w, h);
  if (!atlas.texture) {
    DiagnosticF("sdl: cannot create the dialog font texture: %s", SDL_GetError());
    return false;
  }
  std::vector<uint32_t> rgba(static_cast<size_t>(w) * h);
  // The atlas holds one byte per pixel, used as alpha on white: e.g. 0x80 becomes 0x80FFFFFF,
  // which ABGR8888 reads as alpha 0x80.
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = 0x00FFFFFFu | (uint32_t{dialog.atlasPixels()[i]} << 24);
  SDL_UpdateTexture(atlas.texture, nullptr, rgba.data(), w * 4);
  SDL_SetTextureBlendMode(atlas.texture, SDL_BLENDMODE_BLEND);
  atlas.version = dialog.atlasVersion();
  return true;
}

}  // namespace kv
