#include "backends/sdl/sdl_backend.h"

#include <SDL.h>
#include <dirent.h>
#include <dlfcn.h>
#include <imgui.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "base/diag.h"
#include "base/sjis.h"
#include "base/bitmap.h"
#include "platform/audio_device.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/display.h"
#include "platform/event_source.h"
#include "platform/input.h"
#include "ui/modal_dialogs.h"
#include "backends/present_log.h"
#include "backends/sdl/renderer_choice.h"
#include "backends/sdl/screen_changes.h"
#include "backends/sdl/stage_layout.h"
#include "backends/session_recorder.h"
#include "backends/terminate_signal.h"
#include "ui/panel_first.h"
#include "ui/toolbar_strip.h"
#include "backends/sdl/window_geometry.h"

namespace kv {
namespace {

constexpr int kStageW = StageLayout::kStageWidth;
constexpr int kStageH = StageLayout::kStageHeight;


// SDL's global state: initialised first, shut down after everything else.
class SdlSession {
 public:
  SdlSession() = default;
  SdlSession(const SdlSession&) = delete;
  SdlSession& operator=(const SdlSession&) = delete;
  ~SdlSession() {
    if (started_) SDL_Quit();
  }

  bool Start(std::string* error) {
    // One window: its close box is a close request like any other, not an
    // SDL_QUIT on top of the window event (which would ask "End game?" twice).
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // A full-screen window stays up when another window takes the focus.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // SIGTERM, SIGINT and SIGHUP end the engine without a question; SDL would
    // turn them into a quit event, which asks "End game?".
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      *error = std::string("cannot start SDL video: ") + SDL_GetError();
      return false;
    }
    started_ = true;
    audioReady_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    // Game controllers are optional too; pads plugged in later arrive as
    // device events (SdlEvents opens them).
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) DiagnosticF("sdl: no game controllers (%s)", SDL_GetError());
    if (!audioReady_) DiagnosticF("sdl: no sound (%s)", SDL_GetError());
    return true;
  }

  bool AudioReady() const { return audioReady_; }

 private:
  bool started_ = false;
  bool audioReady_ = false;
};

class SdlClock final : public Clock {
 public:
  SdlClock() : startTicks_(SDL_GetTicks64()) {}

  int64_t NowMs() override { return static_cast<int64_t>(SDL_GetTicks64() - startTicks_); }

  void SleepUntil(int64_t ms) override {
    int64_t now = NowMs();
    if (now >= ms) return;
    // Whatever the engine presented reaches the screen before it rests, not
    // at the next pump: the first frame is not held back by a tick's pacing.
    if (beforeSleep_) {
      beforeSleep_();
      now = NowMs();
    }
    // SDL_Delay may wake a little early; go round until the moment is here.
    for (; now < ms; now = NowMs()) SDL_Delay(static_cast<Uint32>(ms - now));
  }

  void SetBeforeSleep(std::function<void()> hook) { beforeSleep_ = std::move(hook); }

 private:
  Uint64 startTicks_;
  std::function<void()> beforeSleep_;
};

