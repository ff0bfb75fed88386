#pragma once
// The demo's system-screen art: the title picture, the scene replay menu,
// the quick-button faces and their sprite sheet, and the panic picture.

#include <string>

#include "base/bitmap.h"

namespace demo_art {

// Writes "Atitle", "ss_kaiso", "ss_kaiso2", "ss_kaiso_p" and "sys_qbtn".
void SystemScreenPictures(const std::string& dir);
// Draws the quick-button panel with its buttons' normal faces into a window
// skin (picture over mask) and keeps the player's colour off it (tint),
// for a window whose corner sits at (windowX, windowY) on the stage.
void QuickButtonFaces(kv::Bitmap& skin, kv::Bitmap& tint, int windowX, int windowY);
// Writes the panic picture as a plain bitmap file.
void WritePanicPicture(const std::string& path);

}  // namespace demo_art
