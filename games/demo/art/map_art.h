#pragma once
// The demo's map-screen and date-plate art (see map_art.cpp).

#include <string>

namespace demo_art {

// Writes the map, its marker, pop-ups and faces, the date plate, its digits
// and period icons, and the dawn picture into `dir`.
void MapAndPlatePictures(const std::string& dir);

}  // namespace demo_art