// Looks at the machine for the renderer choice (renderer_choice.h).
RendererProbe ProbeGraphics(const std::string& setting) {
  RendererProbe probe;
  if (const char* v = std::getenv("KV_RENDERER")) probe.environment = v;
  probe.setting = setting;
  const char* forced = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  const char* gallium = std::getenv("GALLIUM_DRIVER");
  probe.softwareGlForced = (forced && *forced && std::strcmp(forced, "0") != 0 && std::strcmp(forced, "false") != 0) ||
                           (gallium && IsSoftwareGalliumDriver(gallium));
  // A GPU the process may use shows as a device node it can open.
  probe.graphicsDevice = ::access("/dev/nvidiactl", R_OK | W_OK) == 0;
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
  if (probe.graphicsDevice && driver && std::strcmp(driver, "x11") == 0) {
    void* x11 = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!x11) x11 = ::dlopen("libX11.so.6", RTLD_LAZY);
    if (x11) {
      using OpenFn = void* (*)(const char*);
      using QueryFn = int (*)(void*, const char*, int*, int*, int*);
      using CloseFn = int (*)(void*);
      auto open = reinterpret_cast<OpenFn>(::dlsym(x11, "XOpenDisplay"));
      auto query = reinterpret_cast<QueryFn>(::dlsym(x11, "XQueryExtension"));
      auto close = reinterpret_cast<CloseFn>(::dlsym(x11, "XCloseDisplay"));
      if (open && query && close) {
        if (void* display = open(nullptr)) {
          int op = 0, event = 0, error = 0;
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
  SdlWindow() : changes_(kStageW, kStageH) {}
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;
  ~SdlWindow() override {
    DestroyRenderer();
    if (window_) SDL_DestroyWindow(window_);
    if (presents_.count() > 0)
      DiagnosticF("sdl: %lld presents (%lld whole, %lld stage pixels)", static_cast<long long>(presents_.count()),
                  static_cast<long long>(wholePresents_), static_cast<long long>(presentedPixels_));
  }

  bool Open(const std::string& rendererSetting, ScaleFilter filter, std::string* error) {
    filter_ = filter;
    const RendererChoice choice = ChooseRenderer(ProbeGraphics(rendererSetting));
    // A window for OpenGL from the start: SDL would otherwise make the window
    // over for its OpenGL renderer.
    if (!CreateWindow(choice.kind == RendererKind::Accelerated ? SDL_WINDOW_OPENGL : 0, error)) return false;
    std::string why = choice.reason;
    if (choice.kind == RendererKind::Accelerated && !OpenAccelerated(choice.insisted, &why)) {
      DiagnosticF("sdl: no accelerated renderer (%s)", why.c_str());
      why = choice.insisted ? "the accelerated one failed" : why;
      // The software renderer draws into a plain window, not one made for
      // OpenGL. Nothing of it has been shown yet.
      if (SDL_GetWindowFlags(window_) & SDL_WINDOW_OPENGL) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        if (!CreateWindow(0, error)) return false;
      }
    }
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

  SDL_Window* Window() const { return window_; }
  Uint32 WindowId() const { return SDL_GetWindowID(window_); }
  bool StripShown() const { return stripShown_; }

  // The layout in output pixels, the ones the renderer draws (a high-density
  // screen has more of them than the window has points).
  StageLayout OutputLayout() const {
    int w = 0, h = 0;
    if (!renderer_ || SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) SDL_GetWindowSize(window_, &w, &h);
    return ComputeStageLayout(w, h, stripShown_, filter_);
  }

  // The layout in window coordinates, the ones mouse events use: the output
  // layout scaled back to window points.
  StageLayout WindowLayout() const {
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    if (!renderer_ || SDL_GetRendererOutputSize(renderer_, &ow, &oh) != 0 || ow <= 0 || oh <= 0 ||
        (ow == ww && oh == wh))
      return ComputeStageLayout(ww, wh, stripShown_, filter_);
    StageLayout l = OutputLayout();
    auto back = [&](LayoutBox& b) {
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

  // Output pixels per stage pixel (the renderer's, so high-density screens count).
  float StageScale() const {
    const StageLayout l = OutputLayout();
    return l.stage.h > 0 ? static_cast<float>(l.stage.h) / kStageH : 1.0f;
  }

  // --- The toolbar strip's input. Positions are stage coordinates.
  // The natural strip position under a stage position, when the strip is there.
  bool OnStrip(int sx, int sy, int* stripX, int* stripY) const {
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
  // The enabled button under a stage position, or -1.
  int ToolbarButtonAt(int sx, int sy) const {
    int x = 0, y = 0;
    if (!look_.panelEnabled || !OnStrip(sx, sy, &x, &y)) return -1;
    const int i = ToolbarStrip::ButtonAt(x, y, static_cast<int>(look_.buttons.size()));
    return i >= 0 && look_.buttons[static_cast<size_t>(i)].enabled ? i : -1;
  }
  void ToolbarHover(int sx, int sy) { SetLook(ToolbarButtonAt(sx, sy), look_.pressed); }
  // A press on the strip: true when the strip takes it (it never reaches the
  // stage). A left press holds the button under it down.
  bool ToolbarDown(int sx, int sy, bool left) {
    int x = 0, y = 0;
    if (!OnStrip(sx, sy, &x, &y)) return false;
    if (left) {
      toolbarPress_ = true;
      SetLook(look_.hovered, ToolbarButtonAt(sx, sy));
    }
    return true;
  }
  // The release of a press the strip took: the button when it is let go on it.
  bool ToolbarUp(int sx, int sy, int* button) {
    if (!toolbarPress_) return false;
    *button = look_.pressed >= 0 && ToolbarButtonAt(sx, sy) == look_.pressed ? look_.pressed : -1;
    SetLook(look_.hovered, -1);
    toolbarPress_ = false;
    return true;
  }


  // While a dialog is up the stage is drawn dimmed with the dialog over it.
  void SetOverlay(const DialogUi* dialog) {
    overlay_ = dialog;
    whole_ = true;
  }
  // A panel over the undimmed stage (the developer overlay), hidden while a
  // dialog is up; nullptr takes it away.
  void SetPanel(const DialogUi* panel) {
    if (panel == panel_) return;
    panel_ = panel;
    whole_ = true;
  }

  // The window needs drawing whole at the next pump (uncovered, resized).
  void MarkDirty() { whole_ = true; }
  // The window changed size: the software renderer's pixels go with it.
  void SizeChanged() {
    surfaceStale_ = true;
    whole_ = true;
  }
  // Draws the window now if anything on it changed since it was last drawn.
  void Flush() {
    if (!visible_ && !changes_.anyPresented()) return;  // hidden until the engine's first frame
    const bool changed = TakeChanges();
    if (changed || whole_ || !visible_) Draw(whole_ || !visible_);
  }
  // Draws the whole window now.
  void Repaint() {
    TakeChanges();
    Draw(true);
  }

  // The dialog's triangles, scaled from stage pixels into the stage's box.
  void DrawDialog(const DialogUi& dialog, const LayoutBox& box, AtlasTexture& atlas) {
    const ImDrawData* data = dialog.drawData();
    if (!data || !UploadAtlas(dialog, atlas)) return;
    const float sx = static_cast<float>(box.w) / kStageW, sy = static_cast<float>(box.h) / kStageH;
    for (int n = 0; n < data->CmdListsCount; ++n) {
      const ImDrawList* list = data->CmdLists[n];
      xy_.resize(static_cast<size_t>(list->VtxBuffer.Size) * 2);
      for (int i = 0; i < list->VtxBuffer.Size; ++i) {
        xy_[2 * i] = box.x + list->VtxBuffer[i].pos.x * sx;
        xy_[2 * i + 1] = box.y + list->VtxBuffer[i].pos.y * sy;
      }
      for (const ImDrawCmd& cmd : list->CmdBuffer) {
        if (cmd.UserCallback) continue;
        SDL_Texture* texture = atlas.texture;
        if (const Bitmap* image = dialog.ImageOf(cmd.TextureId)) {
          texture = ImageTexture(dialog, cmd.TextureId, *image);
          if (!texture) continue;
        }
        const int x0 = box.x + static_cast<int>(std::floor(cmd.ClipRect.x * sx));
        const int y0 = box.y + static_cast<int>(std::floor(cmd.ClipRect.y * sy));
        const int x1 = box.x + static_cast<int>(std::ceil(cmd.ClipRect.z * sx));
        const int y1 = box.y + static_cast<int>(std::ceil(cmd.ClipRect.w * sy));
        if (x1 <= x0 || y1 <= y0) continue;
        const SDL_Rect clip{x0, y0, x1 - x0, y1 - y0};
        SDL_RenderSetClipRect(renderer_, &clip);
        const ImDrawVert* v = list->VtxBuffer.Data + cmd.VtxOffset;
        SDL_RenderGeometryRaw(renderer_, texture, xy_.data() + 2 * cmd.VtxOffset, 2 * sizeof(float),
                              reinterpret_cast<const SDL_Color*>(&v->col), sizeof(ImDrawVert), &v->uv.x,
                              sizeof(ImDrawVert), list->VtxBuffer.Size - static_cast<int>(cmd.VtxOffset),
                              list->IdxBuffer.Data + cmd.IdxOffset, static_cast<int>(cmd.ElemCount), sizeof(ImDrawIdx));
      }
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
  }

  // The renderer lost its textures (a graphics driver reset): they are made
  // again from what the screen showed.
  void ResetTexture() {
    DestroyTextures();
    if (!CreateTexture()) DiagnosticF("sdl: cannot recreate the stage texture: %s", SDL_GetError());
    whole_ = true;
  }

  // Display
  void Present(const Bitmap& stage, const Rect& area) override { changes_.Present(stage, area); }

  int RefreshRate() override {
    SDL_DisplayMode mode{};
    if (window_ && SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0) return mode.refresh_rate;
    return 60;
  }

  void SetTitle(const char* sjisTitle) override {
    SDL_SetWindowTitle(window_, SjisToUtf8(sjisTitle ? sjisTitle : "").c_str());
  }

  // Puts the window where it was last time, clamped to the displays there
  // are now.
  void Restore(const WindowGeometry& remembered) {
    std::vector<DisplayBounds> displays;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
      SDL_Rect r{};
      if (SDL_GetDisplayUsableBounds(i, &r) != 0 && SDL_GetDisplayBounds(i, &r) != 0) r = {};
      displays.push_back({r.x, r.y, r.w, r.h});
    }
    const auto g = ClampWindowGeometry(remembered, displays, kStageW / 4, (kStageH + StageLayout::kStripHeight) / 4);
    if (!g) return;
    SDL_SetWindowSize(window_, g->width, g->height);
    SDL_SetWindowPosition(window_, g->x, g->y);
    placed_ = true;
    SizeChanged();
  }

  // The window's place and size (those before full screen while it is on).
  WindowGeometry Geometry() const {
    WindowGeometry g;
    if (fullScreen_) {
      g = {saved_.x, saved_.y, saved_.w, saved_.h, 0};
    } else {
      SDL_GetWindowPosition(window_, &g.x, &g.y);
      SDL_GetWindowSize(window_, &g.width, &g.height);
    }
    g.display = std::max(0, SDL_GetWindowDisplayIndex(window_));
    return g;
  }

  void SetPosition(int left, int top) override {
    // A window put back where the player left it stays there.
    if (placed_ && left < 0 && top < 0) return;
    SDL_SetWindowPosition(window_, left < 0 ? SDL_WINDOWPOS_CENTERED : left, top < 0 ? SDL_WINDOWPOS_CENTERED : top);
  }

  // Full screen is the desktop's own mode: the window loses its border and
  // covers the display it is on, and the stage is scaled into it with its
  // aspect kept (black bars). The display's video mode never changes, so
  // leaving full screen, or a crash, leaves the desktop as it was. Both
  // full-screen modes of the settings come out the same. Leaving puts the
  // window back exactly where it was and as large as it was.
  bool SetDisplayMode(DisplayMode mode) override {
    if (mode == DisplayMode::Windowed) {
      LeaveFullScreen();
      return true;
    }
    return EnterFullScreen();
  }

  void SetToolbar(const std::vector<ToolbarButton>& buttons, bool panelEnabled) override {
    ToolbarStripLook look = look_;
    look.buttons = buttons;
    look.panelEnabled = panelEnabled;
    if (look.hovered >= static_cast<int>(buttons.size())) look.hovered = -1;
    if (look.pressed >= static_cast<int>(buttons.size())) look.pressed = -1;
    SetLook(look);
  }

  // A toolbar button's caption (Shift-JIS), "" for none.
  std::string ToolbarCaption(int index) const {
    if (index < 0 || index >= static_cast<int>(look_.buttons.size())) return {};
    return look_.buttons[static_cast<size_t>(index)].caption;
  }

  void ShowToolbarOverStage(bool shown) override {
    if (shown == stripOverStage_) return;
    stripOverStage_ = shown;
    whole_ = true;
  }

  void WarpPointer(int x, int y) override {
    int wx = 0, wy = 0;
    StageToWindow(WindowLayout(), x, y, &wx, &wy);
    SDL_WarpMouseInWindow(window_, wx, wy);
  }

  int DesktopWidth() override { return DesktopMode().w; }
  int DesktopHeight() override { return DesktopMode().h; }

 private:
  bool CreateWindow(Uint32 flags, std::string* error) {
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

  // The accelerated renderer, unless it turns out to be a software
  // rasteriser behind OpenGL (then nothing is gained by it).
  bool OpenAccelerated(bool insisted, std::string* why) {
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

  // SDL's software renderer drawing straight into the window's pixels.
  bool OpenSoftware() {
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

  // The software renderer follows the window's pixels, which SDL replaces
  // when the window changes size.
  bool EnsureSurface() {
    if (!software_) return renderer_ != nullptr;
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    if (renderer_ && !surfaceStale_ && surface_ && surface_->w == w && surface_->h == h) return true;
    DestroyRenderer();
    if (!OpenSoftware()) {
      DiagnosticF("sdl: cannot draw into the resized window: %s", SDL_GetError());
      return false;
    }
    whole_ = true;
    return true;
  }

  void DestroyTextures() {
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

  void DestroyRenderer() {
    DestroyTextures();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    surface_ = nullptr;
  }

  // The stage texture, holding what the screen shows.
  bool CreateTexture() {
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_BGR24, SDL_TEXTUREACCESS_STREAMING, kStageW, kStageH);
    if (!texture_) return false;
    SDL_SetTextureScaleMode(texture_, filter_ == ScaleFilter::Smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    SDL_UpdateTexture(texture_, nullptr, changes_.shown().Data(), changes_.shown().Stride());
    return true;
  }

  // Brings the texture up to date where what was presented differs from
  // what the screen shows; `changed_` gets those stage rectangles. True when
  // any differs.
  bool TakeChanges() {
    changed_ = changes_.Take();
    const Bitmap& shown = changes_.shown();
    for (const Rect& r : changed_) {
      if (!texture_) break;
      const SDL_Rect t{r.left, r.top, r.Width(), r.Height()};
      SDL_UpdateTexture(texture_, &t, shown.Row(r.top) + 3 * r.left, shown.Stride());
    }
    return !changed_.empty();
  }

  // Draws the window: whole, or only over the changed stage rectangles.
  void Draw(bool whole) {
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
      StageToWindow(l, std::max(0, r.left - 1), std::max(0, r.top - 1), &x0, &y0);
      StageToWindow(l, std::min(kStageW, r.right + 1), std::min(kStageH, r.bottom + 1), &x1, &y1);
      x0 = std::max(x0, stage.x);
      y0 = std::max(y0, stage.y);
      x1 = std::min(x1 + 1, stage.x + stage.w);
      y1 = std::min(y1 + 1, stage.y + stage.h);
      if (x1 <= x0 || y1 <= y0) continue;
      const SDL_Rect clip{x0, y0, x1 - x0, y1 - y0};
      SDL_RenderSetClipRect(renderer_, &clip);
      SDL_RenderCopy(renderer_, texture_, nullptr, &stage);
      windowRects_.push_back(clip);
      pixels += int64_t{r.Width()} * r.Height();
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    if (windowRects_.empty()) return;
    SDL_RenderFlush(renderer_);
    SDL_UpdateWindowSurfaceRects(window_, windowRects_.data(), static_cast<int>(windowRects_.size()));
    presentedPixels_ += pixels;
    presents_.Record(static_cast<int>(windowRects_.size()), pixels);
  }

  // Strip, stage and dialog, all of the window.
  void DrawWhole(const StageLayout& l) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0xFF);
    SDL_RenderClear(renderer_);
    if (l.strip.h > 0) DrawStrip({l.strip.x, l.strip.y, l.strip.w, l.strip.h});
    const SDL_Rect stage{l.stage.x, l.stage.y, l.stage.w, l.stage.h};
    if (overlay_ && (!overlay_->form() || overlay_->form()->DimsStage())) {
      const Uint8 dim = static_cast<Uint8>(std::min(255, DialogUi::kDimLevel));
      SDL_SetTextureColorMod(texture_, dim, dim, dim);
    }
    SDL_RenderCopy(renderer_, texture_, nullptr, &stage);
    SDL_SetTextureColorMod(texture_, 255, 255, 255);
    if (fullScreen_ && stripOverStage_) {
      const int h = (StageLayout::kStripHeight * l.stage.h + kStageH / 2) / kStageH;
      DrawStrip({l.stage.x, l.stage.y, l.stage.w, h});
    }
    if (overlay_) {
      DrawDialog(*overlay_, l.stage, dialogAtlas_);
    } else if (panel_) {
      DrawDialog(*panel_, l.stage, panelAtlas_);
    }
  }

  // The strip's picture, painted at the size it is shown (sharp captions).
  void DrawStrip(const SDL_Rect& box) {
    if (box.w <= 0 || box.h <= 0) return;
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

  void SetLook(const ToolbarStripLook& look) {
    if (look == look_) return;
    look_ = look;
    if (stripShown_ || (fullScreen_ && stripOverStage_)) whole_ = true;
  }
  void SetLook(int hovered, int pressed) {
    ToolbarStripLook look = look_;
    look.hovered = hovered;
    look.pressed = pressed;
    SetLook(look);
  }

  bool EnterFullScreen() {
    if (fullScreen_) return true;
    SDL_GetWindowPosition(window_, &saved_.x, &saved_.y);
    SDL_GetWindowSize(window_, &saved_.w, &saved_.h);
    const int display = SDL_GetWindowDisplayIndex(window_);
    SDL_Rect bounds{};
    if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0) {
      DiagnosticF("sdl: no full screen: %s", SDL_GetError());
      RestoreGeometry();
      return false;
    }
    SDL_SetWindowBordered(window_, SDL_FALSE);
    SDL_SetWindowPosition(window_, bounds.x, bounds.y);
    SDL_SetWindowSize(window_, bounds.w, bounds.h);
    SDL_RaiseWindow(window_);
    fullScreen_ = true;
    stripShown_ = false;
    stripOverStage_ = false;
    SizeChanged();
    Repaint();
    return true;
  }

  void LeaveFullScreen() {
    if (!fullScreen_) return;
    fullScreen_ = false;
    stripShown_ = true;
    stripOverStage_ = false;
    RestoreGeometry();
    SizeChanged();
    Repaint();
  }

  // The window as it was before full screen: border, size, then place.
  void RestoreGeometry() {
    SDL_SetWindowBordered(window_, SDL_TRUE);
    SDL_SetWindowSize(window_, saved_.w, saved_.h);
    SDL_SetWindowPosition(window_, saved_.x, saved_.y);
  }

  SDL_DisplayMode DesktopMode() const {
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(std::max(0, SDL_GetWindowDisplayIndex(window_)), &mode) != 0) {
      mode.w = kStageW;
      mode.h = kStageH + StageLayout::kStripHeight;
    }
    return mode;
  }

  void SetColour(SDL_Color c) { SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a); }

  // A form's picture as a texture, made again when the form set new pictures.
  SDL_Texture* ImageTexture(const DialogUi& dialog, const void* id, const Bitmap& image) {
    if (imagesVersion_ != dialog.imagesVersion()) {
      for (auto& [key, texture] : images_) SDL_DestroyTexture(texture);
      images_.clear();
      imagesVersion_ = dialog.imagesVersion();
    }
    auto found = images_.find(id);
    if (found != images_.end()) return found->second;
    SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_BGR24, SDL_TEXTUREACCESS_STATIC,
                                             image.Width(), image.Height());
    if (!texture) return nullptr;
    SDL_UpdateTexture(texture, nullptr, image.Data(), image.Stride());
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    images_[id] = texture;
    return texture;
  }

  // The dialog font atlas as a white texture with the glyphs' coverage as
  // alpha, uploaded again whenever the dialogs rebuilt it.
  bool UploadAtlas(const DialogUi& dialog, AtlasTexture& atlas) {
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
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = 0x00FFFFFFu | (uint32_t{dialog.atlasPixels()[i]} << 24);
    SDL_UpdateTexture(atlas.texture, nullptr, rgba.data(), w * 4);
    SDL_SetTextureBlendMode(atlas.texture, SDL_BLENDMODE_BLEND);
    atlas.version = dialog.atlasVersion();
    return true;
  }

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

KeyModifiers ModifiersOf(Uint16 sdlMods) {
  KeyModifiers m;
  m.shift = (sdlMods & KMOD_SHIFT) != 0;
  m.ctrl = (sdlMods & KMOD_CTRL) != 0;
  m.alt = (sdlMods & KMOD_ALT) != 0;
  return m;
}

// The engine's key code for an SDL key, or 0 for keys the engine has no use for.
int KeyCodeOf(SDL_Keycode sym) {
  if (sym >= SDLK_a && sym <= SDLK_z) return 'A' + (sym - SDLK_a);
  if (sym >= SDLK_0 && sym <= SDLK_9) return '0' + (sym - SDLK_0);
  if (sym >= SDLK_F1 && sym <= SDLK_F12) return key::F1 + (sym - SDLK_F1);
  switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return key::Return;
    case SDLK_ESCAPE: return key::Escape;
    case SDLK_SPACE: return key::Space;
    case SDLK_TAB: return key::Tab;
    case SDLK_BACKSPACE: return key::Backspace;
    case SDLK_LEFT: return key::Left;
    case SDLK_UP: return key::Up;
    case SDLK_RIGHT: return key::Right;
    case SDLK_DOWN: return key::Down;
    case SDLK_BACKQUOTE: return key::Backquote;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return key::Shift;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return key::Ctrl;
    default: return 0;
  }
}

// Keys that also type a control character. The games' key-press handlers act
// on Enter, Backspace and Escape as characters, but SDL's text input never
// carries control characters, so they are made here after the key-down.
char ControlCharOf(int keyCode) {
  switch (keyCode) {
    case key::Return: return '\r';
    case key::Backspace: return '\b';
    case key::Escape: return '\x1b';
    case key::Tab: return '\t';
    default: return 0;
  }
}

std::optional<PadButton> PadButtonOf(Uint8 sdlButton) {
  switch (sdlButton) {
    case SDL_CONTROLLER_BUTTON_A: return PadButton::A;
    case SDL_CONTROLLER_BUTTON_B: return PadButton::B;
    case SDL_CONTROLLER_BUTTON_X: return PadButton::X;
    case SDL_CONTROLLER_BUTTON_Y: return PadButton::Y;
    case SDL_CONTROLLER_BUTTON_BACK: return PadButton::Back;
    case SDL_CONTROLLER_BUTTON_GUIDE: return PadButton::Guide;
    case SDL_CONTROLLER_BUTTON_START: return PadButton::Start;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return PadButton::LeftStick;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return PadButton::RightStick;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return PadButton::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return PadButton::RightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadButton::DpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadButton::DpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadButton::DpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadButton::DpadRight;
    default: return std::nullopt;
  }
}

bool ButtonOf(Uint8 sdlButton, MouseButton* out) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: *out = MouseButton::Left; return true;
    case SDL_BUTTON_RIGHT: *out = MouseButton::Right; return true;
    case SDL_BUTTON_MIDDLE: *out = MouseButton::Middle; return true;
    default: return false;
  }
}

// Length of the UTF-8 sequence that starts with `lead` (1 for stray bytes,
// which the conversion then replaces).
size_t Utf8Length(uint8_t lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  return 1;
}

class SdlEvents final : public EventSource {
 public:
  // `lockstep` and `recorder` are set together when the session is recorded.
  SdlEvents(SdlWindow& window, Clock& clock, LockstepClock* lockstep = nullptr, SessionRecorder* recorder = nullptr)
      : window_(window), clock_(clock), timer_(clock.NowMs()), lockstep_(lockstep), recorder_(recorder) {
    mods_ = ModifiersOf(static_cast<Uint16>(SDL_GetModState()));
    InstallTerminateHandlers();
    signalsSeen_ = TerminateSignalCount();
    SDL_StartTextInput();
  }
  ~SdlEvents() override {
    SDL_StopTextInput();
    for (SDL_GameController* pad : pads_) SDL_GameControllerClose(pad);
  }

  // The UI layer that sees pointer and key events before the engine.
  void OfferFirstTo(Dialogs& dialogs) { panel_ = &dialogs; }

  void PumpEvents(InputSink& target) override {
    PanelFirst engineSink(panel_, target);
    // A recorded session takes input only at the first pump of each
    // millisecond: its replay hands an event to the first pump that reaches
    // the event's time (session_recorder.h).
    bool takeInput = true;
    std::optional<RecordingSink> recording;
    if (recorder_) {
      const int64_t now = clock_.NowMs();
      takeInput = now != lastPumpMs_;
      lastPumpMs_ = now;
      recording.emplace(*recorder_, clock_, engineSink, [this](int i) { return window_.ToolbarCaption(i); });
    }
    InputSink& sink = recording ? static_cast<InputSink&>(*recording) : engineSink;
    // Take what is queued now; events that arrive while the handlers run
    // wait for the next pump, so a stream of mouse moves cannot keep the
    // engine in here.
    bool exposed = false;
    if (takeInput) {
      SDL_PumpEvents();
      SDL_Event e;
      while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) Dispatch(e, sink, &exposed);
    }
    if (exposed) {
      window_.MarkDirty();
      sink.OnExpose();
    }
    if (const uint32_t signals = TerminateSignalCount(); takeInput && signals != signalsSeen_) {
      signalsSeen_ = signals;
      sink.OnTerminate();
    }
    if (timer_.Due(clock_.NowMs())) sink.OnTimer();
    // Everything presented since the last pump, by the engine's tick or by
    // the handlers above, reaches the screen in one go.
    window_.Flush();
  }

  // Sleeps until an event arrives or the next timer tick is due, whichever
  // comes first (a signal ends the wait early too).
  void WaitForEvent() {
    if (lockstep_) {
      // The virtual time moves on to the real one as the wait ends, but not
      // past the tick, so a replay sees the tick and the event in this order.
      const int64_t due = timer_.NextDueMs();
      const int64_t wait = due - lockstep_->RealNowMs();
      if (wait > 0) SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min<int64_t>(wait, TimerSchedule::kPeriodMs)));
      lockstep_->CatchUp(due);
      return;
    }
    const int64_t wait = timer_.NextDueMs() - clock_.NowMs();
    if (wait > 0) SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min<int64_t>(wait, TimerSchedule::kPeriodMs)));
  }

 private:
  void Dispatch(const SDL_Event& e, InputSink& sink, bool* exposed) {
    switch (e.type) {
      case SDL_QUIT:
        sink.OnCloseRequest();
        break;
      case SDL_WINDOWEVENT:
        if (e.window.windowID != window_.WindowId()) break;
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE: sink.OnCloseRequest(); break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            mods_ = ModifiersOf(static_cast<Uint16>(SDL_GetModState()));
            sink.OnFocusChange(true);
            break;
          // SDL lets go of every held key (key-up events) when the focus
          // leaves, so a Ctrl skip ends with it.
          case SDL_WINDOWEVENT_FOCUS_LOST: sink.OnFocusChange(false); break;
          case SDL_WINDOWEVENT_EXPOSED: *exposed = true; break;
          case SDL_WINDOWEVENT_RESIZED:
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            window_.SizeChanged();
            *exposed = true;
            break;
          default: break;
        }
        break;
      case SDL_RENDER_DEVICE_RESET:
        window_.ResetTexture();
        *exposed = true;
        break;
      case SDL_RENDER_TARGETS_RESET:
        *exposed = true;
        break;
      case SDL_MOUSEMOTION:
        ToStage(e.motion.x, e.motion.y);
        window_.ToolbarHover(mouseX_, mouseY_);
        sink.OnMouseMove(mouseX_, mouseY_, mods_);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        MouseButton button;
        if (!ButtonOf(e.button.button, &button)) break;
        ToStage(e.button.x, e.button.y);
        if (e.type == SDL_MOUSEBUTTONDOWN) {
          // Presses on the toolbar strip are the strip's: a left press holds
          // a button down, its release on the same button presses it.
          if (window_.ToolbarDown(mouseX_, mouseY_, button == MouseButton::Left)) break;
          sink.OnMouseDown(button, mouseX_, mouseY_, mods_);
        } else {
          int pressed = -1;
          if (button == MouseButton::Left && window_.ToolbarUp(mouseX_, mouseY_, &pressed)) {
            if (pressed >= 0) sink.OnToolbarButton(pressed);
            break;
          }
          sink.OnMouseUp(button, mouseX_, mouseY_, mods_);
        }
        break;
      }
      case SDL_MOUSEWHEEL: {
        const int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        if (notches != 0) sink.OnWheel(notches * 120, mouseX_, mouseY_, mods_);
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        mods_ = ModifiersOf(e.key.keysym.mod);
        const int code = KeyCodeOf(e.key.keysym.sym);
        if (code == 0) break;
        if (e.type == SDL_KEYUP) {
          sink.OnKeyUp(code, mods_);
          break;
        }
        // A held Shift or Ctrl is one press: Ctrl skips while held and Shift
        // toggles auto mode, so the keyboard's repeats must not toggle them.
        if (e.key.repeat && (code == key::Shift || code == key::Ctrl)) break;
        sink.OnKeyDown(code, mods_);
        // Alt+Enter is a command (full screen), not a typed Return.
        if (char c = ControlCharOf(code); c && !mods_.alt) sink.OnChar(std::string(1, c));
        break;
      }
      case SDL_CONTROLLERDEVICEADDED:
        // Pads present at the start arrive here too.
        if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
          pads_.push_back(pad);
          DiagnosticF("sdl: game controller \"%s\"", SDL_GameControllerName(pad));
        }
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        for (size_t i = 0; i < pads_.size(); ++i) {
          if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pads_[i])) != e.cdevice.which) continue;
          SDL_GameControllerClose(pads_[i]);
          pads_.erase(pads_.begin() + static_cast<std::ptrdiff_t>(i));
          // Whatever it held is let go (a held skip ends).
          for (int b = 0; b < static_cast<int>(PadButton::kCount); ++b)
            if (padDown_[b]) {
              padDown_[b] = false;
              sink.OnPadButton(static_cast<PadButton>(b), false);
            }
          break;
        }
        break;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
        if (auto button = PadButtonOf(e.cbutton.button)) PadButtonChanged(*button, e.type == SDL_CONTROLLERBUTTONDOWN, sink);
        break;
      case SDL_CONTROLLERAXISMOTION:
        switch (e.caxis.axis) {
          case SDL_CONTROLLER_AXIS_LEFTX: sink.OnPadAxis(PadAxis::LeftX, e.caxis.value); break;
          case SDL_CONTROLLER_AXIS_LEFTY: sink.OnPadAxis(PadAxis::LeftY, e.caxis.value); break;
          case SDL_CONTROLLER_AXIS_RIGHTX: sink.OnPadAxis(PadAxis::RightX, e.caxis.value); break;
          case SDL_CONTROLLER_AXIS_RIGHTY: sink.OnPadAxis(PadAxis::RightY, e.caxis.value); break;
          // The triggers are buttons here: pressed past a third of their
          // travel, let go below a sixth (so a resting finger does not flicker).
          case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
          case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: {
            const PadButton b = e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT ? PadButton::LeftTrigger
                                                                              : PadButton::RightTrigger;
            const bool held = padDown_[static_cast<int>(b)];
            if (!held && e.caxis.value > 32767 / 3) PadButtonChanged(b, true, sink);
            if (held && e.caxis.value < 32767 / 6) PadButtonChanged(b, false, sink);
            break;
          }
          default: break;
        }
        break;
      case SDL_TEXTINPUT: {
        const std::string_view text(e.text.text, strnlen(e.text.text, sizeof e.text.text));
        for (size_t i = 0; i < text.size();) {
          const size_t n = std::min(Utf8Length(static_cast<uint8_t>(text[i])), text.size() - i);
          const std::string sjis = Utf8ToSjis(text.substr(i, n));
          if (!sjis.empty()) sink.OnChar(sjis);
          i += n;
        }
        break;
      }
      default:
        break;
    }
  }

  void ToStage(int wx, int wy) { WindowToStage(window_.WindowLayout(), wx, wy, &mouseX_, &mouseY_); }

  void PadButtonChanged(PadButton button, bool down, InputSink& sink) {
    bool& held = padDown_[static_cast<int>(button)];
    if (held == down) return;
    held = down;
    sink.OnPadButton(button, down);
  }

  std::vector<SDL_GameController*> pads_;
  bool padDown_[static_cast<int>(PadButton::kCount)] = {};

  SdlWindow& window_;
  Clock& clock_;
  TimerSchedule timer_;
  LockstepClock* lockstep_;
  SessionRecorder* recorder_;
  int64_t lastPumpMs_ = -1;
  Dialogs* panel_ = nullptr;
  KeyModifiers mods_;
  int mouseX_ = 0, mouseY_ = 0;
  uint32_t signalsSeen_ = 0;
};

