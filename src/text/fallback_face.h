#pragma once
// A tiny face of the engine's own, compiled in: printable ASCII in 5 x 7
// dots, scaled whole to the font size. It draws text when no face can be
// found at all (a machine without fonts), so the game shows its words and
// the player is told what to install instead of a silently blank window.
// Full-width Latin letters and digits are drawn as their ASCII forms; every
// other character as an empty box.

#include <cstdint>

#include "text/glyph_renderer.h"

namespace kv {

// The package the set-up installs for the engine's text (Japanese included).
inline constexpr char kFontPackage[] = "fonts-ipafont-gothic";

// Draws `cp` at `size` pixels into `cell` (cleared first) and gives its
// advance; false for a character without ink (a space).
bool FallbackGlyph(char32_t cp, int size, GlyphCell& cell, int& advance);

}  // namespace kv
