/*
 * Picks software or accelerated drawing from a RendererProbe: an explicit wish wins, and otherwise
 * any sign of software OpenGL or of missing hardware picks software.
 */
#include "backends/sdl/renderer_choice.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace kv {

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  // Casting through unsigned char keeps tolower defined for bytes above 127.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// "software", "accelerated", or empty for anything else.
std::string Wish(std::string_view value) {
  const std::string v = Lower(value);
  return v == "software" || v == "accelerated" ? v : std::string();
}

}  // namespace

bool IsSoftwareRasteriser(std::string_view glRenderer) {
  // Matching is on substrings after lowering, so "LLVMpipe renderer" contains llvmpipe and counts
  // as software.
  const std::string name = Lower(glRenderer);
  static constexpr std::array<std::string_view, 5> kSoftware = {"llvmpipe", "softpipe", "swrast",
                                                                 "software rasterizer", "swiftshader"};
  return std::any_of(kSoftware.begin(), kSoftware.end(),
                     [&](std::string_view s) { return name.find(s) != std::string::npos; });
}

bool IsSoftwareGalliumDriver(std::string_view driver) {
  const std::string d = Lower(driver);
  return d == "llvmpipe" || d == "softpipe" || d == "swr";
}

RendererChoice ChooseRenderer(const RendererProbe& probe) {
  // The environment is tried before the setting, and values other than software or accelerated are
  // skipped: KV_RENDERER=fast with the setting Software gives Software, insisted, "asked for by
  // the setting".
  for (const auto& [value, source] : {std::pair{probe.environment, "KV_RENDERER"}, {probe.setting, "the setting"}}) {
    const std::string wish = Wish(value);
    if (wish.empty()) continue;
    return {wish == "software" ? RendererKind::Software : RendererKind::Accelerated, true,
            std::string("asked for by ") + source};
  }
  // The reason names the first software cause in this order; only a probe that passes all three
  // gets Accelerated, not insisted.
  if (probe.softwareGlForced) return {RendererKind::Software, false, "OpenGL is set to a software rasteriser"};
  if (!probe.graphicsDevice) return {RendererKind::Software, false, "no graphics device"};
  if (!probe.directRendering) return {RendererKind::Software, false, "the display renders OpenGL in software"};
  return {RendererKind::Accelerated, false, "graphics hardware"};
}

}  // namespace kv
