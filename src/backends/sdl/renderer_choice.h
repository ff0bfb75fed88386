#pragma once
// Which renderer draws the window, chosen by what it costs on this machine.
//
// A hardware OpenGL driver draws a window for almost nothing. A software
// rasteriser behind OpenGL (Mesa's llvmpipe, softpipe or swrast: virtual
// machines, laptops without a GPU driver, X servers without direct
// rendering) costs tens of megabytes for its shader compiler, most of a
// hundred milliseconds to start, and milliseconds of CPU for every frame;
// plain software drawing into the window's own pixels costs none of that.
// So the accelerated renderer is taken only where the driver is real
// hardware, and the software one everywhere else. The player can insist on
// either: the environment variable KV_RENDERER (software or accelerated)
// comes first, then the setting Renderer in section [Display] of
// kvengine.ini in the settings folder.

#include <string>
#include <string_view>

namespace kv {

enum class RendererKind { Software, Accelerated };

// What the machine says about its graphics, gathered by the window backend.
struct RendererProbe {
  std::string environment;       // KV_RENDERER, empty when unset
  std::string setting;           // the Renderer setting, empty when unset
  bool softwareGlForced = false;  // LIBGL_ALWAYS_SOFTWARE, or GALLIUM_DRIVER naming a software rasteriser
  bool graphicsDevice = true;     // a GPU device node the process may open (/dev/dri, /dev/nvidiactl)
  bool directRendering = true;    // the display server renders GL directly (X11: DRI2, DRI3 or NVIDIA's GLX)
};

struct RendererChoice {
  RendererKind kind = RendererKind::Software;
  bool insisted = false;  // the player asked for it: no second guess after creation
  std::string reason;     // for the diagnostics
};

RendererChoice ChooseRenderer(const RendererProbe& probe);

// Whether an OpenGL renderer name (GL_RENDERER) is a software rasteriser.
bool IsSoftwareRasteriser(std::string_view glRenderer);

// Whether GALLIUM_DRIVER's value names a software rasteriser.
bool IsSoftwareGalliumDriver(std::string_view driver);

}  // namespace kv
