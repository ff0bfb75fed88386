#pragma once
// The demo's gallery art: the event pictures the story shows (and the
// gallery unlocks), the pages of the extras screen (gallery, scene list and
// music room, each plain and lit), the covers of locked and half-seen
// entries, the percentage digits, and the scenario tree's background.

#include <string>

namespace demo_art {

// Writes the pictures the "view" and "seltree" scripts name.
void GalleryPictures(const std::string& dir);

}  // namespace demo_art
