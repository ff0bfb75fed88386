#pragma once
// The demo's simple settings screen: the normal and lit pictures named by
// "CFG_GRA" and the volume knob "CFG_VOL_KNOB", drawn to the button
// rectangles and bars of the game configuration.

#include <string>

#include "data/game_config.h"

namespace demo_art {

void ConfigScreenPictures(const std::string& dir, const kv::GameConfig& config);

}  // namespace demo_art