// The dialogs in the game window: the stage dimmed, the dialog over it. The
// loop draws only when the dialog's picture changed (or the window needs it)
// and otherwise sleeps in SDL until an event or the next timer tick.
class SdlDialogs final : public ModalDialogs {
 public:
  SdlDialogs(SdlWindow& window, SdlEvents& events) : window_(window), events_(events) {}

 protected:
  void PanelChanged() override {
    DialogUi* p = panel();
    window_.SetPanel(p);
    if (!p) return;
    p->SetPixelScale(window_.StageScale());
    if (p->TakeChanged()) window_.MarkDirty();
  }

  void RunModal() override {
    DialogUi& dialog = ui();
    window_.SetOverlay(&dialog);
    dialog.SetPixelScale(window_.StageScale());
    dialog.TakeChanged();
    window_.Repaint();
    PlaceInputMethod(dialog);
    while (!dialog.answer()) {
      dialog.SetNowMs(static_cast<int64_t>(SDL_GetTicks64()));
      events_.PumpEvents(router());
      if (dialog.answer()) break;
      dialog.SetPixelScale(window_.StageScale());
      if (dialog.TakeChanged()) window_.MarkDirty();
      window_.Flush();
      events_.WaitForEvent();
    }
    window_.SetOverlay(nullptr);
    window_.Flush();
  }

