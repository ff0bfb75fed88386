// Which renderer the window takes: the player's wish first, then the
// software one wherever OpenGL would be drawn by the processor.

#include <gtest/gtest.h>

#include "backends/sdl/renderer_choice.h"

namespace kv {
namespace {

// Each case starts from the hardware probe and changes only the fields that describe its
// situation.
TEST(RendererChoice, WishesFirstThenTheCheapestForTheMachine) {
  struct Case {
    const char* what;
    RendererProbe probe;
    RendererKind kind;
    bool insisted;
  };
  const RendererProbe hardware;  // a GPU node and a display with direct rendering
  // `with` copies the hardware probe and lets the lambda change the copy, so the cases never
  // affect one another.
  auto with = [&](auto change) {
    RendererProbe p = hardware;
    change(p);
    return p;
  };
  // An environment wish beats a setting, and either beats detection. `insisted` is true only when
  // a recognised wish made the choice. An unknown wish falls through to detection, which here
  // finds no GPU.
  const Case cases[] = {
      {"real hardware", hardware, RendererKind::Accelerated, false},
      {"no GPU device", with([](RendererProbe& p) { p.graphicsDevice = false; }), RendererKind::Software, false},
      {"X server without DRI (Xvfb)", with([](RendererProbe& p) { p.directRendering = false; }),
       RendererKind::Software, false},
      {"Mesa told to rasterise in software", with([](RendererProbe& p) { p.softwareGlForced = true; }),
       RendererKind::Software, false},
      {"KV_RENDERER=accelerated on Xvfb", with([](RendererProbe& p) {
         p.directRendering = false;
         p.environment = "accelerated";
       }),
       RendererKind::Accelerated, true},
      {"setting Software on hardware", with([](RendererProbe& p) { p.setting = "Software"; }),
       RendererKind::Software, true},
      {"KV_RENDERER beats the setting", with([](RendererProbe& p) {
         p.environment = "software";
         p.setting = "accelerated";
       }),
       RendererKind::Software, true},
      {"an unknown wish is no wish", with([](RendererProbe& p) {
         p.environment = "vulkan";
         p.graphicsDevice = false;
       }),
       RendererKind::Software, false},
  };
  for (const Case& c : cases) {
    const RendererChoice choice = ChooseRenderer(c.probe);
    EXPECT_EQ(choice.kind, c.kind) << c.what;
    EXPECT_EQ(choice.insisted, c.insisted) << c.what;
    // Every choice, insisted or detected, carries a non-empty reason.
    EXPECT_FALSE(choice.reason.empty()) << c.what;
  }
}

// The llvmpipe name and the AMD name both contain "LLVM 15.0.6", so the test requires matching
// that tells them apart. An empty name is not a software rasteriser.
TEST(RendererChoice, SoftwareRasterisersAreKnownByName) {
  for (const char* name : {"llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", "Software Rasterizer", "swrast",
                           "SwiftShader Device (Subzero)"})
    EXPECT_TRUE(IsSoftwareRasteriser(name)) << name;
  for (const char* name : {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "NVIDIA GeForce RTX 3060/PCIe/SSE2",
                           "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", ""})
    EXPECT_FALSE(IsSoftwareRasteriser(name)) << name;
  // The Gallium driver check accepts the mixed-case spelling "LLVMpipe".
  EXPECT_TRUE(IsSoftwareGalliumDriver("LLVMpipe"));
  EXPECT_FALSE(IsSoftwareGalliumDriver("radeonsi"));
}

}  // namespace
}  // namespace kv