 private:
  // An input method's candidate list opens under the text field.
  void PlaceInputMethod(const DialogUi& dialog) {
    const Rect f = dialog.FieldRect();
    if (f.Width() <= 0) return;
    const StageLayout l = window_.WindowLayout();
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    StageToWindow(l, f.left, f.top, &x0, &y0);
    StageToWindow(l, f.right, f.bottom, &x1, &y1);
    SDL_Rect r{x0, y0, x1 - x0, y1 - y0};
    SDL_SetTextInputRect(&r);
  }

  SdlWindow& window_;
  SdlEvents& events_;
};

class SdlAudio final : public AudioDevice {
 public:
  explicit SdlAudio(bool subsystemReady) : subsystemReady_(subsystemReady) {}
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;
  ~SdlAudio() override { Close(); }

  bool HasOutput() override {
    if (!subsystemReady_) return false;
    if (device_ != 0 || SDL_GetNumAudioDevices(0) > 0) return true;
    // Some drivers list no devices (the dummy driver, servers that route
    // sound themselves) yet open a default one: try it.
    const SDL_AudioDeviceID probe = OpenDevice();
    if (probe == 0) return false;
    SDL_CloseAudioDevice(probe);
    return true;
  }

  bool Open(AudioSource& source) override {
    if (device_ != 0) return true;
    if (!subsystemReady_) return false;
    source_ = &source;
    device_ = OpenDevice(this);
    if (device_ == 0) {
      DiagnosticF("sdl: cannot open the sound output: %s", SDL_GetError());
      return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

  void Close() override {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }

  int SampleRate() const override { return kRate; }

 private:
  static constexpr int kRate = 44100;

  static SDL_AudioDeviceID OpenDevice(SdlAudio* self = nullptr) {
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = self ? &Pull : &FillSilence;
    want.userdata = self;
    // No allowed changes: SDL converts to whatever the hardware takes.
    return SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  }

  // Both run on SDL's audio thread.
  static void FillSilence(void*, Uint8* stream, int len) { std::memset(stream, 0, static_cast<size_t>(len)); }
  static void Pull(void* userdata, Uint8* stream, int len) {
    auto* self = static_cast<SdlAudio*>(userdata);
    self->source_->Mix(reinterpret_cast<int16_t*>(stream), len / 4);
  }

  AudioSource* source_ = nullptr;
  bool subsystemReady_;
  SDL_AudioDeviceID device_ = 0;
};

}  // namespace

// Members are destroyed in reverse order: the session, declared first, shuts
// SDL down after the window and the sound device are gone.
class SdlBackend::Impl {
 public:
  SdlSession session;
  std::unique_ptr<SdlClock> clock;
  std::unique_ptr<LockstepClock> lockstep;  // a recorded session's clock
  SdlWindow window;
  std::unique_ptr<SdlEvents> events;
  std::unique_ptr<SdlAudio> audio;
  std::unique_ptr<SdlDialogs> dialogs;
};

std::unique_ptr<SdlBackend> SdlBackend::Create(std::string* error, const std::string& rendererSetting,
                                               ScaleFilter scaleFilter, std::optional<WindowGeometry> geometry,
                                               SessionRecorder* recorder) {
  auto impl = std::make_unique<Impl>();
  if (!impl->session.Start(error)) return nullptr;
  impl->clock = std::make_unique<SdlClock>();
  if (recorder) impl->lockstep = std::make_unique<LockstepClock>(*impl->clock);
  if (!impl->window.Open(rendererSetting, scaleFilter, error)) return nullptr;
  if (geometry) impl->window.Restore(*geometry);
  impl->clock->SetBeforeSleep([window = &impl->window] { window->Flush(); });
  if (impl->lockstep)
    impl->events = std::make_unique<SdlEvents>(impl->window, *impl->lockstep, impl->lockstep.get(), recorder);
  else
    impl->events = std::make_unique<SdlEvents>(impl->window, *impl->clock);
  impl->audio = std::make_unique<SdlAudio>(impl->session.AudioReady());
  impl->dialogs = std::make_unique<SdlDialogs>(impl->window, *impl->events);
  impl->events->OfferFirstTo(*impl->dialogs);
  return std::unique_ptr<SdlBackend>(new SdlBackend(std::move(impl)));
}

SdlBackend::SdlBackend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SdlBackend::~SdlBackend() = default;

Clock& SdlBackend::clock() {
  if (impl_->lockstep) return *impl_->lockstep;
  return *impl_->clock;
}
Display& SdlBackend::display() { return impl_->window; }
EventSource& SdlBackend::events() { return *impl_->events; }
AudioDevice& SdlBackend::audio() { return *impl_->audio; }
Dialogs& SdlBackend::dialogs() { return *impl_->dialogs; }
WindowGeometry SdlBackend::geometry() const { return impl_->window.Geometry(); }

}  // namespace kv
